// Skipping many lines at once must land exactly where as many single steps
// land, whatever the line ends and wherever buffer and block edges fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "store/line_reader.h"
#include "support/line_checks.h"

namespace vm {
namespace {

// Lines numbered by their content, of lengths that move the line ends across
// every offset of a block, with CR LF, CR, LF and empty lines mixed in.
std::string mixedFile(int lines, int seed) {
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r"};
  std::string s;
  for (int i = 0; i < lines; ++i) {
    const int len = (i * 7 + seed * 13) % 150;
    std::string line = std::to_string(i);
    if (static_cast<int>(line.size()) < len) line += std::string(len - line.size(), 'x');
    s += line + kEnds[(i + seed) % 6];
  }
  return s;
}

TEST(SkipLines, LandsOnTheSameLineAsSingleSteps) {
  struct File {
    const char* name;
    std::string bytes;
  };
  std::vector<File> files = {
      {"mixed", mixedFile(400, 1)},
      {"mixed, no end after the last line", mixedFile(300, 2) + "tail"},
      {"CR LF only",
       [] {
         std::string s;
         for (int i = 0; i < 500; ++i) s += std::string(i % 131, 'a') + "\r\n";
         return s;
       }()},
      {"blank lines only", std::string(700, '\n') + std::string(300, '\r')},
      {"one long line", std::string(5000, 'z') + "\r\nnext"},
  };
  // A CR LF pair on every side of the block and buffer edges.
  for (int at = 120; at < 140; ++at) {
    std::string s(at, 'b');
    s += "\r\n";
    s += std::string(300, 'c') + "\r\n\r\n\r";
    files.push_back({"CR LF around an edge", s});
  }
  test::forEachLineScan([&] {
    for (const auto& f : files)
      test::expectSkipsLandLikeReading(f.bytes, f.name, fuzz::referenceLines(f.bytes),
                                       {7, 131, 200, 64 * 1024}, {129, 1 << 16},
                                       {1, 2, 5, 37, 130});
  });
}

TEST(SkipLines, ReportsAFailingRead) {
  // A file system that hands out 200 bytes and then fails.
  struct Failing : InputFile {
    std::string bytes = std::string(100, 'a') + "\r\n" + std::string(300, 'b') + "\r\n";
    size_t pos = 0;
    long read(char* buf, size_t n) override {
      if (pos >= 200) return -1;
      const size_t k = std::min(n, 200 - pos);
      bytes.copy(buf, k, pos);
      pos += k;
      return static_cast<long>(k);
    }
  } in;
  LineReader reader(in);
  EXPECT_EQ(reader.skipLines(1), LineReader::Status::kLine);
  EXPECT_EQ(reader.skipLines(1), LineReader::Status::kError);
}

}  // namespace
}  // namespace vm
