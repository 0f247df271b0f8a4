// Players of one group saving into a folder they share, each as a user of
// their own with a private umask: the lock file that the first one makes
// does not lock out the others.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "store/answer_file.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::TempDir;

constexpr gid_t kTeam = 4300;
constexpr uid_t kFirst = 4301, kSecond = 4302;

// How a save by another program ended (its exit code).
enum Saved { kSaved = 0, kRefusedAtOnce = 1, kFailedOtherwise = 2, kWaited = 3, kNoUser = 99 };

// Saves the record `tag` as user `uid`, a member of kTeam, with umask 077,
// in a program of its own.
int saveAs(uid_t uid, const TempDir& dir, const std::string& tag) {
  const int pid = test::startChild([&] {
    const gid_t groups[] = {kTeam};
    if (::setgroups(1, groups) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      return kNoUser;
    ::umask(077);
    auto posix = makePosixFileSystem(dir.path());
    test::FaultFileSystem files(*posix);
    long waits = 0;
    files.onLockBusy = [&] { ++waits; };
    std::string why;
    if (appendRecord(files, test::taggedRecordOf(tag), &why)) return kSaved;
    if (waits > 0) return kWaited;
    std::fprintf(stderr, "%s\n", why.c_str());
    return why.find("vastot.lck: Permission denied") != std::string::npos ? kRefusedAtOnce
                                                                          : kFailedOtherwise;
  });
  const int status = test::waitChild(pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(SaveLock, EveryMemberOfTheAnswerFilesGroupCanSave) {
  if (::geteuid() != 0) {
    std::printf("not run without root: the players are users of their own\n");
    return;
  }
  struct Case {
    const char* what;
    mode_t folderMode;
    bool oldPrivateLock;  // the first player's lock file of mode 0600 is there
  };
  const Case cases[] = {
      {"a set-group-ID folder 2770", 02770, false},
      {"a folder 0770 without set-group-ID", 0770, false},
      {"a private lock file that the first player made before", 02770, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string data = dir.file(kAnswerFileName), lock = dir.file(kLockFileName);
    test::writeFile(data, test::taggedFileBytes("vanha", 2));
    ASSERT_EQ(::chown(data.c_str(), 0, kTeam), 0);
    ASSERT_EQ(::chmod(data.c_str(), 0660), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), 0, kTeam), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
    if (c.oldPrivateLock) {
      test::writeFile(lock, "");
      ASSERT_EQ(::chown(lock.c_str(), kFirst, kFirst), 0);
      ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
    }

    EXPECT_EQ(saveAs(kFirst, dir, "eka"), kSaved);
    EXPECT_EQ(saveAs(kSecond, dir, "toka"), kSaved);
    EXPECT_EQ(saveAs(kFirst, dir, "kolmas"), kSaved);
    std::vector<std::string> tags;
    std::string error;
    ASSERT_TRUE(test::parseTaggedFile(test::readFile(data), tags, error)) << error;
    EXPECT_EQ(tags, (std::vector<std::string>{"vanha1", "vanha2", "eka", "toka", "kolmas"}));
    const struct stat st = statOf(lock);
    EXPECT_EQ(st.st_gid, kTeam);
    EXPECT_EQ(st.st_mode & 0060, 0060u) << std::oct << st.st_mode;
    EXPECT_EQ(st.st_mode & 0006, 0u) << "others got bits: " << std::oct << st.st_mode;
  }
}

// A lock file that the player may not open (another user's, mode 0600): the
// save fails at once with the reason, without waiting for a lock it can
// never get, and the answer file stays as it was.
TEST(SaveLock, ALockFileThePlayerCannotOpenFailsAtOnce) {
  if (::geteuid() != 0) {
    std::printf("not run without root: the player is a user of its own\n");
    return;
  }
  TempDir dir;
  const std::string data = dir.file(kAnswerFileName), lock = dir.file(kLockFileName);
  const std::string old = test::taggedFileBytes("vanha", 2);
  test::writeFile(data, old);
  ASSERT_EQ(::chown(data.c_str(), 0, kTeam), 0);
  ASSERT_EQ(::chmod(data.c_str(), 0660), 0);
  ASSERT_EQ(::chown(dir.path().c_str(), 0, kTeam), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02770), 0);
  test::writeFile(lock, "");
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);  // root's

  EXPECT_EQ(saveAs(kSecond, dir, "toka"), kRefusedAtOnce);
  EXPECT_EQ(test::readFile(data), old);
  EXPECT_EQ(statOf(lock).st_mode & 0777, 0600u) << "another's lock file was changed";
}

}  // namespace
}  // namespace vm
