#pragma once
#include "game/program.h"

namespace vm {

// Menu item 1: a new survey, or the continue prompt of a suspended one.
// Returns to the menu when a question is abandoned or after completion.
void startSurvey(Program& program);

// Asks the questions from `first` to 100 in order into the AnswerTable and
// then completes the survey; returns at once when a question is abandoned,
// leaving the survey suspended at it.
void runSurvey(Program& program, Real first);

}  // namespace vm
