#include "survey/answer_entry.h"

#include <gtest/gtest.h>

#include "game/letter_statistics.h"
#include "platform/cp850.h"
#include "support/band.h"
#include "support/replay_harness.h"
#include "survey/question_table.h"
#include "survey/survey_driver.h"

namespace vm {
namespace {

using test::expectBand;
using test::kIntroKeys;
using test::questionScreen;
using test::runScript;
using test::TempDir;

// ---------------------------------------------------------------------------
// The editing rules on their own.

TEST(EditingRules, DecisionTable) {
  struct Case {
    Text answer;
    Text key;
    Real limit;
    Text expected;
    bool accepted;
  };
  const Text full8(8, 'n');
  const Text full68(68, 'x');
  const Text almost68(67, 'x');
  const Case cases[] = {
      {"", kKeyEnter, 68, "", false},  // Enter on an empty answer does nothing
      {"a", kKeyEnter, 68, "a", true},
      {" ", kKeyEnter, 68, " ", true},  // blanks only are an answer
      {"", kKeyBackspace, 68, "", false},
      {"ab", kKeyBackspace, 68, "a", false},
      {full8, kKeyBackspace, 8, full8.substr(0, 7), false},
      {"a", " ", 68, "a ", false},
      {"a", "!", 68, "a!", false},        // 0x21, the first byte taken
      {"a", "\x7f", 68, "a\x7f", false},  // taken although a control code elsewhere
      {"a", "\x80", 68, "a\x80", false},
      {"a", "\xa5", 68, "a\xa5", false},  // the last byte taken
      {"a", "\xa6", 68, "a", false},      // the first byte dropped
      {"a", "\xff", 68, "a", false},
      {"a", "\t", 68, "a", false},
      {"a", "\x1f", 68, "a", false},
      {"a", kKeyEsc, 68, "a", false},
      {"a", kKeyUp, 68, "a", false},
      {"a", kKeyLeft, 68, "a", false},
      {"a", std::string("\0;", 2), 68, "a", false},     // F1
      {"a", std::string("\0\x86", 2), 68, "a", false},  // F12
      {"a", std::string("\0S", 2), 68, "a", false},     // Del
      {"a", std::string(1, '\0'), 68, "a", false},
      {"", "", 68, "", false},
      {full8, "x", 8, full8, false},  // the name stops at 8 bytes
      {full8, " ", 8, full8, false},
      {full8.substr(0, 7), "x", 8, full8.substr(0, 7) + "x", false},
      {full8, "x", 68, full8 + "x", false},
      {almost68, "y", 68, almost68 + "y", false},
      {full68, "y", 68, full68, false},
      {full68, " ", 68, full68, false},
      {full68, kKeyEnter, 68, full68, true},
  };
  for (const auto& c : cases) {
    const EditResult r = applyEditingRules(c.answer, c.key, c.limit);
    std::string keyBytes;
    for (const char ch : c.key) keyBytes += std::to_string(static_cast<unsigned char>(ch)) + " ";
    EXPECT_EQ(r.answer, c.expected) << "answer '" << c.answer << "' key " << keyBytes;
    EXPECT_EQ(r.accepted, c.accepted) << "answer '" << c.answer << "' key " << keyBytes;
  }
}

// ---------------------------------------------------------------------------
// The step in-process: what it leaves in the state record.

TEST(AskQuestion, OutcomeAndAnswerForKeySequences) {
  struct Case {
    std::string keys;
    QuestionOutcome outcome;
    Text answer;  // when answered
  };
  const Case cases[] = {
      {"ab{Enter}", QuestionOutcome::answered, "ab"},
      {"{Enter}{Bksp}  {Enter}", QuestionOutcome::answered, "  "},
      {"a{Bksp}b{Enter}", QuestionOutcome::answered, "b"},
      // The key that dismisses the dialog is applied to the answer.
      {"ab{Esc}c{Enter}", QuestionOutcome::answered, "abc"},
      {"ab{Esc}{Bksp}{Enter}", QuestionOutcome::answered, "a"},
      {"ab{Esc}{Enter}", QuestionOutcome::answered, "ab"},
      {"ab{Esc}{Up}{Enter}", QuestionOutcome::answered, "ab"},
      {"{Esc}{Enter}x{Enter}", QuestionOutcome::answered, "x"},
      {"a{Esc}b{Esc}c{Esc}{Bksp}{Enter}", QuestionOutcome::answered, "ab"},
      {"ab{Esc}{Esc}", QuestionOutcome::abandoned, ""},
      {"{Esc}{Esc}", QuestionOutcome::abandoned, ""},
      {"a{Esc}x{Esc}{Esc}", QuestionOutcome::abandoned, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    test::SurveyDriver d;
    auto& s = d.state();
    s.questionNumber = 4;
    s.currentQuestion = s.QuestionTable[5];
    countLetters(s, "Aino"_cp);  // what earlier answers counted stays
    s.AnswerTable[5] = "earlier";
    d.type(c.keys);
    QuestionOutcome outcome{};
    ASSERT_TRUE(d.run([&](Program& p) { outcome = askQuestion(p); }));
    EXPECT_EQ(d.keysLeft(), 0u);  // the step ends on the last key, not before
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(s.questionNumber, 5);
    EXPECT_EQ(s.AnswerTable[5], "earlier");  // the caller stores, not the step
    if (c.outcome == QuestionOutcome::answered) {
      EXPECT_EQ(s.typedAnswer, c.answer);
      EXPECT_EQ(s.totalCharacters, 4 + static_cast<Real>(c.answer.size()));
    } else {
      EXPECT_EQ(s.totalCharacters, 4);  // the text typed before Esc, Esc is lost
      EXPECT_EQ(s.letterCount[1], 1);
    }
  }
}

TEST(AskQuestion, NumberAndLimitComeFromQuestionNumberAndResumeFlag) {
  struct Case {
    Real numberBefore;
    Real resumeFlag;
    size_t textOf;  // which entry is in currentQuestion
    Real numberShown;
    size_t kept;  // bytes kept of ten typed
  };
  const Case cases[] = {
      {0, 0, 1, 1, 8},   // a new survey: question 1 takes a name of 8 bytes
      {1, 1, 1, 1, 8},   // question 1 again after continuing
      {1, 0, 2, 2, 10},  // every later question takes 68
      {0, 0, 50, 1, 8},  // the number decides, not the text
      {1, 0, 1, 2, 10}, {37, 1, 37, 37, 10}, {99, 0, 100, 100, 10}, {100, 1, 100, 100, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("number " + std::to_string(int(c.numberBefore)) + " resume " +
                 std::to_string(int(c.resumeFlag)));
    test::SurveyDriver d;
    auto& s = d.state();
    s.questionNumber = c.numberBefore;
    s.resumeFlag = c.resumeFlag;
    s.currentQuestion = s.QuestionTable[c.textOf];
    d.type("abcdefghij{Enter}");
    ASSERT_TRUE(d.run([](Program& p) { askQuestion(p); }));
    EXPECT_EQ(s.questionNumber, c.numberShown);
    EXPECT_EQ(s.resumeFlag, 0);
    EXPECT_EQ(s.maxAnswerLength, c.numberShown == 1 ? 8 : 68);
    EXPECT_EQ(s.typedAnswer, Text("abcdefghij").substr(0, c.kept));
  }
}

TEST(AskQuestion, TheLineBeingTypedIsTheScreensAfterEveryKey) {
  // Each step's keys and the line the screen then says it types: a key that
  // the editor refuses leaves the line as it was, as the answer is; the
  // name's eighth byte is its last.
  const struct {
    const char* keys;
    Text line;
  } steps[] = {
      {"ab", "ab"}, {"{Bksp}", "a"}, {"{F1}", "a"}, {"cdefgh", "acdefgh"}, {"ij", "acdefghi"},
  };
  test::SurveyDriver d;
  auto& s = d.state();
  s.currentQuestion = s.QuestionTable[1];
  for (const auto& step : steps) d.type(step.keys);
  d.type("{Enter}");
  std::vector<Text> lines;
  const auto& in = d.program().screen.framebuffer().input;
  d.onWait = [&] { lines.push_back(in.typing ? in.line : "(none)"); };
  ASSERT_TRUE(d.run([](Program& p) { askQuestion(p); }));
  // One look before the first key, then one after each key: the line after
  // each step's last key is compared, and the screen typed a line from the
  // first look on.
  ASSERT_GE(lines.size(), std::size(steps) + 1);
  EXPECT_EQ(lines[0], "");
  size_t at = 0;
  for (const auto& step : steps) {
    at += replay::parseScript(step.keys).events.size();
    EXPECT_EQ(lines[at], step.line) << step.keys;
  }
  EXPECT_EQ(lines.size(), at + 1);
}

// ---------------------------------------------------------------------------
// The screens, read back from shots.

std::string utf8Question(size_t n) {
  SurveyState s;
  fillQuestionTable(s);
  return utf8FromCp850(s.QuestionTable[n]);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(AnswerEntryScreen, AbortDialogAndTheKeyThatDismissesIt) {
  TempDir dir;
  const auto r = runScript(dir, kIntroKeys +
                                    "{Enter}{shot fresh}ab{shot typed}"
                                    "{Esc}{shot dialog}c{shot letter}"
                                    "{Esc}{Bksp}{shot backspace}"
                                    "{Esc}{Enter}{shot accepted}"
                                    "{Esc}{Enter}{shot emptyEnter}"
                                    "{Esc}{Esc}{shot menu}");
  ASSERT_EQ(r.status, 3);
  const std::string q1 = utf8Question(1);
  expectBand(r, "fresh", questionScreen(1, q1, ""));
  expectBand(r, "typed", questionScreen(1, q1, "ab"));
  expectBand(r, "dialog", test::kAbortDialog);
  expectBand(r, "letter", questionScreen(1, q1, "abc"));
  expectBand(r, "backspace", questionScreen(1, q1, "ab"));
  // Enter after the dialog accepts "ab": the next question follows.
  expectBand(r, "accepted", questionScreen(2, utf8Question(2), ""));
  // Enter on an empty answer after the dialog only brings the line back.
  expectBand(r, "emptyEnter", questionScreen(2, utf8Question(2), ""));
  test::expectMenu(r, "menu", 1);
}

TEST(AnswerEntryScreen, LimitsAtEightAndSixtyEightBytes) {
  TempDir dir;
  const std::string seventy = repeat("0123456789", 7);
  const auto r =
      runScript(dir, kIntroKeys + "{Enter}abcdefghij{shot full}{Bksp}{shot less}xy{shot again}" +
                         repeat("{Bksp}", 9) + "{shot empty}{Enter}{shot enterOnEmpty}" +
                         "{Space}{Space}{Enter}abcdefghij{shot second}{Enter}" +
                         test::numberedAnswers(3, 59, "v") + "{shot long}" + seventy +
                         "{shot limit}" + "{Bksp}{shot shorter}ab{shot refilled}");
  ASSERT_EQ(r.status, 3);
  const std::string q1 = utf8Question(1);
  expectBand(r, "full", questionScreen(1, q1, "abcdefgh"));
  // After a Backspace the underscore lands on the removed byte and the
  // blanks behind it erase the old one.
  expectBand(r, "less", questionScreen(1, q1, "abcdefg"));
  expectBand(r, "again", questionScreen(1, q1, "abcdefgx"));
  expectBand(r, "empty", questionScreen(1, q1, ""));
  expectBand(r, "enterOnEmpty", questionScreen(1, q1, ""));
  // Blanks only were accepted as the name; question 2 takes more than 8.
  expectBand(r, "second", questionScreen(2, utf8Question(2), "abcdefghij"));
  // Entry 62, the longest, ends in column 72 without wrapping.
  const std::string q62 = utf8Question(62);
  expectBand(r, "long", questionScreen(62, q62, ""));
  EXPECT_EQ(test::cells(r.row("long", 10), 72, 2), "? ");
  // 68 bytes fill columns 7..74, the cursor text 75..77.
  expectBand(r, "limit", questionScreen(62, q62, seventy.substr(0, 68)));
  expectBand(r, "shorter", questionScreen(62, q62, seventy.substr(0, 67)));
  expectBand(r, "refilled", questionScreen(62, q62, seventy.substr(0, 67) + "a"));
}

TEST(AnswerEntryScreen, KeysTakenAndKeysDropped) {
  struct Case {
    std::string token;
    std::string shown;  // what the answer gains on screen; empty: dropped
  };
  const Case cases[] = {
      {"{Enter}", ""},  // on the empty answer
      {"{Bksp}", ""},   // likewise
      {"{0x7F}", "⌂"}, {"{0xA5}", "Ñ"},  {"!", "!"},     {"ä", "ä"},     {"Å", "Å"},
      {"é", "é"},      {"{Space}", " "}, {"{0xA6}", ""}, {"{0xFF}", ""}, {"{0x01}", ""},
      {"{Tab}", ""},   {"{Up}", ""},     {"{Down}", ""}, {"{Left}", ""}, {"{Right}", ""},
      {"{Home}", ""},  {"{Del}", ""},    {"{F1}", ""},   {"{F10}", ""},  {"{F12}", ""},
      {"z", "z"},
  };
  std::string script = kIntroKeys + "{Enter}n{Enter}";
  for (size_t i = 0; i < std::size(cases); ++i)
    script += cases[i].token + "{shot k" + std::to_string(i) + "}";
  TempDir dir;
  const auto r = runScript(dir, script);
  ASSERT_EQ(r.status, 3);
  std::string answer;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].token);
    answer += cases[i].shown;
    expectBand(r, "k" + std::to_string(i), questionScreen(2, utf8Question(2), answer));
  }
}

}  // namespace
}  // namespace vm
