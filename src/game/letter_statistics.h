#pragma once
#include <string_view>

#include "game/survey_state.h"

namespace vm {

// Adds an accepted answer to the LetterCounts: every byte to totalCharacters,
// and each of the 29 letters A..Z, Å, Ä, Ö (either case) to its own counter.
void countLetters(SurveyState& state, std::string_view answer);

// Empties the 29 counters and totalCharacters.
void resetLetterCounts(SurveyState& state);

}  // namespace vm
