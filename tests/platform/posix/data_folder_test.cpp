#include "platform/posix/data_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/replay_harness.h"

namespace vm {
namespace {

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
