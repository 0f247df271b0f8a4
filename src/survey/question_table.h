#pragma once
#include <array>
#include <string_view>

#include "game/language.h"
#include "game/survey_state.h"

namespace vm {

// The 100 question texts in code page 850, question 1 first.
extern const std::array<std::string_view, kQuestionCount> kQuestionTexts;
// The same 100 questions for English readers.
extern const std::array<std::string_view, kQuestionCount> kQuestionTextsEn;

// The questions of `language`.
const std::array<std::string_view, kQuestionCount>& questionTextsIn(Language language);

// Fills the QuestionTable of the state with the questions of `language`,
// entry 1 first.
void fillQuestionTable(SurveyState& state, Language language = Language::kFinnish);

}  // namespace vm
