#include "game/letter_statistics.h"

#include <gtest/gtest.h>

#include <map>

namespace vm {
namespace {

// The 29 counters as a map from counter index to count, zeros left out.
std::map<size_t, Real> nonZeroCounters(const SurveyState& s) {
  std::map<size_t, Real> out;
  for (size_t n = 1; n <= kLetterCount; ++n)
    if (s.letterCount[n] != 0) out[n] = s.letterCount[n];
  return out;
}

TEST(CountLetters, CountsEachByteOnceAndEachLetterInItsCounter) {
  struct Case {
    Text answer;
    std::map<size_t, Real> letters;  // index 1..26 A..Z, 27 Å, 28 Ä, 29 Ö
  };
  const Case cases[] = {
      {Text("abc"_cp), {{1, 1}, {2, 1}, {3, 1}}},
      {Text("AaZz"_cp), {{1, 2}, {26, 2}}},  // both cases in one counter
      {Text("åÅäÄöÖ"_cp), {{27, 2}, {28, 2}, {29, 2}}},
      {Text("    "_cp), {}},   // blanks only: the total alone
      {Text("éüÜ09"_cp), {}},  // other letters of the code page and digits
      {Text("æøñÇ"_cp), {}},
      // The neighbours of the letter ranges: @ [ ` { around A..Z and a..z,
      // and the bytes next to å, Ä, Å, ö and Ö.
      {Text("@[`{"_cp), {}},
      {Text("àçìÉôòÿÜ"_cp), {}},
      {Text("Pekka Ö."_cp), {{5, 1}, {11, 2}, {16, 1}, {1, 1}, {29, 1}}},
      {Text(1, '\x7f') + Text("Ñ"_cp), {}},
  };
  for (const auto& c : cases) {
    SurveyState s;
    countLetters(s, c.answer);
    EXPECT_EQ(s.totalCharacters, static_cast<Real>(c.answer.size())) << c.answer;
    EXPECT_EQ(nonZeroCounters(s), c.letters) << c.answer;
  }
}

TEST(CountLetters, AddsUpOverAnswersAndResetEmptiesAllThirtyValues) {
  SurveyState s;
  countLetters(s, "Matti"_cp);
  countLetters(s, "Mää"_cp);
  EXPECT_EQ(s.totalCharacters, 8);
  EXPECT_EQ(nonZeroCounters(s),
            (std::map<size_t, Real>{{13, 2}, {1, 1}, {20, 2}, {9, 1}, {28, 2}}));
  resetLetterCounts(s);
  EXPECT_EQ(s.totalCharacters, 0);
  EXPECT_TRUE(nonZeroCounters(s).empty());
  // The largest survey stays exact: 8 + 99 * 68 bytes of the same letter.
  countLetters(s, Text(8, 'x'));
  for (int k = 0; k < 99; ++k) countLetters(s, Text(68, 'X'));
  EXPECT_EQ(s.totalCharacters, 6740);
  EXPECT_EQ(s.letterCount[24], 6740);
}

}  // namespace
}  // namespace vm
