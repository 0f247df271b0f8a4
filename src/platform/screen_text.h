#pragma once
// The screen's text as lines, for a reader that cannot see the picture.
#include <array>
#include <string>

#include "platform/framebuffer.h"

namespace vm {

// Each text row of `grid` as one line of UTF-8, top row first: every byte as
// the character it shows (control bytes as the pictures of control codes, as
// wherever text leaves the program), without the blanks at either end, so an
// empty row is an empty line.
std::array<std::string, kTextRows> screenTextLines(const TextGrid& grid);

}  // namespace vm
