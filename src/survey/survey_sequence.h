#pragma once
#include "game/program.h"

namespace vm {

// How a run of questions ended: every answer given up to the 100th, or a
// question abandoned, which leaves the survey suspended at it.
enum class SurveyOutcome { kAnswered, kAbandoned };

// Menu item 1: a new survey, or the continue prompt of a suspended one.
SurveyOutcome startSurvey(Program& program);

// Asks the questions from `first` to 100 in order into the AnswerTable;
// returns at once when a question is abandoned. Completing an answered survey
// is the caller's next step.
SurveyOutcome runSurvey(Program& program, Real first);

}  // namespace vm
