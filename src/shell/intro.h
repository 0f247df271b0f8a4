#pragma once
#include "game/program.h"

namespace vm {

// The presentation lines, the wipe, the title picture and the welcome text.
void runIntro(Program& program);

}  // namespace vm
