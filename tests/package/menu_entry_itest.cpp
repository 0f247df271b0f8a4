// The installed game started as the desktop starts it: the command of the
// installed menu entry, with the installed program, on the test run's X
// server; it shows what the replay runner renders and keeps its answers in
// the user's data folder.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/replay_harness.h"
#include "window/x11_game.h"

namespace vm::test {
namespace {

// The value of `key` in the [Desktop Entry] group of a desktop file.
std::string desktopValue(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
    if (inEntry && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

TEST(MenuEntry, StartsTheInstalledGameWithItsAnswersInTheDataFolder) {
  XSetErrorHandler(ignoreXErrors);
  ASSERT_FALSE(displayName().empty()) << "needs DISPLAY (the private Xvfb)";
  const char* root = std::getenv("VISAMESTARI_INSTALLED");
  ASSERT_NE(root, nullptr) << "VISAMESTARI_INSTALLED names the DESTDIR of the install";
  const std::string entry =
      std::string(root) + "/usr/share/applications/" VISAMESTARI_APP_ID ".desktop";
  const std::string exec = desktopValue(entry, "Exec");
  ASSERT_FALSE(exec.empty()) << entry;
  // A plain command: no shell, no quoting, no variables, no field codes.
  EXPECT_EQ(exec.find_first_of("\"'$`;|&<>%\\"), std::string::npos) << exec;
  std::istringstream words(exec);
  std::vector<std::string> args;
  std::string program, word;
  words >> program;
  while (words >> word) args.push_back(word);
  EXPECT_EQ(program, "visamestari");

  TempDir rendered;
  const ReplayResult r =
      runScript(rendered, "{shot title}" + kIntroKeys + "{shot menu}", withSeed(1));
  ASSERT_EQ(r.status, 3);

  TempDir dir;
  Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_DATA_HOME=" + dir.file("data")}, args,
         std::string(root) + "/usr/games/" + program);
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
  xdotool("key Return Return");
  EXPECT_EQ(waitForScreen(g, w, r, "menu"), 0);
  struct stat st {};
  EXPECT_EQ(::stat(dir.file("data/visamestari").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.errors(), "");
}

}  // namespace
}  // namespace vm::test
