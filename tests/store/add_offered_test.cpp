// Adding the records of another answer file (--import, the browser's "add"):
// through the save's lock and atomic replacement, so that a failure or a
// kill at any step leaves the old file or the new one, and a game saving at
// the same moment loses nothing.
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

// 300 stored records; the offer: 40 new ones with two stored ones among
// them, which are left out.
const std::string kStored = test::taggedFileBytes("p", 300);
std::string offer() {
  std::string bytes;
  for (int r = 1; r <= 40; ++r) {
    bytes += test::taggedRecord(tag("q", r));
    if (r == 10) bytes += test::taggedRecord("p7");
  }
  return bytes + test::taggedRecord("p300") + "\r\n";
}
std::vector<std::string> afterTheAdd() {
  auto tags = tagsOf("p", 1, 300);
  for (const auto& t : tagsOf("q", 1, 40)) tags.push_back(t);
  return tags;
}

std::vector<std::string> operationsOfAnAdd() {
  TempDir dir;
  writeFile(dir.file("vastot.dat"), kStored);
  auto inner = makePosixFileSystem(dir.path());
  FaultFileSystem files(*inner);
  const AddResult r = addOfferedFile(files, offer());
  EXPECT_EQ(r.outcome, StoreOutcome::kDone);
  EXPECT_EQ(r.added, 40u);
  EXPECT_EQ(r.skipped, 2u);
  EXPECT_EQ(storedTags(dir), afterTheAdd());
  return files.log();
}

TEST(AddOffered, EachFailingOperationKeepsTheFileOrAddsAll) {
  const auto operations = operationsOfAnAdd();
  ASSERT_GE(operations.size(), 8u);
  for (auto mode : {FaultFileSystem::Mode::kOnce, FaultFileSystem::Mode::kFromThenOn}) {
    for (long k = 1; k <= static_cast<long>(operations.size()); ++k) {
      SCOPED_TRACE("fails at " + std::to_string(k) + ": " + operations[k - 1]);
      TempDir dir;
      writeFile(dir.file("vastot.dat"), kStored);
      auto inner = makePosixFileSystem(dir.path());
      FaultFileSystem files(*inner);
      files.failAt(k, mode);
      const AddResult r = addOfferedFile(files, offer());
      // Only the directory's flush may fail without the add failing.
      if (operations[k - 1] == "syncDirectory") {
        EXPECT_EQ(r.outcome, StoreOutcome::kDone);
        EXPECT_EQ(storedTags(dir), afterTheAdd());
      } else {
        EXPECT_EQ(r.outcome, StoreOutcome::kFailed);
        EXPECT_FALSE(r.why.empty());
        EXPECT_EQ(r.added, 0u);
        EXPECT_EQ(readFile(dir.file("vastot.dat")), kStored);
      }
      if (mode == FaultFileSystem::Mode::kOnce) {
        auto names = test::directoryEntries(dir.path());
        std::erase(names, "vastot.lck");
        EXPECT_EQ(names, std::vector<std::string>{"vastot.dat"});
      }
    }
  }
}

// Killed before any of its operations, an add leaves the file whole, with
// all of the new records or none; the next save carries on from there.
TEST(AddOffered, KilledBeforeEachOperation) {
  test::expectAKillBeforeEachOperationLeavesOneEnd(
      kStored, operationsOfAnAdd(),
      [](FileSystem& files) {
        return addOfferedFile(files, offer()).outcome == StoreOutcome::kDone;
      },
      tagsOf("p", 1, 300), afterTheAdd());
}

// Adds while two other games save into the same folder: every saved record
// is kept, and every offered one is added exactly once, in its order.
TEST(AddOffered, WhileOtherGamesSave) {
  constexpr int kSavers = 2, kSaves = 60, kOffers = 20, kPerOffer = 5;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    writeFile(dir.file("vastot.dat"), test::taggedFileBytes("vanha", 10));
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
    // Each offer is added twice: the second time adds nothing.
    children.push_back(test::startChild([&] {
      auto files = makePosixFileSystem(dir.path());
      for (int o = 0; o < kOffers; ++o) {
        std::string bytes;
        for (int r = 0; r < kPerOffer; ++r)
          bytes += test::taggedRecord(tag("t", o * kPerOffer + r));
        for (int again = 0; again < 2; ++again) {
          const AddResult r = addOfferedFile(*files, bytes + "\r\n");
          if (r.outcome != StoreOutcome::kDone) return 1;
          if (r.added != (again ? 0u : kPerOffer) || r.skipped != (again ? kPerOffer : 0u))
            return 2;
        }
      }
      return 0;
    }));
    ASSERT_GT(children.back(), 0);
    for (int pid : children) {
      const int status = test::waitChild(pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto tags = storedTags(dir);
    ASSERT_EQ(tags.size(), static_cast<size_t>(10 + kSavers * kSaves + kOffers * kPerOffer));
    EXPECT_EQ(std::vector<std::string>(tags.begin(), tags.begin() + 10), tagsOf("vanha", 1, 10));
    std::multiset<std::string> all(tags.begin(), tags.end());
    EXPECT_EQ(all.count("a"), static_cast<size_t>(kSaves));
    EXPECT_EQ(all.count("b"), static_cast<size_t>(kSaves));
    std::vector<std::string> imported;
    for (const auto& t : tags)
      if (t[0] == 't') imported.push_back(t);
    EXPECT_EQ(imported, tagsOf("t", 0, kOffers * kPerOffer - 1));
  }
}

}  // namespace
}  // namespace vm
