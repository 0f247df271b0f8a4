#pragma once
#include <array>
#include <cstdint>

namespace vm {

// The 256 glyphs of the code page 850 8 x 16 font, one byte per pixel row,
// most significant bit leftmost. Embedded at build time from the console font.
extern const std::array<std::array<uint8_t, 16>, 256> kFontGlyphs;

}  // namespace vm
