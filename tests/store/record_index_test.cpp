// The index of record starts that reads of an unchanged answer file go by:
// whatever happens to the file between two reads, what the store reads is
// what a store that keeps no index reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "store/answer_file.h"
#include "store/answer_store.h"
#include "store/record_index.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::TempDir;

// Records of unlike lengths: record r has lines of r % 7 + 1 letters.
std::string recordOf(int r, int extra = 0) {
  std::string s = "pelaaja" + std::to_string(r) + std::string(static_cast<size_t>(extra), '+');
  s += "\r\n";
  for (int q = 2; q <= kLinesPerRecord; ++q)
    s += std::string(static_cast<size_t>(r % 7 + 1), static_cast<char>('a' + q % 26)) + "\r\n";
  return s;
}

std::string fileOf(int records) {
  std::string s;
  for (int r = 1; r <= records; ++r) s += recordOf(r);
  return s + "\r\n";
}

// Until the file is old enough for the store to trust an index of it (a
// change within the file system's clock tick could go unseen before). Only
// a hang takes 10 s.
void waitUntilSettled(FileSystem& files) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    OpenResult result;
    auto in = files.openRead(kAnswerFileName, result);
    if (!in || in->identity() || std::chrono::steady_clock::now() > end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// What the store reads from the file, written down.
std::string readsOf(AnswerStore& store) {
  std::string s;
  for (uint64_t n : {1, 2, 15, 29, 30, 31}) {
    Text line;
    s += store.readRecordLine(n, 1, line) ? line : "(no)";
    s += store.readRecordLine(n, 100, line) ? line : "(no)";
    s += "|";
  }
  AnswerRecord record;
  s += store.readRecord(2, record) ? record[0] + record[99] : "(no record)";
  s += store.readLineOfRecords(
           21, 10, 50, [&](const Text& name, const Text& answer) { s += name + "=" + answer; })
           ? "|rows"
           : "|no rows";
  return s;
}

void rewriteInPlace(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(RecordIndex, ReadsAfterAnyChangeAreThoseOfAFreshReader) {
  const std::string before = fileOf(30);
  // The same size, but record 2 starts a byte later: its first record's
  // name is longer and the second's shorter.
  std::string shifted = recordOf(1, 1) + recordOf(2);
  shifted.erase(shifted.size() - 3, 1);
  for (int r = 3; r <= 30; ++r) shifted += recordOf(r);
  shifted += "\r\n";
  ASSERT_EQ(shifted.size(), before.size());

  struct Change {
    const char* name;
    std::function<void(const TempDir&)> apply;
  };
  const Change changes[] = {
      {"none", [](const TempDir&) {}},
      {"a same-size rewrite in place",
       [&](const TempDir& d) { rewriteInPlace(d.file(kAnswerFileName), shifted); }},
      {"a same-size rewrite with its modification time set back",
       [&](const TempDir& d) {
         struct stat st {};
         ASSERT_EQ(::stat(d.file(kAnswerFileName).c_str(), &st), 0);
         rewriteInPlace(d.file(kAnswerFileName), shifted);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, d.file(kAnswerFileName).c_str(), times, 0), 0);
       }},
      {"an append in place",
       [](const TempDir& d) {
         const int fd = ::open(d.file(kAnswerFileName).c_str(), O_WRONLY | O_APPEND);
         ASSERT_GE(fd, 0);
         const std::string more = recordOf(31);
         ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
         ::close(fd);
       }},
      {"cut short",
       [](const TempDir& d) { ASSERT_EQ(::truncate(d.file(kAnswerFileName).c_str(), 40000), 0); }},
      {"replaced",
       [&](const TempDir& d) {
         test::writeFile(d.file("uusi"), shifted);
         ASSERT_EQ(::rename(d.file("uusi").c_str(), d.file(kAnswerFileName).c_str()), 0);
       }},
      {"removed",
       [](const TempDir& d) { ASSERT_EQ(::unlink(d.file(kAnswerFileName).c_str()), 0); }},
  };
  for (const Change& change : changes) {
    for (const bool settleFirst : {false, true}) {
      for (const bool countFirst : {false, true}) {
        SCOPED_TRACE(std::string(change.name) + (settleFirst ? ", once it settled" : "") +
                     (countFirst ? ", counted first" : ""));
        TempDir dir;
        auto files = makePosixFileSystem(dir.path());
        test::writeFile(dir.file(kAnswerFileName), before);
        waitUntilSettled(*files);
        LocalAnswerStore store(*files);
        ASSERT_EQ(store.count().recordCount, 30u);
        ASSERT_NE(readsOf(store).find("pelaaja29"), std::string::npos);

        change.apply(dir);
        if (settleFirst) waitUntilSettled(*files);
        // The view entered again, or a key in the view left open.
        const RecordCount counted = countFirst ? store.count() : RecordCount{};
        const std::string indexed = readsOf(store);
        LocalAnswerStore unindexed(*files);
        EXPECT_EQ(indexed, readsOf(unindexed));
        if (countFirst) {
          const RecordCount fresh = LocalAnswerStore(*files).count();
          EXPECT_EQ(counted.result, fresh.result);
          EXPECT_EQ(counted.lineCount, fresh.lineCount);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vm
