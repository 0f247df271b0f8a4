#include "platform/posix/settings_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/replay_harness.h"

namespace vm {
namespace {

// Only a regular file within the limit is read; a pipe is not waited for.
TEST(SettingsFile, OnlyASmallRegularFileIsRead) {
  test::TempDir dir;
  test::writeFile(dir.file("small"), "abc\n");
  test::writeFile(dir.file("empty"), "");
  test::writeFile(dir.file("limit"), std::string(64, 'x'));
  test::writeFile(dir.file("huge"), std::string(64 + 1, 'x'));
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("small", dir.file("link").c_str()), 0);
  struct Case {
    const char* name;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"small", "abc\n"}, {"empty", ""},     {"limit", std::string(64, 'x')},
      {"huge", {}},       {"folder", {}},    {"pipe", {}},
      {"missing", {}},    {"link", "abc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readSmallFile(dir.file(c.name), 64), c.expected);
  }
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST(SettingsFile, ReplacedWholeInAPrivateFolderAndAFailureLeavesNoTrace) {
  test::TempDir dir;
  const std::string folder = dir.file("config/visamestari");
  EXPECT_EQ(replaceFile(folder, "window.conf", "one\n"), "");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder + "/window.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(replaceFile(folder, "window.conf", "two\n"), "");
  EXPECT_EQ(test::readFile(folder + "/window.conf"), "two\n");
  EXPECT_EQ(namesIn(folder), std::vector<std::string>{"window.conf"});

  // A folder where the file would go: the reason named, nothing left behind.
  ASSERT_EQ(::mkdir((folder + "/blocked").c_str(), 0700), 0);
  test::writeFile(folder + "/blocked/inside", "x");
  const std::string problem = replaceFile(folder, "blocked", "three\n");
  EXPECT_NE(problem.find(folder + "/blocked"), std::string::npos) << problem;
  EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
  EXPECT_EQ(namesIn(folder).size(), 2u);
  // A file where the folder would go.
  test::writeFile(dir.file("plain"), "x");
  EXPECT_NE(replaceFile(dir.file("plain/visamestari"), "window.conf", "x").find("Not a directory"),
            std::string::npos);
}

}  // namespace
}  // namespace vm
