// The replacement of an export's file: stopped by a signal while it writes,
// it leaves the earlier file and nothing of its own; both ways of writing it
// (an unnamed file, and the named one where there is none).
#include "platform/posix/replacing_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

const char* nameOf(ReplacementCopy copy) {
  return copy == ReplacementCopy::kNamed ? "named copy" : "unnamed copy";
}

// In a child process: a replacement of `path` that writes a piece and then
// gets `signal` (ignored first when `ignored`), and puts itself in place
// should it live on. The child's end: the signal, or 0.
int replaceAndGetSignal(const std::string& path, ReplacementCopy copy, int signal, bool ignored) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ignored) ::signal(signal, SIG_IGN);
    std::string error;
    auto file = openReplacingFile(path, error, copy);
    if (!file || !file->write("partial", 7)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      ::_exit(2);
    }
    ::raise(signal);
    ::_exit(file->commit() ? 0 : 3);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  return WIFSIGNALED(raw) ? WTERMSIG(raw) : -WEXITSTATUS(raw);
}

TEST(ReplacingFile, ASignalWhileItWritesLeavesTheEarlierFileAndNothingElse) {
  struct Case {
    int signal;
    bool ignored;
  };
  const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
  for (ReplacementCopy copy : {ReplacementCopy::kUnnamedWhereItCan, ReplacementCopy::kNamed}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nameOf(copy)) + ", " + strsignal(c.signal) +
                   (c.ignored ? " (ignored)" : ""));
      test::TempDir dir;
      const std::string out = dir.file("out.csv");
      test::writeFile(out, "earlier");
      ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
      const int end = replaceAndGetSignal(out, copy, c.signal, c.ignored);
      // An ignored signal stays ignored, and the file is put in place.
      EXPECT_EQ(end, c.ignored ? 0 : c.signal);
      EXPECT_EQ(test::readFile(out), c.ignored ? "partial" : "earlier");
      EXPECT_EQ(test::directoryEntries(dir.path()), std::vector<std::string>{"out.csv"});
      struct stat st;
      ASSERT_EQ(::stat(out.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
}

// SIGKILL cannot be caught: an unnamed copy leaves nothing, a named one may
// leave a file, but of a name of its own that no later export trips over.
TEST(ReplacingFile, WhatKilledExportsLeaveNeverStopsALaterOne) {
  for (ReplacementCopy copy : {ReplacementCopy::kUnnamedWhereItCan, ReplacementCopy::kNamed}) {
    SCOPED_TRACE(nameOf(copy));
    test::TempDir dir;
    const std::string out = dir.file("out.csv");
    test::writeFile(out, "earlier");
    constexpr int kKills = 120;
    for (int k = 0; k < kKills; ++k)
      ASSERT_EQ(replaceAndGetSignal(out, copy, SIGKILL, false), SIGKILL);
    EXPECT_EQ(test::readFile(out), "earlier");
    const size_t left = test::directoryEntries(dir.path()).size() - 1;
    if (copy == ReplacementCopy::kNamed)
      EXPECT_EQ(left, size_t{kKills});
    else
      EXPECT_EQ(left, 0u);
    std::string error;
    auto file = openReplacingFile(out, error, copy);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write("whole", 5));
    ASSERT_TRUE(file->commit()) << file->error();
    EXPECT_EQ(test::readFile(out), "whole");
  }
}

}  // namespace
}  // namespace vm
