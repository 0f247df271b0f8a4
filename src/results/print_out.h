#pragma once
#include "game/program.h"

namespace vm {

// The 12 lines of the print-out, each ending in CR LF: the player's name, the
// most-used letter and the four lines of the reading.
// In the texts of `language`.
Text composePrintOut(const SurveyState& state, Language language = Language::kFinnish);

// Sends the print-out to the printer; any failure of the printer is told on
// screen and waits for a key. Returns to the main menu either way.
void printAnalysis(Program& program);

}  // namespace vm
