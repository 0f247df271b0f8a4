/*
 * Feeds byte strings to recordsOfOfferedFile and compares the number of whole records it reports.
 * A record is 100 lines with CRLF or LF ends, and a part of one adds nothing.
 */
#include "answers/upload_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fault_file_system.h"

namespace vm {
namespace {

using test::taggedFileBytes;
using test::taggedRecord;

TEST(UploadCheck, TakesFilesOfWholeRecordsOnly) {
  const std::string two = taggedFileBytes("p", 2);
  // Builds n equal lines, so that counts can be set exactly: 100 make one record, 99 none, and 50
  // after two whole records still give 2.
  const auto lines = [](int n, const std::string& end) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "rivi" + end;
    return out;
  };
  const struct {
    const char* name;
    std::string bytes;
    uint64_t records;
  } cases[] = {
      {"two records", two, 2},
      {"one record without its closing line", taggedRecord("a"), 1},
      {"one record with LF line ends", lines(100, "\n"), 1},
      {"two records and part of a third", two + lines(50, "\r\n"), 2},
      {"empty", "", 0},
      {"some text", "hello\r\nworld\r\n", 0},
      // 99 lines count as one record, whose last line is missing.
      {"99 lines", lines(99, "\r\n"), 0},
      {"a picture", std::string("\x89PNG\r\n\x1a\n") + std::string(300, '\0'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recordsOfOfferedFile(c.bytes), c.records);
  }
}

}  // namespace
}  // namespace vm
