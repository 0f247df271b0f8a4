/*
 * Pins down the contents of the filled question table. One test walks the entries from 1 to
 * kQuestionCount, checking each one's length and bytes while gathering totals that are compared at
 * the end; the other fixes wording that questions rely on when they refer to each other. Each test
 * fills a SurveyState of its own.
 */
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

}  // namespace
}  // namespace vm
