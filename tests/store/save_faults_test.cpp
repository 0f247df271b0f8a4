// Saves that meet a failing file system, a process killed halfway, a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/posix/posix_file_system.h"
#include "results/completion.h"
#include "store/answer_file.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::FaultFileSystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The folder before a save: no answer file, or one of `records` tagged
// records "vanha1".."vanhaN".
struct Start {
  int records;
  std::string bytes;
  std::vector<std::string> tags;

  explicit Start(int n) : records(n), bytes(test::taggedFileBytes("vanha", n)) {
    for (int r = 1; r <= n; ++r) tags.push_back("vanha" + std::to_string(r));
  }
  void lay(const TempDir& dir) const {
    if (records > 0) writeFile(dir.file("vastot.dat"), bytes);
  }
  std::string plus(const std::string& tag) const {
    return (records > 0 ? bytes.substr(0, bytes.size() - 2) : "") + test::taggedRecord(tag) +
           "\r\n";
  }
};

// The file check that the tests below lean on tells a whole file from one
// cut short or run together.
TEST(SaveFaults, TaggedFileCheckRejectsDamagedFiles) {
  const std::string two = test::taggedFileBytes("r", 2);
  const std::string record = test::taggedRecord("r1");
  std::vector<std::string> tags;
  std::string error;
  EXPECT_TRUE(test::parseTaggedFile(two, tags, error)) << error;
  EXPECT_EQ(tags, (std::vector<std::string>{"r1", "r2"}));
  EXPECT_TRUE(test::parseTaggedFile("\r\n", tags, error)) << error;
  EXPECT_TRUE(tags.empty());
  const std::string damaged[] = {
      "",
      two.substr(0, two.size() - 2),                         // no closing line
      two.substr(0, two.size() - 1),                         // cut inside it
      two.substr(0, 150 * 4) + "\r\n",                       // the second record cut short
      record + test::taggedRecord("r2").substr(4) + "\r\n",  // 99 lines
      record + "r2\r\n" + test::taggedRecord("r3").substr(4) + "\r\n",
      two + "\r\n",      // something after the closing line
      record + "x\r\n",  // a closing line that is not empty
  };
  for (const auto& bytes : damaged) {
    EXPECT_FALSE(test::parseTaggedFile(bytes, tags, error)) << bytes.size();
    EXPECT_TRUE(tags.empty());
  }
}

// The operations of one save that nothing disturbs, by name.
std::vector<std::string> operationsOfASave(const Start& start) {
  TempDir dir;
  start.lay(dir);
  auto inner = makePosixFileSystem(dir.path());
  FaultFileSystem files(*inner);
  EXPECT_TRUE(appendRecord(files, test::taggedRecordOf("uusi")));
  return files.log();
}

// A save may survive the loss of its lock or of the directory sync, which
// only weaken guarantees around it; any other failed operation refuses it.
bool survivable(const std::string& operation) {
  return operation == "syncDirectory";
}

TEST(SaveFaults, EachFailingOperationKeepsTheOldFileOrAddsTheRecord) {
  // 200 records take several reads and writes through the 64 KiB buffers.
  for (int records : {0, 1, 200}) {
    const Start start(records);
    const auto operations = operationsOfASave(start);
    ASSERT_GE(operations.size(), 8u);
    if (records == 200) {
      EXPECT_GT(std::count(operations.begin(), operations.end(), "write"), 2);
    }
    for (auto mode : {FaultFileSystem::Mode::kOnce, FaultFileSystem::Mode::kFromThenOn}) {
      for (long k = 1; k <= static_cast<long>(operations.size()); ++k) {
        const bool once = mode == FaultFileSystem::Mode::kOnce;
        SCOPED_TRACE(std::to_string(records) + " records, " + (once ? "once" : "from then on") +
                     " at " + std::to_string(k) + ": " + operations[k - 1]);
        TempDir dir;
        start.lay(dir);
        auto inner = makePosixFileSystem(dir.path());
        FaultFileSystem files(*inner);
        files.failAt(k, mode);
        const bool saved = appendRecord(files, test::taggedRecordOf("uusi"));

        bool shouldSave = true;
        bool tmpRemovalRefused = false;
        for (long i = k; i <= files.operations(); ++i) {
          if (i > k && once) break;
          shouldSave = shouldSave && survivable(files.operationName(i));
          tmpRemovalRefused = tmpRemovalRefused || files.operationName(i) == "remove vastot.tmp";
        }
        bool tmpCreated = false;
        for (long i = 1; i < k; ++i)
          tmpCreated = tmpCreated || files.operationName(i) == "createFresh vastot.tmp";
        EXPECT_EQ(saved, shouldSave);
        if (saved) {
          EXPECT_EQ(readFile(dir.file("vastot.dat")), start.plus("uusi"));
        } else if (records > 0) {
          EXPECT_EQ(readFile(dir.file("vastot.dat")), start.bytes);
        } else {
          EXPECT_FALSE(test::fileExists(dir.file("vastot.dat")));
        }
        // Only a file system that refuses the clean-up too leaves the copy.
        EXPECT_EQ(test::fileExists(dir.file("vastot.tmp")),
                  !saved && tmpCreated && tmpRemovalRefused);

        // The next save, on a sound file system, carries on from there.
        ASSERT_TRUE(test::saveTagged(dir.path(), "seuraava"));
        std::vector<std::string> tags;
        std::string error;
        ASSERT_TRUE(test::parseTaggedFile(readFile(dir.file("vastot.dat")), tags, error)) << error;
        auto expected = start.tags;
        if (saved) expected.push_back("uusi");
        expected.push_back("seuraava");
        EXPECT_EQ(tags, expected);
        EXPECT_EQ(test::directoryEntries(dir.path()),
                  (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
      }
    }
  }
}

// A program killed at any point of a save leaves the old records or the old
// ones and the new; a copy it leaves behind is replaced by the next save.
TEST(SaveFaults, KilledBeforeEachOperation) {
  for (int records : {0, 1, 1000}) {
    const Start start(records);
    const auto operations = operationsOfASave(start);
    std::set<bool> outcomes;  // whether the killed save had got its record in
    for (long k = 1; k <= static_cast<long>(operations.size()); ++k) {
      SCOPED_TRACE(std::to_string(records) + " records, killed before " + std::to_string(k) + ": " +
                   operations[k - 1]);
      TempDir dir;
      start.lay(dir);
      const int pid = test::startChild([&] {
        auto inner = makePosixFileSystem(dir.path());
        FaultFileSystem files(*inner);
        test::killBeforeOperation(files, k);
        return appendRecord(files, test::taggedRecordOf("uusi")) ? 0 : 1;
      });
      ASSERT_GT(pid, 0);
      const int status = test::waitChild(pid);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

      std::vector<std::string> tags;
      if (records > 0 || test::fileExists(dir.file("vastot.dat"))) {
        std::string error;
        ASSERT_TRUE(test::parseTaggedFile(readFile(dir.file("vastot.dat")), tags, error)) << error;
      }
      auto withNew = start.tags;
      withNew.push_back("uusi");
      ASSERT_TRUE(tags == start.tags || tags == withNew);
      outcomes.insert(tags == withNew);
      for (const auto& name : test::directoryEntries(dir.path()))
        EXPECT_TRUE(name == "vastot.dat" || name == "vastot.lck" || name == "vastot.tmp") << name;

      ASSERT_TRUE(test::saveTagged(dir.path(), "seuraava"));
      std::vector<std::string> next;
      std::string error;
      ASSERT_TRUE(test::parseTaggedFile(readFile(dir.file("vastot.dat")), next, error)) << error;
      tags.push_back("seuraava");
      EXPECT_EQ(next, tags);
      EXPECT_EQ(test::directoryEntries(dir.path()),
                (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
    }
    // The kills fell both before and after the moment the record got in.
    EXPECT_EQ(outcomes.size(), 2u) << records;
  }
}

// A backend on which the user asks the program to end (the close button, a
// signal) at a moment that the test chooses. It keeps how many file
// operations had run when the program first saw that end.
class EndingBackend : public HeadlessBackend {
 public:
  explicit EndingBackend(const FaultFileSystem& files) : files_(files) {}
  bool endAsked = false;
  long operationsWhenSeen = -1;

  bool quitRequested() override {
    if (endAsked && operationsWhenSeen < 0) operationsWhenSeen = files_.operations();
    return endAsked;
  }
  std::string pollKey() override {
    // A program that never looks at the end would wait here for ever.
    if (endAsked && ++pollsAfterTheEnd_ > 100000) throw std::runtime_error("the end was ignored");
    return HeadlessBackend::pollKey();
  }

 private:
  const FaultFileSystem& files_;
  long pollsAfterTheEnd_ = 0;
};

// An end asked for while the answers are being saved waits for the save:
// whichever operation of the save it comes before, the record is stored
// whole and the program ends after the save's last operation (a long one
// too: SaveLimits).
TEST(SaveFaults, AnEndAskedForDuringTheSaveIsHonouredAfterIt) {
  const Start start(200);
  const auto operations = operationsOfASave(start);
  for (long k = 1; k <= static_cast<long>(operations.size()); ++k) {
    SCOPED_TRACE("end asked before " + std::to_string(k) + ": " + operations[k - 1]);
    TempDir dir;
    start.lay(dir);
    auto inner = makePosixFileSystem(dir.path());
    FaultFileSystem files(*inner);
    EndingBackend backend(files);
    files.beforeOperation = [&](long n, const std::string&) {
      if (n == k) backend.endAsked = true;
    };
    auto printer = makeFailingPrinter();
    Program program(backend, files, *printer);
    for (size_t q = 1; q <= kQuestionCount; ++q) program.state.AnswerTable[q] = "uusi";
    program.screen.openDisplay();
    bool ended = false;
    try {
      completeSurvey(program);
    } catch (const ProgramEnd&) {
      ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(files.operations(), static_cast<long>(operations.size()));
    EXPECT_GE(backend.operationsWhenSeen, 0);
    EXPECT_EQ(readFile(dir.file("vastot.dat")), start.plus("uusi"));
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
  }
}

// Unmounts a file system when the test ends, however it ends.
struct Mounted {
  std::string path;
  ~Mounted() { ::umount2(path.c_str(), MNT_DETACH); }
};

// Fills the file system of `path` with the file "taytto" until a write is
// refused, then gives `leave` bytes back.
void fillLeaving(const TempDir& dir, off_t leave) {
  const int fd = ::open(dir.file("taytto").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  off_t size = 0;
  for (;;) {
    const ssize_t w = ::write(fd, block.data(), block.size());
    if (w <= 0) break;
    size += w;
  }
  ASSERT_EQ(errno, ENOSPC);
  ASSERT_EQ(::ftruncate(fd, size > leave ? size - leave : 0), 0);
  ::close(fd);
}

// What a failed save tells: the file, as the user named its folder, and the
// reason. Things in the way that even root cannot get past.
TEST(SaveFaults, AFailedSaveNamesTheFileAndTheReason) {
  struct Case {
    std::string label;
    std::function<void(const TempDir&)> lay;
    std::string why;  // after the folder
  };
  const Case cases[] = {
      {"a folder in the way of the copy",
       [](const TempDir& d) {
         ASSERT_EQ(::mkdir(d.file("vastot.tmp").c_str(), 0700), 0);
         writeFile(d.file("vastot.tmp/x"), "x");
       },
       "vastot.tmp: Is a directory"},
      {"a folder for an answer file",
       [](const TempDir& d) { ASSERT_EQ(::mkdir(d.file("vastot.dat").c_str(), 0700), 0); },
       "vastot.dat: Is a directory"},
      {"a damaged answer file", [](const TempDir& d) { writeFile(d.file("vastot.dat"), "x\r\n"); },
       "vastot.dat: the file holds no whole record, so it is left as it is"},
      // 199 lines count as two records, and the second one lacks its last line.
      {"a counted record cut short",
       [](const TempDir& d) {
         writeFile(d.file("vastot.dat"), test::taggedFileBytes("vanha", 2).substr(0, 199 * 8));
       },
       "vastot.dat: the file ends inside its last record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    c.lay(dir);
    const std::string before = readFile(dir.file("vastot.dat"));
    auto files = makePosixFileSystem(dir.path() + "/");
    std::string why;
    EXPECT_FALSE(appendRecord(*files, test::taggedRecordOf("uusi"), &why));
    EXPECT_EQ(why, dir.path() + "/" + c.why);
    EXPECT_EQ(readFile(dir.file("vastot.dat")), before);
  }
  // A folder that is gone: every failure is its own.
  TempDir dir;
  auto files = makePosixFileSystem(dir.file("gone"));
  std::string why;
  EXPECT_FALSE(appendRecord(*files, AnswerRecord{}, &why));
  EXPECT_EQ(why, dir.file("gone") + ": No such file or directory");
}

TEST(SaveFaults, FullDiskKeepsTheOldFile) {
  TempDir dir;
  if (::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here: " << std::strerror(errno);
  Mounted mounted{dir.path()};

  // 25 records are some 21 KiB; with 8 KiB left a write gets part of the
  // way before the disk is full.
  const Start start(25);
  for (off_t leave : {0, 8192}) {
    SCOPED_TRACE("free bytes: " + std::to_string(leave));
    start.lay(dir);
    fillLeaving(dir, leave);

    auto inner = makePosixFileSystem(dir.path());
    FaultFileSystem files(*inner);  // fails nothing, tells how far the save got
    std::string why;
    EXPECT_FALSE(appendRecord(files, test::taggedRecordOf("uusi"), &why));
    EXPECT_EQ(why, dir.file("vastot.tmp") + ": No space left on device");
    const auto& log = files.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "write"), log.end());
    EXPECT_EQ(readFile(dir.file("vastot.dat")), start.bytes);
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (std::vector<std::string>{"taytto", "vastot.dat", "vastot.lck"}));

    ASSERT_EQ(::unlink(dir.file("taytto").c_str()), 0);
    EXPECT_TRUE(test::saveTagged(dir.path(), "uusi"));
    EXPECT_EQ(readFile(dir.file("vastot.dat")), start.plus("uusi"));
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
  }
}

}  // namespace
}  // namespace vm
