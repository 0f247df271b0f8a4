/*
 * Paints palette indices in layers, stars first, then the band, then the letter, so that later
 * layers cover earlier ones, and turns them into colours only at the end. The letter's ink box
 * sets the scale, and the scaled letter sets the band's height. The stars come from a fixed seed,
 * so the same size gives the same picture again.
 */
#include "platform/icon.h"

#include <algorithm>

#include "platform/font.h"
#include "platform/framebuffer.h"

namespace vm {

namespace {

constexpr int kBlue = 1, kStar = 9, kFrame = 11, kTitle = 14;
constexpr unsigned char kLetter = 'V';

// The rows and columns of a glyph that hold ink.
struct Ink {
  // Starts inside out, so the first inked pixel sets all four bounds; a glyph without ink would
  // keep bottom at -1.
  int top = 16, bottom = -1, left = 8, right = -1;
};

Ink inkOf(unsigned char c) {
  Ink ink;
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 8; ++col)
      if (kFontGlyphs[c][row] & (0x80 >> col)) {
        ink.top = std::min(ink.top, row);
        ink.bottom = std::max(ink.bottom, row);
        ink.left = std::min(ink.left, col);
        ink.right = std::max(ink.right, col);
      }
  return ink;
}

}  // namespace

std::vector<uint32_t> drawIcon(int size) {
  std::vector<uint8_t> colour(static_cast<size_t>(size) * size, kBlue);
  auto set = [&](int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < size && y < size) colour[static_cast<size_t>(y) * size + x] = c;
  };
  // Stars: a fixed scatter, about as dense as the intro's.
  uint32_t seed = 0x2545F491u + static_cast<uint32_t>(size);
  const int stars = std::max(2, size * size / 30);
  for (int i = 0; i < stars; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat in short cycles, so they are shifted out before the
    // remainder is taken.
    const int x = static_cast<int>((seed >> 8) % static_cast<uint32_t>(size));
    seed = seed * 1664525u + 1013904223u;
    const int y = static_cast<int>((seed >> 8) % static_cast<uint32_t>(size));
    set(x, y, kStar);
  }
  // The letter, enlarged by a whole number, and the band around it.
  const Ink ink = inkOf(kLetter);
  const int inkW = ink.right - ink.left + 1, inkH = ink.bottom - ink.top + 1;
  // The tighter of height and width decides: for ink of 10 rows by 8 columns, size 48 gives min(33
  // / 10, 36 / 8) = 3.
  const int scale = std::max(1, std::min(size * 7 / 10 / inkH, size * 3 / 4 / inkW));
  const int line = std::max(1, size / 48);
  // The cap leaves at least one row of sky above and below the band.
  const int bandH = std::min(size - 2, inkH * scale + 2 * std::max(1, size / 12) + 2 * line);
  const int bandTop = (size - bandH) / 2;
  for (int y = bandTop; y < bandTop + bandH; ++y)
    for (int x = 0; x < size; ++x) {
      const bool edge = y < bandTop + line || y >= bandTop + bandH - line;
      set(x, y, edge ? kFrame : 0);
    }
  const int left = (size - inkW * scale) / 2, top = (size - inkH * scale) / 2;
  for (int row = 0; row < inkH; ++row)
    for (int col = 0; col < inkW; ++col)
      if (kFontGlyphs[kLetter][ink.top + row] & (0x80 >> (ink.left + col)))
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            set(left + col * scale + dx, top + row * scale + dy, kTitle);

  std::vector<uint32_t> argb(colour.size());
  std::transform(colour.begin(), colour.end(), argb.begin(),
                 [](uint8_t c) { return 0xFF000000u | kPalette[c]; });
  return argb;
}

}  // namespace vm
