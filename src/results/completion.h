#pragma once
#include "game/program.h"

namespace vm {

// After the 100th answer: the completion texts, the most-used letter, the
// resets, the save, and then the analysis screen.
void completeSurvey(Program& program);

// Sets mostUsedLetter to the letter with the largest counter; among equal
// counters the one latest in the order a..z, å, ä, ö wins. When every counter
// is 0 the letter of the previous completed survey (or the empty text) stays.
void findMostUsedLetter(SurveyState& state);

}  // namespace vm
