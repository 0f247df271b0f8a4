#include "survey/question_table.h"

#include <gtest/gtest.h>

#include <set>

namespace vm {
namespace {

TEST(QuestionTable, KeepsEveryConstraintTheScreensAndTheAnswerFileRelyOn) {
  SurveyState s;
  fillQuestionTable(s);
  std::set<Text> distinct;
  size_t total = 0;
  int questionMarks = 0, fullStops = 0, exclamations = 0;
  for (size_t n = 1; n <= kQuestionCount; ++n) {
    const Text& q = s.QuestionTable[n];
    SCOPED_TRACE("entry " + std::to_string(n));
    distinct.insert(q);
    total += q.size();
    EXPECT_GE(q.size(), 15u);
    EXPECT_LE(q.size(), 68u);
    // 11 is the only entry that short, 62 the only one that long.
    if (n != 11) {
      EXPECT_GT(q.size(), 15u);
    }
    if (n != 62) {
      EXPECT_LT(q.size(), 68u);
    }
    for (const char c : q) {
      // Where char is signed, bytes above 0x7F are negative and would fail the control byte check
      // without this cast.
      const auto b = static_cast<unsigned char>(c);
      EXPECT_GE(b, 0x20) << "control byte";
      if (b > 0x7F) {
        // In CP850 these are ä and ö; even a capital Ä (0x8E) fails.
        EXPECT_TRUE(b == 0x84 || b == 0x94) << "byte " << int(b);
      }
    }
    // Stops the test here, because back() on an empty string is undefined.
    ASSERT_FALSE(q.empty());
    questionMarks += q.back() == '?';
    fullStops += q.back() == '.';
    exclamations += q.back() == '!';
  }
  EXPECT_EQ(distinct.size(), kQuestionCount);
  // Catches a changed length that stays within 15 to 68, though two opposite changes cancel out.
  EXPECT_EQ(total, 3850u);
  EXPECT_EQ(s.QuestionTable[11].size(), 15u);
  EXPECT_EQ(s.QuestionTable[62].size(), 68u);
  // 93 + 6 + 1 = 100, one closing mark for each question of a survey.
  EXPECT_EQ(questionMarks, 93);
  EXPECT_EQ(fullStops, 6);
  EXPECT_EQ(exclamations, 1);
}

TEST(QuestionTable, EntriesThatOtherQuestionsReferTo) {
  SurveyState s;
  fillQuestionTable(s);
  EXPECT_EQ(s.QuestionTable[1], "Anna ihan ensimmäiseksi nimesi (max 8 kirjainta)."_cp);
  EXPECT_EQ(s.QuestionTable[2], "Anna puhelinnumerosi."_cp);
  EXPECT_EQ(s.QuestionTable[97], "Mitä vastasit kysymykseen numero 4?"_cp);
  // 72 asks about the comma that 71 lacks in front of its clause.
  EXPECT_NE(s.QuestionTable[71].find("Tiedätkö mihin"_cp), Text::npos);
  EXPECT_NE(s.QuestionTable[72].find("pilkkuvirhe"_cp), Text::npos);
  EXPECT_NE(s.QuestionTable[90].find("osoite"_cp), Text::npos);
  // Nothing asks for the address that 90 refers to.
  for (size_t n = 1; n <= kQuestionCount; ++n)
    if (n != 90) {
      // The shorter stem also matches inflected forms such as "osoitteesi".
      EXPECT_EQ(s.QuestionTable[n].find("osoit"_cp), Text::npos) << n;
    }
}

// The English edition keeps the limits the screens and the file rely on and
// the part of every entry that the others or the logic single out.
TEST(QuestionTable, EnglishEntriesKeepTheirLimitsAndTheirParts) {
  SurveyState s;
  fillQuestionTable(s, Language::kEnglish);
  std::set<Text> distinct;
  for (size_t n = 1; n <= kQuestionCount; ++n) {
    const Text& q = s.QuestionTable[n];
    SCOPED_TRACE("entry " + std::to_string(n));
    EXPECT_EQ(q, kQuestionTextsEn[n - 1]);
    distinct.insert(q);
    // Row 10 from column 5, and behind its number from column 7 of row 7.
    EXPECT_GE(q.size(), 15u);
    EXPECT_LE(q.size(), 68u);
    ASSERT_FALSE(q.empty());
    EXPECT_NE(q.front(), ' ');
    EXPECT_NE(q.back(), ' ');
    for (const char c : q) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "control byte";
    EXPECT_NE(q, s.QuestionTable[n == 1 ? 2 : 1]);
    EXPECT_NE(q, kQuestionTexts[n - 1]) << "left in Finnish";
  }
  EXPECT_EQ(distinct.size(), kQuestionCount);

  const auto has = [&](size_t n, std::string_view part) {
    return s.QuestionTable[n].find(part) != Text::npos;
  };
  // 1 asks the name under the limit the editor applies to answer 1.
  EXPECT_TRUE(has(1, "name"_cp) && has(1, "max 8 letters"_cp));
  EXPECT_TRUE(has(2, "telephone number"_cp));
  // 6 and 54 weigh the player before and after the coffee.
  EXPECT_TRUE(has(6, "weigh"_cp) && has(6, "before coffee"_cp));
  EXPECT_TRUE(has(54, "weigh"_cp) && has(54, "after the coffee"_cp));
  // 64 and 65 are the elbow that 96 leaves out of the difficulty.
  EXPECT_TRUE(has(64, "elbow"_cp) && has(65, "elbow"_cp) && has(96, "elbow"_cp));
  // 33 has the player type the word that 69 names again.
  EXPECT_TRUE(has(33, "\"cucumber\""_cp) && has(69, "\"cucumber\""_cp));
  // 71 carries the missing comma (eat, Grandma) that 72 asks about.
  EXPECT_TRUE(has(71, "Let's eat Grandma."_cp) && has(71, "comma"_cp));
  EXPECT_TRUE(has(72, "missing comma"_cp) && has(72, "previous question"_cp));
  // 90 asks about the address that no other entry asks.
  EXPECT_TRUE(has(90, "address"_cp));
  for (size_t n = 1; n <= kQuestionCount; ++n)
    if (n != 90) {
      EXPECT_FALSE(has(n, "address"_cp)) << n;
    }
  // 94 ends the real questions, the one exclamation; 95 to 100 ask about the
  // survey: help, difficulty, question 4 again, a new question, confidence,
  // the time it took.
  EXPECT_TRUE(has(94, "end of the real questions"_cp));
  EXPECT_EQ(s.QuestionTable[94].back(), '!');
  EXPECT_TRUE(has(95, "help"_cp));
  EXPECT_TRUE(has(96, "too hard"_cp));
  EXPECT_EQ(s.QuestionTable[97], "What did you answer to question number 4?"_cp);
  EXPECT_TRUE(has(98, "question would you add"_cp));
  EXPECT_TRUE(has(99, "sure"_cp));
  EXPECT_TRUE(has(100, "How long"_cp));
  for (size_t n = 1; n <= kQuestionCount; ++n)
    if (n != 94) {
      EXPECT_NE(s.QuestionTable[n].back(), '!') << n;
    }
}

// Filling again in the other language replaces every entry.
TEST(QuestionTable, FillsInTheLanguageAsked) {
  SurveyState s;
  fillQuestionTable(s, Language::kEnglish);
  fillQuestionTable(s, Language::kFinnish);
  for (size_t n = 1; n <= kQuestionCount; ++n) EXPECT_EQ(s.QuestionTable[n], kQuestionTexts[n - 1]);
  EXPECT_EQ(&questionTextsIn(Language::kEnglish), &kQuestionTextsEn);
}

}  // namespace
}  // namespace vm
