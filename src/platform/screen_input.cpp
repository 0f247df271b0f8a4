/*
 * Finds the keys that a tap on the picture types, and builds the simple tap maps and row areas
 * that screens use.
 */
#include "platform/screen_input.h"

#include "platform/framebuffer.h"

namespace vm {

std::vector<Text> keysOfTap(const TapMap& taps, int x, int y) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return {};
  for (const TapArea& a : taps.areas) {
    // Right and bottom edges are exclusive, so neighbouring text rows share no pixel.
    if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) return a.keys;
  }
  return taps.anywhere;
}

TapMap tapAnywhere(const Text& key) {
  return {{key}, {}};
}

TapArea tapRow(int row, std::vector<Text> keys) {
  return {0, (row - 1) * kCellHeight, kScreenWidth, kCellHeight, std::move(keys)};
}

}  // namespace vm
