#pragma once
#include "game/program.h"

namespace vm {

// Start-up, the intro and the main menu, until the program ends. Returns the
// exit status, 0.
int runProgram(Program& program);

}  // namespace vm
