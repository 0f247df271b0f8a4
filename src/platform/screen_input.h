#pragma once
// What the screen shown asks of a backend that takes more than keys: the
// line being typed, for a text field of the backend's own that must hold
// what the game holds (a touch screen's keyboard types into one), and what a
// tap on the picture stands for. The screens say it; the picture does not
// change by it.
#include <cstdint>
#include <vector>

#include "platform/cp850.h"

namespace vm {

// A part of the picture, in its pixels, and the keys that a tap there types.
struct TapArea {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<Text> keys;
};

struct TapMap {
  // The keys of a tap outside every area; none where such a tap means
  // nothing to the screen (a backend may then offer its own keyboard).
  std::vector<Text> anywhere;
  std::vector<TapArea> areas;
};

struct ScreenInput {
  // Whether a line is being typed, and its text.
  bool typing = false;
  Text line;
  TapMap taps;
  // Grows with every change of the line (or of whether one is typed).
  uint64_t lineGeneration = 0;
};

// The keys of a tap at (x, y) of the picture: those of the first area that
// holds it, else `anywhere`; none outside the picture.
std::vector<Text> keysOfTap(const TapMap& taps, int x, int y);

// A screen that waits for any key: a tap anywhere types `key`.
TapMap tapAnywhere(const Text& key);
// The text row `row` (1 at the top) across the whole picture.
TapArea tapRow(int row, std::vector<Text> keys);

}  // namespace vm
