#pragma once
#include "shell/program.h"

namespace vm {

// Menu item 1: a new survey, or the continue prompt of a suspended one.
void startSurvey(Program& program);

}  // namespace vm
