#include "results/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "support/replay_harness.h"
#include "support/survey_script.h"

namespace vm {
namespace {

using test::Answers;
using test::cells;
using test::kIntroKeys;
using test::makeAnswers;
using test::runScript;
using test::TempDir;

// Both languages' readings keep the limits of the screen and the paper.
TEST(AnalysisTable, TwentyReadingsOfFourLinesThatFitTheScreenAndThePaper) {
  EXPECT_EQ(AnalysisTable[1][1], "Olet ilmeisesti melko viisas. Katseesi yltää kauas,"_cp);
  EXPECT_EQ(AnalysisTable[2][1], "Sinulla on paljon elämänkokemusta."_cp);
  EXPECT_EQ(&analysisTableIn(Language::kFinnish), &AnalysisTable);
  EXPECT_EQ(&analysisTableIn(Language::kEnglish), &AnalysisTableEn);
  for (const Language language : {Language::kFinnish, Language::kEnglish}) {
    const auto& table = analysisTableIn(language);
    SCOPED_TRACE(std::string(codeOfLanguage(language)));
    int endInBlank = 0;
    std::set<std::string_view> distinct;
    for (size_t g = 1; g <= kAnalysisGroupCount; ++g) {
      for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i) {
        const std::string_view line = table[g][i];
        distinct.insert(line);
        EXPECT_GE(line.size(), 20u) << g << "/" << i;
        EXPECT_LE(line.size(), 63u) << g << "/" << i;
        EXPECT_NE(line.front(), ' ') << g << "/" << i;
        EXPECT_EQ(line.find("  "), std::string_view::npos) << g << "/" << i;
        for (unsigned char c : line) EXPECT_GE(c, 0x20) << g << "/" << i;
        if (line.back() == ' ') ++endInBlank;
      }
      // A paragraph: it ends with a full stop, and its last line is no fragment.
      EXPECT_EQ(table[g][4].back(), '.') << g;
    }
    EXPECT_EQ(endInBlank, 3);
    EXPECT_EQ(distinct.size(), kAnalysisGroupCount * kAnalysisLinesPerGroup);
  }
  // The English readings are no copy of the Finnish ones.
  for (size_t g = 1; g <= kAnalysisGroupCount; ++g)
    EXPECT_NE(AnalysisTableEn[g][1], AnalysisTable[g][1]) << g;
}

TEST(AnalysisGroupFor, EveryDrawGivesAGroupFromOneToTwenty) {
  const std::pair<Real, Real> cases[] = {
      {0.0f, 1},   {0.049f, 1},
      {0.05f, 2},  {0.5f, 11},
      {0.95f, 20}, {std::nextafter(1.0f, 0.0f), 20},  // the largest draw still stays in the table
  };
  for (auto [r, group] : cases) EXPECT_EQ(analysisGroupFor(r), group) << r;
}

std::string digitsOnly(int n) {
  return std::to_string(n);
}

// Three surveys in one run: the letter line of each, the total, the reading,
// and the records they leave in the answer file.
TEST(AnalysisScreen, LetterAndTotalOfEachSurveyOfOneRun) {
  TempDir dir;
  const Answers noLetters = makeAnswers("12345678", digitsOnly);
  // a and e both 12 times, in both cases: the later letter wins.
  const Answers tie = makeAnswers("AaaEee", [](int n) {
    return n == 2 ? std::string("aAAeEEeee") : n == 3 ? std::string("a, a? a!") : "1";
  });
  int tieTotal = 6 + 9 + 8 + 97;
  int digitsTotal = 8;
  for (int n = 2; n <= 100; ++n) digitsTotal += static_cast<int>(std::to_string(n).size());

  const auto r = runScript(dir,
                           kIntroKeys + test::surveyKeys(noLetters) + "{shot first}{Esc}" +
                               test::surveyKeys(tie) + "{shot tie}{Enter}" +
                               test::surveyKeys(noLetters) + "{shot again}{Left}{shot menu}",
                           test::withSeed(7));
  ASSERT_EQ(r.status, 3);

  EXPECT_EQ(cells(r.row("first", 6), 10, 16), "Testin tulokset:");
  EXPECT_EQ(r.row("first", 8),
            cells("    Käytit vastauksissasi eniten kirjainta ." + std::string(80, ' '), 1, 80));
  EXPECT_EQ(cells(r.row("first", 9), 5, 42),
            "Vastauksiesi yhteispituus oli " + std::to_string(digitsTotal) + " merkkiä.");
  EXPECT_EQ(cells(r.row("first", 10), 5, 66),
            "Näiden tulosten pohjalta tietokone valmisteli seuraavan analyysin:");
  EXPECT_EQ(cells(r.row("first", 17), 5, 40), "Paina T, jos haluat tulostaa analyysisi.");
  for (int row : {6, 8, 9, 10, 17})
    EXPECT_EQ(r.colors("first", row).find_first_not_of("b."), std::string::npos) << row;
  for (int row = 12; row <= 15; ++row)
    EXPECT_EQ(r.colors("first", row).find_first_not_of("e."), std::string::npos) << row;
  for (int row : {7, 11, 16}) EXPECT_EQ(r.row("first", row), std::string(80, ' ')) << row;
  EXPECT_NE(test::shownGroup(r, "first"), 0u);

  EXPECT_EQ(cells(r.row("tie", 8), 5, 41), "Käytit vastauksissasi eniten kirjainta e.");
  EXPECT_EQ(cells(r.row("tie", 9), 5, 42),
            "Vastauksiesi yhteispituus oli " + std::to_string(tieTotal) + " merkkiä.");
  EXPECT_NE(test::shownGroup(r, "tie"), 0u);
  // No letter this time: the previous survey's letter stays.
  EXPECT_EQ(cells(r.row("again", 8), 5, 41), "Käytit vastauksissasi eniten kirjainta e.");
  EXPECT_EQ(cells(r.row("menu", 7), 5, 8), "Valitse:");

  EXPECT_EQ(test::readFile(dir.file("vastot.dat")), test::recordBytes({noLetters, tie, noLetters}));
  EXPECT_FALSE(test::fileExists(dir.file("vastot.tmp")));
}

TEST(AnalysisScreen, AnswersAtTheirLengthLimits) {
  TempDir dir;
  const Answers longest = makeAnswers(
      "ÅåÅåÅåÅå", [](int n) { return std::string(n % 2 ? "ö" : "ä") + std::string(67, 'z'); });
  const auto r = runScript(dir, kIntroKeys + test::surveyKeys(longest) + "{shot done}");
  ASSERT_EQ(r.status, 3);
  // z 99 × 67 times beats every other letter.
  EXPECT_EQ(cells(r.row("done", 8), 5, 41), "Käytit vastauksissasi eniten kirjainta z.");
  EXPECT_EQ(cells(r.row("done", 9), 5, 43), "Vastauksiesi yhteispituus oli 6740 merkkiä.");
}

// The reading is drawn at random: different seeds show different ones.
TEST(AnalysisScreen, TheReadingIsDrawnAtRandom) {
  const Answers answers = makeAnswers("Ville", [](int) { return "x"; });
  std::set<size_t> groups;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    TempDir dir;
    const auto r = runScript(dir, kIntroKeys + test::surveyKeys(answers) + "{shot done}",
                             test::withSeed(seed));
    ASSERT_EQ(r.status, 3);
    const size_t g = test::shownGroup(r, "done");
    EXPECT_NE(g, 0u);
    groups.insert(g);
  }
  EXPECT_GE(groups.size(), 2u);
}

}  // namespace
}  // namespace vm
