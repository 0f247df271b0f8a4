#pragma once
#include "shell/program.h"

namespace vm {

// After the 100th answer: the completion texts, the most-used letter, the
// save, and then the analysis screen.
void completeSurvey(Program& program);

}  // namespace vm
