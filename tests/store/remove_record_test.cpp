// Taking one record out of the answer file: only that record goes, through the
// save's lock and atomic replacement, and a refused or failed removal leaves
// the file byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "store/answer_file.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::FaultFileSystem;
using test::readFile;
using test::storedTags;
using test::tag;
using test::tagsOf;
using test::TempDir;
using test::writeFile;

std::string withLineEnds(std::string crLf, const std::string& lineEnd) {
  std::string out;
  for (size_t i = 0; i < crLf.size(); ++i) {
    if (crLf.compare(i, 2, "\r\n") == 0) {
      out += lineEnd;
      ++i;
    } else {
      out += crLf[i];
    }
  }
  return out;
}

TEST(RemoveRecord, TakesOutThatRecordAndKeepsTheOthersInOrder) {
  struct Case {
    int records;
    uint64_t number;
    std::string lineEnd;
    bool closingLine;
  };
  const Case cases[] =
      {
          {1, 1, "\r\n", true},     {3, 1, "\r\n", true}, {3, 2, "\r\n", true},
          {3, 3, "\r\n", true},     {3, 2, "\n", true},   {3, 3, "\r", true},
          {3, 3, "\r\n", false},  // a file without its closing empty line
          {700, 350, "\r\n", true},
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, number " + std::to_string(c.number) +
                 ", line end " + std::to_string(c.lineEnd.size()) +
                 (c.closingLine ? "" : ", open"));
    TempDir dir;
    std::string bytes = withLineEnds(test::taggedFileBytes("p", c.records), c.lineEnd);
    if (!c.closingLine) bytes.resize(bytes.size() - c.lineEnd.size());
    writeFile(dir.file("vastot.dat"), bytes);
    auto files = makePosixFileSystem(dir.path());
    const RemoveResult r = removeRecord(*files, c.number);
    EXPECT_EQ(r.outcome, StoreOutcome::kDone);
    EXPECT_EQ(r.records, static_cast<uint64_t>(c.records));
    EXPECT_EQ(r.name, tag("p", c.number));
    auto expected = tagsOf("p", 1, static_cast<int>(c.number) - 1);
    for (const auto& t : tagsOf("p", static_cast<int>(c.number) + 1, c.records))
      expected.push_back(t);
    EXPECT_EQ(storedTags(dir), expected);
    // The last record's removal leaves an empty file, which the next save
    // replaces as it would a missing one.
    if (c.records == 1) {
      EXPECT_EQ(readFile(dir.file("vastot.dat")), "");
    }
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
    ASSERT_TRUE(test::saveTagged(dir.path(), "uusi"));
    expected.push_back("uusi");
    EXPECT_EQ(storedTags(dir), expected);
  }
}

TEST(RemoveRecord, RefusesBadNumbersAndDamagedFilesLeavingThemAsTheyWere) {
  const std::string three = test::taggedFileBytes("p", 3);
  const std::string body = three.substr(0, three.size() - 2);  // without the closing line
  struct Case {
    const char* what;
    std::string bytes;  // empty with `missing`
    bool missing;
    uint64_t number;
    StoreOutcome outcome;
  };
  const Case cases[] = {
      {"no file", "", true, 1, StoreOutcome::kMissing},
      {"number 0", three, false, 0, StoreOutcome::kNoSuchRecord},
      {"past the last", three, false, 4, StoreOutcome::kNoSuchRecord},
      {"empty file", "", false, 1, StoreOutcome::kNoSuchRecord},
      {"not an answer file", "hello\r\nworld\r\n", false, 1, StoreOutcome::kNotAnswerFile},
      {"a lone closing line", "\r\n", false, 1, StoreOutcome::kNotAnswerFile},
      // 399 lines count as 4 records, the last one without its 100th line.
      {"last record cut", body + test::taggedRecord("p4").substr(0, 99 * 4), false, 1,
       StoreOutcome::kDamaged},
      {"removing the cut one", body + test::taggedRecord("p4").substr(0, 99 * 4), false, 4,
       StoreOutcome::kDamaged},
      {"lines after the records", body + "x\r\ny\r\n", false, 2, StoreOutcome::kDamaged},
      {"closing line not empty", body + "x\r\n", false, 2, StoreOutcome::kDamaged},
      {"a line after the closing one", three + "\r\n", false, 3, StoreOutcome::kDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!c.missing) writeFile(dir.file("vastot.dat"), c.bytes);
    auto files = makePosixFileSystem(dir.path());
    const RemoveResult r = removeRecord(*files, c.number);
    EXPECT_EQ(r.outcome, c.outcome);
    if (c.missing) {
      EXPECT_EQ(test::directoryEntries(dir.path()), std::vector<std::string>{"vastot.lck"});
    } else {
      EXPECT_EQ(readFile(dir.file("vastot.dat")), c.bytes);
      EXPECT_EQ(test::directoryEntries(dir.path()),
                (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
    }
  }
}

// The operations of one removal that nothing disturbs.
std::vector<std::string> operationsOfARemoval(const std::string& bytes, uint64_t number) {
  TempDir dir;
  writeFile(dir.file("vastot.dat"), bytes);
  auto inner = makePosixFileSystem(dir.path());
  FaultFileSystem files(*inner);
  EXPECT_EQ(removeRecord(files, number).outcome, StoreOutcome::kDone);
  return files.log();
}

TEST(RemoveRecord, EachFailingOperationKeepsTheFileOrRemovesTheRecord) {
  // 300 records take several reads and writes through the 64 KiB buffers.
  const std::string bytes = test::taggedFileBytes("p", 300);
  const auto operations = operationsOfARemoval(bytes, 150);
  ASSERT_GE(operations.size(), 10u);
  for (auto mode : {FaultFileSystem::Mode::kOnce, FaultFileSystem::Mode::kFromThenOn}) {
    for (long k = 1; k <= static_cast<long>(operations.size()); ++k) {
      SCOPED_TRACE("fails at " + std::to_string(k) + ": " + operations[k - 1]);
      TempDir dir;
      writeFile(dir.file("vastot.dat"), bytes);
      auto inner = makePosixFileSystem(dir.path());
      FaultFileSystem files(*inner);
      files.failAt(k, mode);
      const RemoveResult r = removeRecord(files, 150);
      // Only the directory's flush may fail without the removal failing, as
      // for a save.
      const std::string failed = operations[k - 1];
      const bool survivable = failed == "syncDirectory";
      const bool once = mode == FaultFileSystem::Mode::kOnce;
      if (survivable && (once || failed == "syncDirectory")) {
        EXPECT_EQ(r.outcome, StoreOutcome::kDone);
        auto expected = tagsOf("p", 1, 149);
        for (const auto& t : tagsOf("p", 151, 300)) expected.push_back(t);
        EXPECT_EQ(storedTags(dir), expected);
      } else {
        EXPECT_EQ(r.outcome, StoreOutcome::kFailed);
        EXPECT_EQ(readFile(dir.file("vastot.dat")), bytes);
      }
      if (once) {
        // The lock file is there unless taking the lock failed first.
        auto names = test::directoryEntries(dir.path());
        std::erase(names, "vastot.lck");
        EXPECT_EQ(names, std::vector<std::string>{"vastot.dat"});
      }
    }
  }
}

// Killed before any of its operations, a removal leaves the file whole, with
// the record or without it; the next save carries on from there.
TEST(RemoveRecord, KilledBeforeEachOperation) {
  const std::string bytes = test::taggedFileBytes("p", 300);
  auto without = tagsOf("p", 1, 1);
  for (const auto& t : tagsOf("p", 3, 300)) without.push_back(t);
  test::expectAKillBeforeEachOperationLeavesOneEnd(
      bytes, operationsOfARemoval(bytes, 2),
      [](FileSystem& files) { return removeRecord(files, 2).outcome == StoreOutcome::kDone; },
      tagsOf("p", 1, 300), without);
}

// Removals while other games save into the same folder: every saved record
// is kept, and exactly the removed ones are gone.
TEST(RemoveRecord, WhileOtherGamesSave) {
  constexpr int kOld = 40, kRemovals = 30, kSavers = 2, kSaves = 60;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    writeFile(dir.file("vastot.dat"), test::taggedFileBytes("vanha", kOld));
    std::vector<int> children;
    for (int w = 0; w < kSavers; ++w) {
      const std::string tag(1, static_cast<char>('a' + w));
      children.push_back(test::startChild([&] {
        test::TaggedSaver saver(dir.path());
        for (int i = 0; i < kSaves; ++i)
          if (!saver.save(tag)) return 1;
        return 0;
      }));
      ASSERT_GT(children.back(), 0);
    }
    // Saves add at the end, so the first record is always an old one.
    children.push_back(test::startChild([&] {
      auto files = makePosixFileSystem(dir.path());
      for (int i = 1; i <= kRemovals; ++i) {
        const RemoveResult r = removeRecord(*files, 1);
        if (r.outcome != StoreOutcome::kDone || r.name != tag("vanha", i)) return 1;
      }
      return 0;
    }));
    ASSERT_GT(children.back(), 0);
    for (int pid : children) {
      const int status = test::waitChild(pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto tags = storedTags(dir);
    ASSERT_EQ(tags.size(), static_cast<size_t>(kOld - kRemovals + kSavers * kSaves));
    EXPECT_EQ(std::vector<std::string>(tags.begin(), tags.begin() + (kOld - kRemovals)),
              tagsOf("vanha", kRemovals + 1, kOld));
    std::multiset<std::string> saved(tags.begin() + (kOld - kRemovals), tags.end());
    EXPECT_EQ(saved.count("a"), static_cast<size_t>(kSaves));
    EXPECT_EQ(saved.count("b"), static_cast<size_t>(kSaves));
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
  }
}

}  // namespace
}  // namespace vm
