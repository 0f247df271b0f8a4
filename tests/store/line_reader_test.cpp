#include "store/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "platform/memory_file_system.h"
#include "support/line_checks.h"

namespace vm {
namespace {

// The bulk count and copy agree with reading line by line, wherever the
// buffer's end falls: in a CR LF pair, after a lone CR, inside a long line.
TEST(LineReader, CountAndCopyAgreeWithTheReferenceLines) {
  std::vector<std::string> inputs = {
      "",
      "\r\n",
      "a",
      "a\r\nb",
      "a\r\nb\r\n\r\n",
      "\r\r\n\n\r",
      "\n\n\n",
      "abc\rdef\nghi\r\njkl",
      std::string(300, 'x') + "\r\n" + std::string(150, 'y'),
  };
  // Long runs of CR LF lines with a lone line end now and then, as a file
  // that another tool touched has.
  std::mt19937 random(7);
  const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n"};
  for (int n = 0; n < 100; ++n) {
    std::string s;
    const int lines = static_cast<int>(random() % 120);
    for (int l = 0; l < lines; ++l) {
      s += std::string(random() % 12, static_cast<char>('a' + random() % 26));
      s += ends[random() % (n % 2 ? 6 : 4)];
    }
    if (random() % 3 == 0) s += "loppu";
    inputs.push_back(s);
  }

  // Counting steps over the lines with the scan for line ends.
  test::forEachLineScan([&] {
    for (const auto& input : inputs) {
      const auto lines = fuzz::referenceLines(input);
      for (size_t buffer : {1, 2, 3, 5, 64, 65, 200, 4096}) {
        SCOPED_TRACE("buffer " + std::to_string(buffer) + ", input \"" + input.substr(0, 40) +
                     "\"");
        MemoryFileSystem fs;
        fs.files["f"] = input;
        fs.readChunk = buffer % 7 + 1;  // short reads as well
        OpenResult r;
        {
          auto in = fs.openRead("f", r);
          LineReader reader(*in, buffer);
          uint64_t count = 99;
          EXPECT_EQ(reader.countLines(count), LineReader::Status::kEnd);
          EXPECT_EQ(count, lines.size());
        }
        for (size_t k : {size_t{0}, size_t{1}, lines.size() / 2, lines.size(), lines.size() + 1}) {
          auto in = fs.openRead("f", r);
          LineReader reader(*in, buffer);
          std::string out;
          const auto st = reader.copyLines(k, [&](const char* p, size_t n) {
            out.append(p, n);
            return true;
          });
          std::string expected;
          for (size_t i = 0; i < k && i < lines.size(); ++i) expected += lines[i] + "\r\n";
          EXPECT_EQ(out, expected) << k;
          EXPECT_EQ(st, k <= lines.size() ? LineReader::Status::kLine : LineReader::Status::kEnd)
              << k;
          // Reading goes on with the line after the copied ones.
          std::string next;
          if (k < lines.size()) {
            EXPECT_EQ(reader.readLine(next), LineReader::Status::kLine) << k;
            EXPECT_EQ(next, lines[k]) << k;
          } else {
            EXPECT_EQ(reader.readLine(next), LineReader::Status::kEnd) << k;
          }
        }
      }
    }
  });
}

TEST(LineReader, CopyStopsWhenTheOutputRefuses) {
  MemoryFileSystem fs;
  std::string input;
  for (int i = 0; i < 5000; ++i) input += "rivi\r\n";
  fs.files["f"] = input;
  OpenResult r;
  auto in = fs.openRead("f", r);
  LineReader reader(*in, 1024);
  int calls = 0;
  EXPECT_EQ(reader.copyLines(5000, [&](const char*, size_t) { return ++calls < 3; }),
            LineReader::Status::kError);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace vm
