#include "platform/posix/data_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/replay_harness.h"

namespace vm {
namespace {

TEST(DataFolder, UserDataFolderFollowsTheXdgRule) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/a", "/x/data/visamestari"},
      {"/x/data/", "/home/a", "/x/data/visamestari"},
      {nullptr, "/home/a", "/home/a/.local/share/visamestari"},
      {"", "/home/a/", "/home/a/.local/share/visamestari"},
      {"relative/data", "/home/a", "/home/a/.local/share/visamestari"},  // ignored
      {"/x", nullptr, "/x/visamestari"},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(userDataFolder(c.xdg, c.home), c.expected);
  }
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(DataFolder, MissingFoldersAreMadePrivateExistingOnesLeftAlone) {
  test::TempDir dir;
  const std::string top = dir.file("share");
  ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
  const std::string game = top + "/deeper/visamestari";
  EXPECT_EQ(makeDataFolder(game), "");
  EXPECT_EQ(modeOf(top), 0755u);
  EXPECT_EQ(modeOf(top + "/deeper"), 0700u);
  EXPECT_EQ(modeOf(game), 0700u);
  EXPECT_EQ(dataFolderProblem(game), "");
  // Once more: nothing to make, nothing changed.
  EXPECT_EQ(makeDataFolder(game), "");
  EXPECT_EQ(modeOf(game), 0700u);

  test::writeFile(dir.file("file"), "x");
  EXPECT_NE(makeDataFolder(dir.file("file")).find("Not a directory"), std::string::npos);
  EXPECT_NE(makeDataFolder(dir.file("file/below")).find("Not a directory"), std::string::npos);
  EXPECT_NE(dataFolderProblem(dir.file("nothing")).find("No such file"), std::string::npos);
}

}  // namespace
}  // namespace vm
