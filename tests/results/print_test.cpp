/*
 * Checks the printed analysis on two levels: the text composed straight from a SurveyState, and
 * whole scripted games that answer a survey and then press a key at the print prompt. The scripted
 * tests judge a run by its screen shots, read by row and column, and by the files it leaves in a
 * temporary folder. Because the reading is picked during the run, the expected bytes are built
 * from the group seen on screen.
 */
#include "results/print_out.h"

#include <gtest/gtest.h>

#include <string>

#include "results/analysis.h"
#include "support/replay_harness.h"
#include "support/survey_script.h"

namespace vm {
namespace {

using test::Answers;
using test::cells;
using test::kIntroKeys;
using test::runScript;
using test::TempDir;

TEST(ComposePrintOut, TwelveLinesWithNameLetterAndReading) {
  SurveyState s;
  s.AnswerTable[1] = "Åke Öörö"_cp;
  // Only the first answer, the name, belongs on paper; the comparison is of the whole text, so
  // this one slipping in would fail it.
  s.AnswerTable[2] = "not printed"_cp;
  s.mostUsedLetter = "ä"_cp;
  // The expected text is built without this total, so a print-out that showed it would fail.
  s.answerTotalLength = 1234;
  s.analysisLines[1] = "Ensimmäinen rivi jatkuu "_cp;
  s.analysisLines[2] = "toisella."_cp;
  s.analysisLines[3] = "Kolmas."_cp;
  s.analysisLines[4] = "Neljäs ja viimeinen."_cp;
  EXPECT_EQ(composePrintOut(s),
            *cp850FromUtf8(test::printOutUtf8(
                "Åke Öörö", "ä",
                {"Ensimmäinen rivi jatkuu ", "toisella.", "Kolmas.", "Neljäs ja viimeinen."})));
}

// A name of 8 characters and answers without a single letter, so the letter
// line ends "kirjainta .".
const Answers kNoLetters = test::makeAnswers("12345678", [](int n) { return std::to_string(n); });

// The print-out of a kNoLetters survey that showed reading `group`, in code
// page 850.
std::string expectedPrintOut(size_t group) {
  return *cp850FromUtf8(test::printOutUtf8("12345678", "", group));
}

// Columns count from 1, so the heading fills columns 5 to 12 of row 7.
bool isMainMenu(const test::ReplayResult& r, const std::string& shot) {
  return cells(r.row(shot, 7), 5, 8) == "Valitse:";
}

// With the printer a file in the test's own folder, a missing file shows that nothing was printed.
replay::Options toPrinterFile(const TempDir& dir) {
  replay::Options o = test::withSeed(3);
  o.printerFile = dir.file("printer.out");
  return o;
}

TEST(PrintAnalysis, TOrLowerCaseTPrintsTheTwelveLinesAndTheMenuFollows) {
  for (const std::string key : {"T", "t"}) {
    SCOPED_TRACE(key);
    TempDir dir;
    const auto r = runScript(
        dir, kIntroKeys + test::surveyKeys(kNoLetters) + "{shot analysis}" + key + "{shot after}",
        toPrinterFile(dir));
    ASSERT_EQ(r.status, 3);
    // Taken from the shot made before the key, so the paper must carry the same reading the player
    // saw.
    const size_t group = test::shownGroup(r, "analysis");
    ASSERT_NE(group, 0u);
    const std::string printed = test::readFile(dir.file("printer.out"));
    EXPECT_EQ(printed, expectedPrintOut(group));
    // Checks the second line without the helper's layout: 11 characters of label, 8 of name and 2
    // of line end make 21.
    EXPECT_EQ(printed.substr(printed.find("\r\n") + 2, 21), "  Pelaaja: 12345678\r\n");
    EXPECT_TRUE(isMainMenu(r, "after"));
    for (int row = 5; row <= 17; ++row)
      EXPECT_EQ(r.row("after", row).find("Tulostaminen"), std::string::npos) << row;
  }
}

TEST(PrintAnalysis, AnyOtherKeyReturnsToTheMenuWithoutPrinting) {
  for (const std::string key : {"{Esc}", "{Enter}", "{Down}", "{F1}", "x", "{ext 14}"}) {
    SCOPED_TRACE(key);
    TempDir dir;
    const auto r = runScript(dir, kIntroKeys + test::surveyKeys(kNoLetters) + key + "{shot after}",
                             toPrinterFile(dir));
    ASSERT_EQ(r.status, 3);
    // Even an empty file would fail here.
    EXPECT_FALSE(test::fileExists(dir.file("printer.out")));
    EXPECT_TRUE(isMainMenu(r, "after"));
  }
}

// A "T" typed while the completion texts wait is thrown away: the analysis
// still waits for its own key.
TEST(PrintAnalysis, TTypedBeforeThePromptDoesNotPrint) {
  TempDir dir;
  const auto r = runScript(
      dir, kIntroKeys + test::surveyKeys(kNoLetters) + "{now}T{shot prompt}{Esc}{shot after}",
      toPrinterFile(dir));
  ASSERT_EQ(r.status, 3);
  // Had the early T been taken, the prompt would be gone by this shot; {Esc} then leaves without
  // printing.
  EXPECT_EQ(cells(r.row("prompt", 17), 5, 40), "Paina T, jos haluat tulostaa analyysisi.");
  EXPECT_FALSE(test::fileExists(dir.file("printer.out")));
  EXPECT_TRUE(isMainMenu(r, "after"));
}

TEST(PrintAnalysis, FailureIsToldThenTheMenuAndALaterSurveySaves) {
  TempDir dir;
  const Answers second = test::makeAnswers("Toinen", [](int) { return "ok"; });
  // The runner's default printer cannot be opened.
  const auto r = runScript(dir,
                           kIntroKeys + test::surveyKeys(kNoLetters) + "T{shot failed}{Down}" +
                               "{shot menu}" + test::surveyKeys(second) + "{Esc}{shot saved}",
                           test::withSeed(5));
  ASSERT_EQ(r.status, 3);
  const std::string message = "Tulostaminen ei onnistunut!";
  for (int row = 5; row <= 17; ++row) {
    SCOPED_TRACE(row);
    const std::string blank(80, ' ');
    if (row == 7) {
      // 9 blanks, 27 characters of message and 44 blanks fill the 80 columns; the surplus padding
      // is cut off.
      EXPECT_EQ(r.row("failed", row), cells(std::string(9, ' ') + message + blank, 1, 80));
      std::string colours;  // colour 11 for each letter; a blank has none
      for (char c : message) colours += c == ' ' ? '.' : 'b';
      EXPECT_EQ(r.colors("failed", row), std::string(9, '.') + colours + std::string(44, '.'));
    } else {
      EXPECT_EQ(r.row("failed", row), blank);
    }
  }
  // The key after the message only dismisses it: the menu still has item 1.
  EXPECT_TRUE(isMainMenu(r, "menu"));
  // Index 9 is column 10. Had {Down} reached the menu as well, the highlight would have left row
  // 9.
  EXPECT_EQ(r.colors("menu", 9)[9], 'b');
  EXPECT_EQ(r.colors("menu", 10)[9], '3');
  EXPECT_TRUE(isMainMenu(r, "saved"));
  // Both records are there in order, so the failed printing cost neither the survey before it nor
  // the one after.
  EXPECT_EQ(test::readFile(dir.file("vastot.dat")), test::recordBytes({kNoLetters, second}));
  EXPECT_FALSE(test::fileExists(dir.file("vastot.tmp")));
}

}  // namespace
}  // namespace vm
