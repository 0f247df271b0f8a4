// Skips of thousands of short lines: long enough that whole stretches of the
// buffer are counted without looking for the line where the skip ends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "results/line_reader.h"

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

std::vector<std::string> readAll(const std::string& bytes) {
  MemoryFileSystem fs;
  fs.files["f"] = bytes;
  OpenResult r;
  auto in = fs.openRead("f", r);
  LineReader reader(*in);
  std::vector<std::string> lines;
  std::string line;
  while (reader.readLine(line) == LineReader::Status::kLine) lines.push_back(line);
  return lines;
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

  for (const auto& f : files) {
    const auto expected = readAll(f.bytes);
    for (size_t bufferSize : {size_t(2200), size_t(5000), size_t(64 * 1024)}) {
      for (size_t chunk : {size_t(3001), size_t(1 << 16)}) {
        for (uint64_t k : {uint64_t(1057), uint64_t(2100), uint64_t(4099)}) {
          MemoryFileSystem fs;
          fs.files["f"] = f.bytes;
          fs.readChunk = chunk;
          OpenResult result;
          auto in = fs.openRead("f", result);
          ASSERT_TRUE(in);
          LineReader reader(*in, bufferSize);
          const std::string where = f.name + ", buffer " + std::to_string(bufferSize) + ", chunk " +
                                    std::to_string(chunk) + ", skip " + std::to_string(k);
          size_t at = 0;
          for (;;) {
            const auto st = reader.skipLines(k);
            if (at + k > expected.size()) {
              ASSERT_EQ(st, LineReader::Status::kEnd) << where << " at line " << at;
              break;
            }
            ASSERT_EQ(st, LineReader::Status::kLine) << where << " at line " << at;
            at += k;
            Text line;
            const auto read = reader.readLine(line);
            if (at == expected.size()) {
              ASSERT_EQ(read, LineReader::Status::kEnd) << where;
              break;
            }
            ASSERT_EQ(read, LineReader::Status::kLine) << where << " at line " << at;
            ASSERT_EQ(line, expected[at]) << where << " at line " << at;
            ++at;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vm
