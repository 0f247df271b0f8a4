// Skips of thousands of short lines: long enough that whole stretches of the
// buffer are counted without looking for the line where the skip ends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "support/line_checks.h"

namespace vm {
namespace {

// Short lines (empty ones too) with every kind of line end, so a CR LF pair
// falls on every side of every edge, and a CR often stands right before a
// lone LF.
std::string shortLines(int lines, unsigned seed, size_t prefix) {
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r", "\n", "\n\r", "\r\r\n"};
  std::mt19937 rng(seed);
  std::string s(prefix, 'p');
  for (int i = 0; i < lines; ++i) {
    s += std::string(rng() % 13, static_cast<char>('a' + i % 26));
    s += kEnds[rng() % 6];
  }
  return s + "tail";
}

TEST(LineReaderSkip, LongSkipsLandOnTheLineThatReadingWouldReach) {
  struct File {
    std::string bytes;
    std::string name;
  };
  std::vector<File> files;
  for (size_t prefix : {size_t(0), size_t(1), size_t(17), size_t(31), size_t(32), size_t(63)})
    files.push_back({shortLines(9000, static_cast<unsigned>(prefix) + 5, prefix),
                     "prefix " + std::to_string(prefix)});
  std::string crLfOnly;
  for (int i = 0; i < 12000; ++i) crLfOnly += std::string(i % 3, 'x') + "\r\n";
  files.push_back({crLfOnly, "short CR LF lines"});
  files.push_back({std::string(6000, '\n') + std::string(5000, '\r'), "blank lines"});

  test::forEachLineScan([&] {
    for (const auto& f : files)
      test::expectSkipsLandLikeReading(f.bytes, f.name, fuzz::referenceLines(f.bytes),
                                       {2200, 5000, 64 * 1024}, {3001, 1 << 16},
                                       {1057, 2100, 4099});
  });
}

}  // namespace
}  // namespace vm
