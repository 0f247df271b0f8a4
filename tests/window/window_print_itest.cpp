// A whole survey in the real window on a Finnish layout, its print-out on a
// private CUPS server (fixture `cupsd`, default queue of its server, each job
// appended to capture.out), and both views of the stored answers, each window
// compared with the replay runner's render of the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp850.h"
#include "results/analysis.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"
#include "support/survey_script.h"
#include "window/x11_game.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const std::string kCupsDir = VISAMESTARI_CUPS_DIR;
const std::string kCapture = kCupsDir + "/capture.out";

// The blinking arrows of the chooser (text row 9) and of the view by
// question (text row 7), as boxes around their pixels.
const std::vector<PixelBox> kChooserArrows = {{40, 133, 45, 137}, {195, 133, 200, 137}};
const std::vector<PixelBox> kQuestionArrows = {{1, 101, 6, 105}, {615, 101, 620, 105}};

// What capture.out holds once it has at least `size` bytes (the job printed
// so far as its size goes); what it holds after `timeout`, which only a hang
// takes, otherwise.
std::string captureOfAtLeast(size_t size, std::chrono::milliseconds timeout = 60s) {
  const auto end = SteadyClock::now() + timeout;
  std::string now = readFile(kCapture);
  while (now.size() < size && SteadyClock::now() < end) {
    std::this_thread::sleep_for(50ms);
    now = readFile(kCapture);
  }
  return now;
}

// The palette colours that the screen pixel (x, y) shows, looked at until
// all of `expected` have been seen (or for `timeout`, which only a hang
// takes). Colours other than those are collected too.
std::set<int> colorsSeen(Game& g, Window w, int x, int y, const std::set<int>& expected,
                         std::chrono::milliseconds timeout = 30s) {
  std::set<int> seen;
  const auto end = SteadyClock::now() + timeout;
  while (!std::includes(seen.begin(), seen.end(), expected.begin(), expected.end()) &&
         SteadyClock::now() < end) {
    seen.insert(shownColor(grab(g.x(), w), x, y));
    std::this_thread::sleep_for(20ms);
  }
  return seen;
}

class WindowPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XSetErrorHandler(ignoreXErrors);
    ASSERT_FALSE(displayName().empty()) << "the window tests need an X server";
    ASSERT_TRUE(fileExists(kCupsDir + "/cups.sock")) << "run through ctest (fixture cupsd)";
    writeFile(kCapture, "");
  }
  void TearDown() override { setLayout("us"); }
  TempDir dir;
};

// Typed on a Finnish layout, dead key included, the answers reach the answer
// file as code page 850 and the paper as UTF-8; the views by player and by
// question then show them as the replay runner does.
TEST_F(WindowPrintTest, FinnishSurveyPrintedThenReadBackByPlayerAndByQuestion) {
  setLayout("fi");
  const Answers answers = makeAnswers("Väinö", [](int n) {
    if (n == 2) return std::string("äöå ÄÖÅ");
    if (n == 3) return std::string("café");
    return "vastaus " + std::to_string(n);
  });
  // Two players before this one, so that the arrows have somewhere to go.
  const std::string before = taggedFileBytes("vanha", 2);
  writeFile(dir.file("vastot.dat"), before);

  TempDir rendered;
  writeFile(rendered.file("vastot.dat"), before);
  replay::Options options = withSeed(1);
  options.printerFile = rendered.file("paper.txt");
  const ReplayResult r =
      runScript(rendered,
                "{shot title}" + kIntroKeys + "{shot menu}" + surveyKeys(answers) +
                    "{shot analysis}T{shot printed}"
                    "{Down}{Enter}{shot chooser}{Right}{Right}{shot third}"
                    "{Enter}{shot page}{Down}{shot page2}{Esc}{Esc}"
                    "{Down}{Enter}{shot question1}{Right}{shot question2}"
                    "{Esc}{Down}{Enter}",
                options);
  ASSERT_EQ(r.status, 0);

  Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace, "CUPS_SERVER=" + kCupsDir + "/cups.sock",
               "PRINTER", "LPDEST"});
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
  xdotool("key Return");
  xdotool("key Return");
  ASSERT_EQ(waitForScreen(g, w, r, "menu"), 0);
  xdotool("key Return");
  typeAnswers(answers);
  ASSERT_EQ(waitForScreen(g, w, r, "analysis"), 0);
  EXPECT_EQ(readFile(dir.file("vastot.dat")),
            before.substr(0, before.size() - 2) + recordBytes({answers}));

  xdotool("key T");
  EXPECT_EQ(waitForScreen(g, w, r, "printed"), 0);
  const size_t group = shownGroup(r, "analysis");
  ASSERT_NE(group, 0u);
  // "vastaus" has two of both "a" and "s"; "café" gives "a" the lead.
  const std::string paper = test::printOutUtf8("Väinö", "a", group);
  // The job may still be on its way, but in one piece once it is all there;
  // anything more would show up as a difference.
  EXPECT_EQ(captureOfAtLeast(paper.size()), paper);
  EXPECT_EQ(utf8FromCp850(readFile(rendered.file("paper.txt"))), paper);

  const std::pair<const char*, const char*> steps[] = {
      {"chooser", "Down Return"},
      {"third", "Right Right"},
      {"page", "Return"},
      {"page2", "Down"},
      {"question1", "Escape Escape Down Return"},
      {"question2", "Right"},
  };
  for (const auto& [shot, keys] : steps) {
    xdotool(std::string("key --delay 50 ") + keys);
    const std::string_view name(shot);
    const auto& arrows = name.substr(0, 8) == "question" ? kQuestionArrows : kChooserArrows;
    EXPECT_EQ(waitForScreen(g, w, r, shot, arrows), 0) << shot;
  }
  // Between questions both arrows are open, and they blink by the clock.
  EXPECT_EQ(colorsSeen(g, w, 620, 103, {3, 11}), (std::set<int>{3, 11}));
  EXPECT_EQ(colorsSeen(g, w, 1, 103, {3, 11}), (std::set<int>{3, 11}));

  xdotool("key --delay 50 Escape Down Return");
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.errors(), "");
  // Reading the answers back changed nothing.
  EXPECT_EQ(readFile(dir.file("vastot.dat")), readFile(rendered.file("vastot.dat")));
}

}  // namespace
}  // namespace vm::test
