#include "survey/survey_sequence.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/cp850.h"
#include "shell/main_menu.h"
#include "support/band.h"
#include "support/replay_harness.h"
#include "support/survey_script.h"
#include "survey/survey_driver.h"

namespace vm {
namespace {

using test::Answers;
using test::cells;
using test::expectBand;
using test::kContinuePrompt;
using test::kIntroKeys;
using test::questionScreen;
using test::runScript;
using test::TempDir;

std::string utf8Question(size_t n) {
  SurveyState s;
  fillQuestionTable(s);
  return utf8FromCp850(s.QuestionTable[n]);
}

// "a1" .. "a<k-1>" from the attempt that is abandoned at question k, and
// "b<n>" for the questions answered after it.
Answers twoAttempts(int k) {
  Answers a;
  for (int n = 1; n <= 100; ++n) a.push_back(test::numbered(n < k ? "a" : "b", n));
  return a;
}

// The answers from `from` to `to` (1-based, inclusive), each ended by Enter.
std::string keysFor(const Answers& a, int from, int to) {
  std::string keys;
  for (int n = from; n <= to; ++n) keys += a[n - 1] + "{Enter}";
  return keys;
}

size_t totalLength(const Answers& a) {
  size_t total = 0;
  for (const auto& s : a) total += s.size();
  return total;
}

// Row 9 of the analysis screen shows the length of all counted answers.
void expectTotal(const test::ReplayResult& r, const std::string& shot, size_t total) {
  const std::string text = "Vastauksiesi yhteispituus oli " + std::to_string(total) + " merkkiä. ";
  EXPECT_EQ(cells(r.row(shot, 9), 5, static_cast<int>(test::utf8Cells(text).size())), text);
}

// ---------------------------------------------------------------------------
// Continuing and restarting, read back from shots and from the answer file.

TEST(SurveySequence, ContinuingAsksTheAbandonedQuestionAgainAndKeepsTheEarlierAnswers) {
  for (const int k : {1, 37, 100}) {
    SCOPED_TRACE("abandoned at " + std::to_string(k));
    const Answers answers = twoAttempts(k);
    // What is typed at question k before Esc, Esc is lost.
    std::string script = kIntroKeys + "{Enter}" + keysFor(answers, 1, k - 1) +
                         "zzzz{Esc}{Esc}{shot menu}{Enter}{shot prompt}{Enter}{shot resumed}" +
                         answers[k - 1] + "{Enter}";
    if (k < 100) script += "{shot next}" + keysFor(answers, k + 1, 100);
    // After completion the menu's item 1 starts afresh, without the prompt.
    script += "{shot analysis}{Esc}{shot back}{Enter}{shot fresh}";
    TempDir dir;
    const auto r = runScript(dir, script);
    ASSERT_EQ(r.status, 3);
    test::expectMenu(r, "menu", 1);
    expectBand(r, "prompt", kContinuePrompt);
    // The same number again, not the one after it, with an empty answer line.
    expectBand(r, "resumed", questionScreen(k, utf8Question(k), ""));
    if (k < 100) expectBand(r, "next", questionScreen(k + 1, utf8Question(k + 1), ""));
    // The counts covered the earlier answers and the new ones, each once.
    expectTotal(r, "analysis", totalLength(answers));
    test::expectMenu(r, "back", 1);
    expectBand(r, "fresh", questionScreen(1, utf8Question(1), ""));
    EXPECT_EQ(test::readFile(dir.file("vastot.dat")), test::recordBytes({answers}));
  }
}

TEST(SurveySequence, AnyOtherKeyAtThePromptStartsAgainFromQuestionOne) {
  for (const std::string key : {"x", "{Esc}", "{Up}"}) {
    SCOPED_TRACE(key);
    Answers earlier;
    for (int n = 1; n <= 36; ++n) earlier.push_back(test::numbered("a", n));
    Answers again{"b1234567"};
    for (int n = 2; n <= 100; ++n) again.push_back(test::numbered("b", n));
    TempDir dir;
    const auto r =
        runScript(dir, kIntroKeys + "{Enter}" + keysFor(earlier, 1, 36) + "zz{Esc}{Esc}{Enter}" +
                           key + "{shot restarted}" + "b1234567890{shot name}{Enter}" +
                           keysFor(again, 2, 100) + "{shot analysis}");
    ASSERT_EQ(r.status, 3);
    const std::string q1 = utf8Question(1);
    // A fresh question 1, with the name's limit of 8 bytes.
    expectBand(r, "restarted", questionScreen(1, q1, ""));
    expectBand(r, "name", questionScreen(1, q1, "b1234567"));
    // Nothing of the first attempt is counted or saved.
    expectTotal(r, "analysis", totalLength(again));
    EXPECT_EQ(test::readFile(dir.file("vastot.dat")), test::recordBytes({again}));
  }
}

TEST(SurveySequence, BrowsingLeavesTheSuspendedSurveyAsItWas) {
  const std::string stored =
      test::recordBytes({test::makeAnswers("Aino", [](int n) { return test::numbered("v", n); })});
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with records" : "without an answer file");
    TempDir dir;
    if (withFile) test::writeFile(dir.file("vastot.dat"), stored);
    // Esc leaves the chooser, the view by question and "Ei vastauksia!" alike.
    const auto r = runScript(dir, kIntroKeys +
                                      "{Enter}a1{Enter}a2{Enter}zz{Esc}{Esc}"
                                      "2{Enter}{shot view2}{Esc}{shot menu2}"
                                      "3{Enter}{shot view3}{Esc}{shot menu3}"
                                      "1{Enter}{shot prompt}{Enter}{shot resumed}");
    ASSERT_EQ(r.status, 3);
    if (withFile) {
      EXPECT_EQ(cells(r.row("view2", 7), 10, 16), "Valitse pelaaja:");
      const std::string q1 = "  1. " + utf8Question(1);
      EXPECT_EQ(cells(r.row("view3", 7), 2, static_cast<int>(test::utf8Cells(q1).size())), q1);
      EXPECT_EQ(test::readFile(dir.file("vastot.dat")), stored);
    } else {
      EXPECT_EQ(cells(r.row("view2", 7), 10, 14), "Ei vastauksia!");
      EXPECT_EQ(cells(r.row("view3", 7), 10, 14), "Ei vastauksia!");
      EXPECT_FALSE(test::fileExists(dir.file("vastot.dat")));
    }
    test::expectMenu(r, "menu2", 2);
    test::expectMenu(r, "menu3", 3);
    expectBand(r, "prompt", kContinuePrompt);
    expectBand(r, "resumed", questionScreen(3, utf8Question(3), ""));
  }
}

// ---------------------------------------------------------------------------
// The prompt's choice, in-process: only the single byte 13 continues.

TEST(SurveySequence, OnlyEnterAtThePromptContinues) {
  struct Case {
    std::string key;
    bool continues;
  };
  const Case cases[] = {
      {"{Enter}", true},  {"{0x0D}", true},    {"x", false},      {"{Esc}", false},
      {"{Up}", false},    {"{Down}", false},   {"{Left}", false}, {"{F1}", false},
      {"{Del}", false},   {"{ext 1C}", false},  // an extended key with Enter's scan code
      {"{Space}", false}, {"{Bksp}", false},   {"{Tab}", false},  {"1", false},
      {"{0x0A}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    test::SurveyDriver d;
    auto& s = d.state();
    d.type("Ab{Enter}c{Enter}zz{Esc}{Esc}");
    ASSERT_TRUE(d.run(startSurvey));  // returns to the menu suspended at 3
    ASSERT_EQ(s.questionNumber, 3);
    ASSERT_EQ(s.totalCharacters, 3);
    d.type(c.key);
    // The run stops at the question it went on with, waiting for its answer.
    ASSERT_FALSE(d.run(startSurvey));
    EXPECT_EQ(s.questionNumber, c.continues ? 3 : 1);
    EXPECT_EQ(s.maxAnswerLength, c.continues ? 68 : 8);
    EXPECT_EQ(s.resumeFlag, 0);
    EXPECT_EQ(s.currentQuestion, s.QuestionTable[c.continues ? 3 : 1]);
    EXPECT_EQ(s.totalCharacters, c.continues ? 3 : 0);
    EXPECT_EQ(s.letterCount[1], c.continues ? 1 : 0);  // the A of "Ab"
    // Entries stay until a new answer overwrites them.
    EXPECT_EQ(s.AnswerTable[1], "Ab");
    EXPECT_EQ(s.AnswerTable[2], "c");
  }
}

// ---------------------------------------------------------------------------
// A thousand abandon/continue cycles in one run.

constexpr int kCycles = 1000;
const std::string kCycle = "{Enter}{Enter}{Esc}{Esc}";  // item 1, continue, abandon

TEST(SurveySequence, AThousandCyclesEndNormallyThroughTheRunner) {
  Answers answers{"a"};
  for (int n = 2; n <= 100; ++n) answers.push_back(test::numbered("b", n));
  std::string script = kIntroKeys + "{Enter}a{Enter}{Esc}{Esc}";
  for (int i = 0; i < kCycles; ++i) script += kCycle;
  script +=
      "{Enter}{shot prompt}{Enter}{shot resumed}" + keysFor(answers, 2, 100) + "{Esc}{Esc}{Esc}";
  TempDir dir;
  const auto r = runScript(dir, script);
  ASSERT_EQ(r.status, 0);
  expectBand(r, "prompt", kContinuePrompt);
  expectBand(r, "resumed", questionScreen(2, utf8Question(2), ""));
  EXPECT_EQ(test::readFile(dir.file("vastot.dat")), test::recordBytes({answers}));
}

// Every wait for a key must be at a depth that does not grow with the cycles:
// an abandoned step that unwound by calling the menu again would leave one
// more set of frames behind on each round.
TEST(SurveySequence, AThousandCyclesLeaveTheStackAsDeepAsTheFirst) {
  test::SurveyDriver d;
  std::vector<const void*> frames;
  d.onWait = [&] { frames.push_back(__builtin_frame_address(0)); };
  std::string keys = "{Enter}a{Enter}{Esc}{Esc}";
  for (int i = 0; i < kCycles; ++i) keys += kCycle;
  d.type(keys);
  ASSERT_FALSE(d.run(runMainMenu));
  // One wait per key, and the last one at the menu with the keys used up.
  ASSERT_EQ(frames.size(), 5u + 4u * kCycles + 1u);
  EXPECT_EQ(frames.front(), frames.back());  // both at the menu
  // The menu, the prompt, the question and the abort dialog: a few depths only.
  EXPECT_LE(std::set<const void*>(frames.begin(), frames.end()).size(), 6u);
  // And each round waits where the first one did.
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(frames[5 + j], frames[5 + 4 * (kCycles - 1) + j]) << "wait " << j;
  EXPECT_EQ(d.state().questionNumber, 2);
  EXPECT_EQ(d.state().AnswerTable[1], "a");
  EXPECT_EQ(d.state().totalCharacters, 1);
}

}  // namespace
}  // namespace vm
