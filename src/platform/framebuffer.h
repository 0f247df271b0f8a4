#pragma once
#include <array>
#include <cstdint>

#include "platform/screen_input.h"

namespace vm {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 30;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// The standard 16-colour palette as 0xRRGGBB; it is never changed.
inline constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The palette's colours by name, as the screens use them.
namespace palette {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGray = 7;
inline constexpr int kDarkGray = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
}  // namespace palette

// What the 80 x 30 text cells show as characters: the code page 850 byte of
// each cell, row by row, and a blank where no character shows, and the
// colour each character was drawn in (a blank's says nothing). The screen
// keeps it beside the pixels, for a backend that offers the screen's text to
// someone who cannot see the picture: the colours tell it which line is
// highlighted and which mark is the editor's.
struct TextGrid {
  std::array<char, kTextColumns* kTextRows> cells = [] {
    std::array<char, kTextColumns * kTextRows> blank{};
    blank.fill(' ');
    return blank;
  }();
  std::array<uint8_t, kTextColumns * kTextRows> colors{};
  // Grows with every change of a cell or its colour, and only then: the
  // blinking arrows and a line drawn again as it was leave it as it is.
  uint64_t generation = 0;

  char at(int row, int column) const { return cells[(row - 1) * kTextColumns + (column - 1)]; }
  uint8_t colorAt(int row, int column) const {
    return colors[(row - 1) * kTextColumns + (column - 1)];
  }
};

// The one 640 x 480 canvas of palette indices that every backend presents.
struct Framebuffer {
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  // Grows with every change, so a backend can tell whether to present again.
  uint64_t generation = 0;
  TextGrid text;
  ScreenInput input;

  uint8_t at(int x, int y) const { return pixels[y * kScreenWidth + x]; }
};

}  // namespace vm
