#include "survey/question_table.h"

namespace vm {

// Placeholder texts until the question list is written.
const std::array<std::string_view, kQuestionCount> kQuestionTexts = [] {
  std::array<std::string_view, kQuestionCount> t{};
  t.fill("?");
  return t;
}();

void fillQuestionTable(SurveyState& s) {
  for (size_t n = 1; n <= kQuestionCount; ++n) s.QuestionTable[n] = Text(kQuestionTexts[n - 1]);
}

}  // namespace vm
