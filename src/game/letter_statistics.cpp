#include "game/letter_statistics.h"

namespace vm {

namespace {

// The counter of a code page 850 byte, 1..29, or 0 for a byte that no counter
// takes (digits, blanks, signs, and letters such as é or ü). Only a..z are
// folded to upper case; å, ä and ö are matched in both forms instead.
size_t letterIndex(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
  if (byte >= 'A' && byte <= 'Z') return byte - 0x40;
  if (byte == 0x8F || byte == 0x86) return 27;  // Å å
  if (byte == 0x8E || byte == 0x84) return 28;  // Ä ä
  if (byte == 0x99 || byte == 0x94) return 29;  // Ö ö
  return 0;
}

}  // namespace

void countLetters(SurveyState& s, std::string_view answer) {
  for (const char c : answer) {
    s.totalCharacters = s.totalCharacters + 1;
    const size_t index = letterIndex(static_cast<unsigned char>(c));
    if (index != 0) s.letterCount[index] = s.letterCount[index] + 1;
  }
}

void resetLetterCounts(SurveyState& s) {
  for (size_t n = 1; n <= kLetterCount; ++n) s.letterCount[n] = 0;
  s.totalCharacters = 0;
}

}  // namespace vm
