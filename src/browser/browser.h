#pragma once
#include "shell/program.h"

namespace vm {

// Menu items 2 and 3: counts the stored records and opens the view by player
// (selection 2) or by question (selection 3).
void enterBrowser(Program& program, Real selection);

}  // namespace vm
