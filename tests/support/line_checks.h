#pragma once
// Checks shared by the tests of the line reader: skips that must land where
// single reads do, against the reference lines of fuzz::referenceLines.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "store/line_reader.h"

namespace vm::test {

// Runs `check` once with each way of scanning for line ends that the
// processor has, and says which one it has not.
inline void forEachLineScan(const std::function<void()>& check) {
  const LineScan before = lineScanInUse();
  for (LineScan scan : {LineScan::kNarrow, LineScan::kWide}) {
    const char* name = scan == LineScan::kWide ? "the wide (AVX2) scan" : "the narrow scan";
    if (!useLineScan(scan)) {
      std::printf("this processor lacks %s, which is not tested here\n", name);
      continue;
    }
    SCOPED_TRACE(name);
    check();
  }
  useLineScan(before);
}

// Skips k lines and reads one, over and over to the end of `bytes`, for each
// buffer size, read size and k: every line read must be the expected one, and
// the end must come exactly where the expected lines end.
inline void expectSkipsLandLikeReading(const std::string& bytes, const std::string& name,
                                       const std::vector<std::string>& expected,
                                       std::initializer_list<size_t> bufferSizes,
                                       std::initializer_list<size_t> readSizes,
                                       std::initializer_list<uint64_t> skips) {
  for (size_t bufferSize : bufferSizes) {
    for (size_t chunk : readSizes) {
      for (uint64_t k : skips) {
        MemoryFileSystem fs;
        fs.files["f"] = bytes;
        fs.readChunk = chunk;
        OpenResult result;
        auto in = fs.openRead("f", result);
        ASSERT_TRUE(in);
        LineReader reader(*in, bufferSize);
        const std::string where = name + ", buffer " + std::to_string(bufferSize) + ", chunk " +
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

}  // namespace vm::test
