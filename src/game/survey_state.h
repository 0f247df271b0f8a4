#pragma once
// The one record of program state. It lives for the whole run; every screen
// reads and writes it directly. Besides what lasts (the questions, the
// answers, the counters, the menu's choice) it keeps what a screen shows while
// it is up: the browser's name, answers and blink, the counts of the answer
// file, the analysis lines. The screens copy those in themselves, from the
// store and from their own work; values of one computation stay local to it.
#include <array>
#include <cstdint>

#include "platform/cp850.h"
#include "platform/real.h"
#include "store/answer_file.h"

namespace vm {

// A table numbered from 1, as the program counts.
template <typename T, size_t N>
struct Table {
  std::array<T, N> items{};
  T& operator[](size_t n) { return items.at(n - 1); }
  const T& operator[](size_t n) const { return items.at(n - 1); }
  static constexpr size_t size() { return N; }
};

// One question for each line of a stored record: the first asks the name.
inline constexpr size_t kQuestionCount = kLinesPerRecord;
inline constexpr size_t kLetterCount = 29;

struct SurveyState {
  Table<Text, kQuestionCount> QuestionTable;
  Real menuSelection = 0;
  Text typedAnswer;
  Real resumeFlag = 0;
  Real questionNumber = 0;
  Text currentQuestion;
  Real maxAnswerLength = 0;
  Text lastKey;
  Real totalCharacters = 0;
  Table<Real, kLetterCount> letterCount;
  Real resumeQuestion = 0;
  Table<Text, kQuestionCount> AnswerTable;
  Real analysisWaitStart = 0;
  Text mostUsedLetter;
  Real answerTotalLength = 0;
  // Whole counts of an answer file of any size: a single-precision count
  // would round 2^24 + 1 records down and drop the last one at the next save.
  uint64_t lineCount = 0;
  uint64_t recordCount = 0;
  Real analysisGroup = 0;
  Table<Text, 4> analysisLines;
  Real blinkColor = 0;
  Real playerNumber = 0;
  Real blinkTime = 0;
  Text playerName;
  Table<Text, kQuestionCount> playerAnswers;
  Real answerPage = 0;
  Real firstPlayer = 0;
  Real shownQuestion = 0;
  Text shownQuestionText;
  Text playerAnswer;
};

}  // namespace vm
