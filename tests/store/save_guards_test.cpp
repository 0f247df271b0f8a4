// Saves next to another program's save, under limits of the system, over
// files larger than any screen can show, and with an end asked for midway.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/shot.h"
#include "platform/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "results/completion.h"
#include "store/answer_file.h"
#include "store/answer_store.h"
#include "support/fault_file_system.h"
#include "support/flock_faults.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::FaultFileSystem;
using test::readFile;
using test::TempDir;
using test::writeFile;
using Steady = std::chrono::steady_clock;

// A headless backend whose user asks for the end when a test says so, and
// that counts the waits in which a window would take its events.
class EndingBackend : public HeadlessBackend {
 public:
  bool endAsked = false;
  long idles = 0;
  bool quitRequested() override { return endAsked; }
  void idle() override { ++idles; }
};

struct Player {
  explicit Player(FileSystem& files) : program(backend, files, *printer) {
    for (size_t q = 1; q <= kQuestionCount; ++q) program.state.AnswerTable[q] = "uusi";
  }
  EndingBackend backend;
  std::unique_ptr<PrinterPort> printer = makeFailingPrinter();
  Program program;
};

// A save of the player's answers through the program's own files.
bool save(Player& p) {
  return appendRecord(p.program.files, p.program.state.AnswerTable.items);
}

struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) r = fds[0], w = fds[1];
  }
  ~Pipe() {
    ::close(r);
    ::close(w);
  }
  void put(char c) const { (void)!::write(w, &c, 1); }
  // The next byte; 0 when none came within a minute (a hang guard only).
  char take() const {
    pollfd p{r, POLLIN, 0};
    char c = 0;
    if (::poll(&p, 1, 60000) != 1 || ::read(r, &c, 1) != 1) return 0;
    return c;
  }
};

bool exitedWith(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

std::vector<std::string> tagsOf(const std::string& path) {
  std::vector<std::string> tags;
  std::string error;
  EXPECT_TRUE(test::parseTaggedFile(readFile(path), tags, error)) << error;
  return tags;
}

const std::vector<std::string> kNames = {"vastot.dat", "vastot.lck"};
constexpr uid_t kOtherUser = 65534;  // nobody

void becomeOtherUser() {
  if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
      ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
    ::_exit(99);
}

// Where flock answers ENOLCK (NFS without its lock manager), and in a folder
// that may be written but not read (mode 0333, so it cannot be opened to be
// locked), two programs saving at once still take turns: the second waits
// while the first is between its finished copy and the rename, and both
// records are kept.
TEST(SaveLock, TwoSavesAtOnceTakeTurnsWhereTheFolderCannotBeLocked) {
  struct Case {
    const char* name;
    bool flockFails;
    bool unreadableFolder;  // and the players another user
  };
  for (const Case& c : {Case{"flock answers ENOLCK", true, false},
                        Case{"a folder of mode 0333 of another user", false, true}}) {
    SCOPED_TRACE(c.name);
    if (c.unreadableFolder && ::geteuid() != 0) {
      std::printf("not run without root: %s\n", c.name);
      continue;
    }
    TempDir dir;
    writeFile(dir.file("vastot.dat"), test::taggedFileBytes("vanha", 3));
    if (c.unreadableFolder) {
      ASSERT_EQ(::chown(dir.file("vastot.dat").c_str(), kOtherUser, kOtherUser), 0);
      ASSERT_EQ(::chown(dir.path().c_str(), kOtherUser, kOtherUser), 0);
      ASSERT_EQ(::chmod(dir.path().c_str(), 0333), 0);
    }
    const auto asPlayer = [&] {
      test::setFlockFails(c.flockFails);
      if (c.unreadableFolder) becomeOtherUser();
    };
    Pipe firstReady, firstGo, second;
    const int first = test::startChild([&] {
      asPlayer();
      auto inner = makePosixFileSystem(dir.path());
      FaultFileSystem files(*inner);
      files.beforeOperation = [&](long, const std::string& what) {
        if (what.rfind("replace", 0) != 0) return;
        firstReady.put('r');
        firstGo.take();
      };
      Player p(files);
      p.program.state.AnswerTable[1] = "eka";
      for (size_t q = 2; q <= kQuestionCount; ++q) p.program.state.AnswerTable[q] = "eka";
      return save(p) ? 0 : 1;
    });
    ASSERT_GT(first, 0);
    ASSERT_EQ(firstReady.take(), 'r');
    const int other = test::startChild([&] {
      asPlayer();
      auto inner = makePosixFileSystem(dir.path());
      FaultFileSystem files(*inner);
      bool told = false;
      files.onLockBusy = [&] {
        if (!told) second.put('w');
        told = true;
      };
      Player p(files);
      for (size_t q = 1; q <= kQuestionCount; ++q) p.program.state.AnswerTable[q] = "toka";
      const bool saved = save(p);
      second.put('d');
      return saved ? 0 : 1;
    });
    ASSERT_GT(other, 0);
    // The second save found the lock taken, or, unlocked, is over already.
    const char said = second.take();
    firstGo.put('g');
    const int firstStatus = test::waitChild(first);
    const int otherStatus = test::waitChild(other);
    EXPECT_EQ(said, 'w') << "the second save did not wait for the first";
    EXPECT_TRUE(exitedWith(firstStatus, 0)) << firstStatus;
    EXPECT_TRUE(exitedWith(otherStatus, 0)) << otherStatus;
    EXPECT_EQ(tagsOf(dir.file("vastot.dat")),
              (std::vector<std::string>{"vanha1", "vanha2", "vanha3", "eka", "toka"}));
    EXPECT_EQ(test::directoryEntries(dir.path()), kNames);
  }
}

// A file system whose wait clock moves only by the rests taken between the
// tries of a lock: ten seconds of waiting take no time, and the wait ends on
// the clock, not on a count of tries.
class RestingFileSystem : public FaultFileSystem {
 public:
  using FaultFileSystem::FaultFileSystem;
  WaitClock::time_point waitClockNow() override { return now; }
  void restBeforeRetry(std::chrono::microseconds rest) override {
    now += rest;
    ++rests;
  }
  WaitClock::time_point now{};
  long rests = 0;
};

// A lock that another program holds (as `flock vastot.lck sleep 100` does) is
// waited for with the program live, a close ends the wait at once, and after
// ten seconds the save gives up; the old file stays as it was either way.
TEST(SaveLock, AHeldLockIsWaitedForBoundedlyAndAnEndIsHonoured) {
  TempDir dir;
  const std::string old = test::taggedFileBytes("vanha", 2);
  writeFile(dir.file("vastot.dat"), old);
  const int held = ::open(dir.file("vastot.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed while waiting" : "waiting to the end");
    auto inner = makePosixFileSystem(dir.path());
    RestingFileSystem files(*inner);
    Player p(files);
    long tries = 0;
    files.onLockBusy = [&] {
      if (++tries == 3 && close) p.backend.endAsked = true;
    };
    const auto start = Steady::now();
    if (close) {
      EXPECT_THROW(save(p), ProgramEnd);
      EXPECT_EQ(tries, 3);
    } else {
      std::string why;
      EXPECT_FALSE(appendRecord(p.program.files, p.program.state.AnswerTable.items, &why));
      // Named in its folder, as the user knows it.
      EXPECT_EQ(why, dir.path() + "/vastot.lck: another program's save held the lock too long");
      // Given up on the clock once ten seconds had passed, and not before;
      // every rest was one try of the lock.
      const auto waited = files.now - WaitClock::time_point{};
      EXPECT_GE(waited, std::chrono::seconds(10));
      EXPECT_LT(waited, std::chrono::seconds(10) + std::chrono::milliseconds(10));
      EXPECT_EQ(files.rests + 1, tries);
      EXPECT_LT(Steady::now() - start, std::chrono::seconds(30));  // a hang guard
      EXPECT_GT(p.backend.idles, 0);
    }
    EXPECT_TRUE(readFile(dir.file("vastot.dat")) == old) << "the old file changed";
    EXPECT_EQ(test::directoryEntries(dir.path()), kNames);
  }
  ::close(held);
  EXPECT_TRUE(test::saveTagged(dir.path(), "uusi"));
  EXPECT_EQ(tagsOf(dir.file("vastot.dat")), (std::vector<std::string>{"vanha1", "vanha2", "uusi"}));
}

// Under a file size limit (ulimit -f) the write that crosses it fails like
// any other: the save says so and the old file stays, instead of the
// program ending with SIGXFSZ halfway.
TEST(SaveLimits, AFileSizeLimitIsAFailedSave) {
  TempDir dir;
  const std::string old = test::taggedFileBytes("vanha", 100);  // some 90 KB
  writeFile(dir.file("vastot.dat"), old);
  const int pid = test::startChild([&] {
    ::signal(SIGXFSZ, SIG_DFL);  // as a fresh program has it
    const rlimit limit{32 * 1024, 32 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
    auto files = makePosixFileSystem(dir.path());
    return appendRecord(*files, test::taggedRecordOf("uusi")) ? 0 : 1;
  });
  ASSERT_GT(pid, 0);
  const int status = test::waitChild(pid);
  EXPECT_TRUE(exitedWith(status, 1)) << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "");
  EXPECT_TRUE(readFile(dir.file("vastot.dat")) == old) << "the old file changed";
  EXPECT_EQ(test::directoryEntries(dir.path()), kNames);
}

// The new file has the old one's permission bits and group, so a private
// file stays private and a shared one shared; a first file gets 0666 less
// the umask.
TEST(SaveLimits, PermissionsAndGroupOfTheOldFileAreKept) {
  const bool root = ::geteuid() == 0;
  // Root may give a file any group; anyone else only one of their own.
  const gid_t otherGroup = root ? 4321 : ::getegid();
  struct Case {
    mode_t oldMode;  // 0: no old file
    gid_t group;
    mode_t umask;
    mode_t expected;
  };
  const Case cases[] = {
      {0600, ::getegid(), 022, 0600},
      {0660, otherGroup, 022, 0660},
      {0640, otherGroup, 077, 0640},
      {0, 0, 022, 0644},
      {0, 0, 002, 0664},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("old mode " + std::to_string(c.oldMode) + ", umask " + std::to_string(c.umask));
    TempDir dir;
    if (c.oldMode != 0) {
      writeFile(dir.file("vastot.dat"), test::taggedFileBytes("vanha", 1));
      ASSERT_EQ(::chmod(dir.file("vastot.dat").c_str(), c.oldMode), 0);
      ASSERT_EQ(::chown(dir.file("vastot.dat").c_str(), static_cast<uid_t>(-1), c.group), 0);
    }
    const mode_t before = ::umask(c.umask);
    const bool saved = test::saveTagged(dir.path(), "uusi");
    ::umask(before);
    ASSERT_TRUE(saved);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("vastot.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    if (c.oldMode != 0) {
      EXPECT_EQ(st.st_gid, c.group);
    }
  }
}

// An answer file served from memory: `lines` empty lines, made up as they
// are read, so that a count past what a single-precision number holds
// needs no file of gigabytes. The save's copy is counted, not kept.
class HugeFileSystem : public FileSystem {
 public:
  explicit HugeFileSystem(uint64_t lines) : lines_(lines) {}
  uint64_t written = 0;
  std::string tail;  // the last bytes written

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    result = name == kAnswerFileName ? OpenResult::kOk : OpenResult::kMissing;
    if (result != OpenResult::kOk) return nullptr;
    return std::make_unique<Lines>(lines_ * 2);
  }
  std::unique_ptr<OutputFile> createFresh(const std::string&, const std::string&) override {
    return std::make_unique<Sink>(*this);
  }
  bool remove(const std::string&) override { return true; }
  bool replace(const std::string&, const std::string&) override { return true; }
  bool syncDirectory() override { return true; }
  std::unique_ptr<FileLock> lock(const std::string&, const LockWait&) override {
    return std::make_unique<FileLock>();
  }

 private:
  struct Lines : InputFile {
    explicit Lines(uint64_t bytes) : left(bytes) {}
    long read(char* buf, size_t n) override {
      static const std::string pattern = [] {
        std::string s;
        for (int i = 0; i < 32768; ++i) s += "\r\n";
        return s;
      }();
      n = static_cast<size_t>(std::min<uint64_t>({n & ~size_t(1), left, pattern.size()}));
      std::memcpy(buf, pattern.data(), n);
      left -= n;
      return static_cast<long>(n);
    }
    uint64_t left;
  };
  struct Sink : OutputFile {
    explicit Sink(HugeFileSystem& fs) : fs(fs) {}
    bool write(const char* data, size_t n) override {
      fs.written += n;
      fs.tail.append(data, n);
      if (fs.tail.size() > 4096) fs.tail.erase(0, fs.tail.size() - 4096);
      return true;
    }
    bool cutTo(uint64_t size) override {
      if (size >= fs.written) return true;
      const uint64_t cut = fs.written - size;
      if (cut > fs.tail.size()) return false;  // more than is kept: never so here
      fs.tail.resize(fs.tail.size() - static_cast<size_t>(cut));
      fs.written = size;
      return true;
    }
    bool sync() override { return true; }
    bool close() override { return true; }
    bool isAt(const std::string&) override { return true; }
    HugeFileSystem& fs;
  };
  uint64_t lines_;
};

// 2^24 + 1 records: a count in single precision would say 2^24, and the
// save would drop the last old record without a word.
TEST(SaveLimits, RecordsPastTwoToTheTwentyFourthAreCountedAndKept) {
  constexpr uint64_t kRecords = (uint64_t(1) << 24) + 1;
  HugeFileSystem files(kRecords * kLinesPerRecord + 1);
  const RecordCount counted = LocalAnswerStore(files).count();
  EXPECT_EQ(counted.lineCount, kRecords * kLinesPerRecord + 1 + 1);
  EXPECT_EQ(counted.recordCount, kRecords);
  ASSERT_TRUE(appendRecord(files, test::taggedRecordOf("uusi")));
  const std::string record = test::taggedRecord("uusi") + "\r\n";
  EXPECT_EQ(files.written, kRecords * kLinesPerRecord * 2 + record.size());
  EXPECT_EQ(files.tail.substr(files.tail.size() - record.size() - 2), "\r\n" + record);
}

// Backend that shows only what is presented: each presentation is kept as
// the text read back from the screen.
class PresentingBackend : public HeadlessBackend {
 public:
  std::vector<std::string> shown;
  void presentNow() override { shown.push_back(readBackScreen(*screen())); }
};

// The completion texts are on screen before the save touches a file, so a
// save that takes a while (a large file, another program's save) shows
// them, not the last question.
TEST(SaveLimits, CompletionTextsArePresentedBeforeTheSave) {
  PresentingBackend backend;
  MemoryFileSystem memory;
  FaultFileSystem files(memory);
  auto printer = makeFailingPrinter();
  Program p(backend, files, *printer);
  p.screen.openDisplay();
  for (size_t q = 1; q <= kQuestionCount; ++q) p.state.AnswerTable[q] = "uusi";
  p.state.questionNumber = 100;
  std::string shownAtTheSave;
  files.beforeOperation = [&](long n, const std::string&) {
    if (n == 1 && !backend.shown.empty()) shownAtTheSave = backend.shown.back();
  };
  // The analysis prompt's wait gets a key, which leaves it.
  struct AnswerWaits : HeadlessBackend::Observer {
    void onEmptyPoll(HeadlessBackend& b) override {
      if (b.emptyPollsInARow() == 200) b.pushKey("\x1b");
    }
    void onClockReading(HeadlessBackend&) override {}
  } answer;
  backend.setObserver(&answer);
  completeSurvey(p);
  ASSERT_FALSE(shownAtTheSave.empty()) << "nothing was presented before the save";
  EXPECT_EQ(test::textRow(shownAtTheSave, 7).substr(9, 17), "Testi suoritettu!");
  EXPECT_EQ(test::textRow(shownAtTheSave, 9).substr(9, 12), "Odota hetki.");
  EXPECT_EQ(memory.files[kAnswerFileName], test::taggedRecord("uusi") + "\r\n");
}

// An end asked for during a long read is honoured between two buffers once
// it has waited half a second: the browser's count is abandoned. A save's
// copy, which holds the lock, is finished however long it takes (here longer
// than that half second), so that the survey just typed is kept on a busy
// machine too; the program ends at its next wait.
TEST(SaveLimits, AnEndDuringALongReadEndsACountButNotASave) {
  const std::string old = test::taggedFileBytes("vanha", 2000);  // some 2 MB, 30 buffers
  for (const bool saving : {false, true}) {
    SCOPED_TRACE(saving ? "saving" : "counting for the browser");
    TempDir dir;
    writeFile(dir.file("vastot.dat"), old);
    auto inner = makePosixFileSystem(dir.path());
    FaultFileSystem files(*inner);
    Player p(files);
    long reads = 0, readsAfterTheEnd = 0;
    // In a save, the reads of the copy.
    bool watching = !saving;
    files.beforeOperation = [&](long, const std::string& what) {
      if (what == "createFresh vastot.tmp") watching = true;
      if (what != "read" || !watching) return;
      if (p.backend.endAsked) ++readsAfterTheEnd;
      // The end is asked for at the third read; a read after it is slow.
      if (++reads == 3) p.backend.endAsked = true;
      if (reads == 4) std::this_thread::sleep_for(std::chrono::milliseconds(600));
    };
    if (saving) {
      EXPECT_TRUE(save(p));
      EXPECT_GT(readsAfterTheEnd, 20) << "the copy was cut short";
      const std::vector<std::string> tags = tagsOf(dir.file("vastot.dat"));
      ASSERT_EQ(tags.size(), 2001u) << "the record was not kept";
      EXPECT_EQ(tags.back(), "uusi");
    } else {
      EXPECT_THROW(p.program.store->count(), ProgramEnd);
      EXPECT_EQ(readsAfterTheEnd, 1);
      EXPECT_TRUE(readFile(dir.file("vastot.dat")) == old) << "the old file changed";
    }
    for (const auto& name : test::directoryEntries(dir.path())) EXPECT_NE(name, "vastot.tmp");
  }
}

}  // namespace
}  // namespace vm
