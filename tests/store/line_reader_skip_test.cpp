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

// A count that notes a place behind every k-th line, and a copy that notes
// how far it had got behind the last k-th line: each place, gone to from a
// fresh reader, must be where skipping that many lines from the start lands,
// and the copy's mark where a copy of just those lines ends.
TEST(LineReaderSkip, PlacesAndCopyMarksLandBehindEveryKthLine) {
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t prefix : {size_t(0), size_t(31)})
    files.push_back({shortLines(6000, static_cast<unsigned>(prefix) + 9, prefix),
                     "prefix " + std::to_string(prefix)});
  std::string crLf;
  for (int i = 0; i < 9000; ++i) crLf += std::string(i % 40, 'x') + "\r\n";
  files.push_back({crLf, "CR LF lines"});
  files.push_back({crLf + "no end", "CR LF lines, the last without an end"});
  files.push_back({std::string(7000, '\n'), "blank lines"});

  test::forEachLineScan([&] {
    for (const auto& [bytes, name] : files) {
      const auto lines = fuzz::referenceLines(bytes);
      for (size_t bufferSize : {size_t(2500), size_t(64 * 1024), size_t(256 * 1024)}) {
        for (uint64_t every : {uint64_t(1), uint64_t(100), uint64_t(1500)}) {
          SCOPED_TRACE(name + ", buffer " + std::to_string(bufferSize) + ", every " +
                       std::to_string(every));
          MemoryFileSystem fs;
          fs.files["f"] = bytes;
          OpenResult result;
          auto in = fs.openRead("f", result);
          LineReader reader(*in, bufferSize);
          uint64_t counted = 0;
          std::vector<uint64_t> places;
          ASSERT_EQ(reader.countLines(counted, every, places), LineReader::Status::kEnd);
          ASSERT_EQ(counted, lines.size());
          ASSERT_EQ(places.size(), lines.size() / every);
          for (size_t k = 1; k <= places.size(); k += 1 + places.size() / 50) {
            auto at = fs.openRead("f", result);
            LineReader there(*at, bufferSize);
            ASSERT_TRUE(there.goTo(places[k - 1])) << "place " << k;
            Text line;
            const auto st = there.readLine(line);
            if (k * every == lines.size()) {
              EXPECT_EQ(st, LineReader::Status::kEnd) << "place " << k;
            } else {
              ASSERT_EQ(st, LineReader::Status::kLine) << "place " << k;
              EXPECT_EQ(line, lines[k * every]) << "place " << k;
            }
          }

          auto again = fs.openRead("f", result);
          LineReader copier(*again, bufferSize);
          LineReader::Copied copied;
          copied.every = every;
          std::string out;
          const auto keep = [&](const char* p, size_t n) {
            out.append(p, n);
            return true;
          };
          ASSERT_EQ(copier.copyLines(UINT64_MAX, keep, copied), LineReader::Status::kEnd);
          EXPECT_EQ(copied.lines, lines.size());
          EXPECT_EQ(copied.bytes, out.size());
          std::string upToMark;
          for (size_t i = 0; i < lines.size() / every * every; ++i) upToMark += lines[i] + "\r\n";
          EXPECT_EQ(out.substr(0, copied.bytesAtMark), upToMark);
        }
      }
    }
  });
}

}  // namespace
}  // namespace vm
