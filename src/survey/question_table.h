#pragma once
#include <array>
#include <string_view>

#include "game/survey_state.h"

namespace vm {

// The 100 question texts in code page 850, question 1 first.
extern const std::array<std::string_view, kQuestionCount> kQuestionTexts;

// Fills the QuestionTable of the state, entry 1 first.
void fillQuestionTable(SurveyState& state);

}  // namespace vm
