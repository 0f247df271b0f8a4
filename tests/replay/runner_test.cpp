/*
 * Tests of the replay runner at two levels. runBinary starts the real program through the shell,
 * to check exit statuses and what it prints, while the screen shots are checked through the
 * harness's runScript. The time of day parser is called directly.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "replay/options.h"
#include "support/replay_harness.h"

namespace vm::test {
namespace {

struct BinaryRun {
  int status;
  std::string err;
  std::string out;
};

// Runs the replay runner binary itself, as other tools do.
BinaryRun runBinary(const TempDir& dir, const std::string& args, const std::string& script) {
  writeFile(dir.file("script.txt"), script);
  // The cd makes the script and both output files land in the test's own directory. The options
  // stand unquoted, so the shell splits them into words, and the script's name comes last.
  const std::string cmd = "cd '" + dir.path() + "' && '" VISAMESTARI_REPLAY_BIN "' " + args +
                          " script.txt 2>stderr.txt >stdout.txt";
  const int raw = std::system(cmd.c_str());
  // A shell that did not exit normally gives -1, which no case expects.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("stderr.txt")),
          readFile(dir.file("stdout.txt"))};
}

TEST(ReplayRunner, ExitStatuses) {
  struct Case {
    std::string args, script;
    int status;
    // True for the cases with status 2; the others, even those that stop with 3 or 4, must leave
    // stderr empty.
    bool oneErrorLine;
  };
  const Case cases[] = {
      {"--seed 1", "{Enter}{Enter}{Esc}{Esc}", 0, false},  // endProgram
      {"--seed 1", "{Enter}{Enter}{Down}", 3, false},      // the script ran out
      {"--seed 1", "{Enter}{Enter}{Bogus}", 2, true},      // a bad token
      {"--start 25:00:00", "{Esc}", 2, true},              // a bad option value
      {"--frobnicate", "{Esc}", 2, true},                  // an unknown option
      {"--printer a --printer-fails", "{Esc}", 2, true},
      {"--max-seconds 2", "{Enter}{Enter}{Esc}{Esc}", 4, false},  // a 3 s pause
      {"--language en", "{Enter}{Enter}{Esc}{Esc}", 0, false},
      {"--language sv", "{Esc}", 2, true},  // only fi and en
      {"--language", "{Esc}", 2, true},     // the value missing: the script taken for it
  };
  for (const Case& c : cases) {
    // A fresh directory for each case keeps files left by one run from changing the next.
    TempDir dir;
    const BinaryRun r = runBinary(dir, c.args, c.script);
    EXPECT_EQ(r.status, c.status) << c.args << " " << c.script;
    EXPECT_EQ(r.out, "");
    if (c.oneErrorLine) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      EXPECT_EQ(r.err, "") << c.args;
    }
  }
}

TEST(ReplayRunner, ErrorLineNamesLineAndToken) {
  TempDir dir;
  const BinaryRun r = runBinary(dir, "", "{Enter}\n{Enter}{Nope}");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("{Nope}"), std::string::npos) << r.err;
}

TEST(ReplayRunner, ShotsAreSixtyOneLinesOfEightyCells) {
  TempDir dir;
  const ReplayResult r = runScript(dir, kIntroKeys + "{shot menu}{Esc}{Esc}");
  ASSERT_EQ(r.status, 0);
  const auto lines = r.shot("menu");
  // 30 rows of text, an empty line, then 30 rows of colours. The size is asserted first because
  // the lines are indexed below.
  ASSERT_EQ(lines.size(), 61u);
  EXPECT_EQ(lines[30], "");
  for (int i = 0; i < 61; ++i) {
    if (i == 30) continue;
    // Nothing may follow cell 80, and the next check wants that cell to be there, so no row is cut
    // short.
    EXPECT_EQ(cells(lines[i], 1, 200), cells(lines[i], 1, 80)) << i;
    EXPECT_EQ(cells(lines[i], 80, 1).empty(), false) << i;
  }
  EXPECT_TRUE(fileExists(dir.file("shots/menu.png")));
}

TEST(ReplayRunner, ShotAfterTheEndShowsTheLastScreen) {
  TempDir dir;
  // The second Esc ends the program, hence status 0, yet the shot that follows still has to find
  // the menu.
  const ReplayResult r = runScript(dir, kIntroKeys + "{Esc}{Esc}{shot last}");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(cells(r.row("last", 12), 10, 20), "4. Poistu ohjelmasta");
  EXPECT_EQ(cells(r.colors("last", 12), 10, 1), "b");
}

TEST(ReplayRunner, TimeOfDayParsing) {
  using replay::parseTimeOfDay;
  EXPECT_DOUBLE_EQ(*parseTimeOfDay("00:00:00"), 0);
  // 23 × 3600 + 59 × 60 + 58.5 = 86398.5 seconds.
  EXPECT_DOUBLE_EQ(*parseTimeOfDay("23:59:58.50"), 86398.5);
  for (const char* bad : {"24:00:00", "12:60:00", "1:00:00", "12:00:00.5", "12-00-00", ""})
    EXPECT_FALSE(parseTimeOfDay(bad).has_value()) << bad;
}

}  // namespace
}  // namespace vm::test
