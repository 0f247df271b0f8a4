#pragma once
#include <array>
#include <cstdint>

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

// The one 640 x 480 canvas of palette indices that every backend presents.
struct Framebuffer {
  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels{};
  // Grows with every change, so a backend can tell whether to present again.
  uint64_t generation = 0;

  uint8_t at(int x, int y) const { return pixels[y * kScreenWidth + x]; }
};

}  // namespace vm
