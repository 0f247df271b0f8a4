#pragma once
// A QR code's modules, and the code as lines of text for a terminal.
#include <string>
#include <vector>

namespace vm {

// The modules of a QR code, row by row from the top left; true for a dark
// one. No quiet zone.
struct QrModules {
  int size = 0;
  std::vector<bool> dark;  // size * size
  bool at(int x, int y) const;
};

// The light margin that a scanner needs around the code, in modules.
constexpr int kQrQuietZone = 4;

// The code with its quiet zone in Unicode half blocks, two rows of modules
// to a line (UTF-8, each line ending in '\n'): a module is about square in
// a terminal's cells. A block's ink is a dark module, so the code reads
// right as dark text on light paper; with `colours` (a terminal) each line
// asks for black on white, whatever the terminal's own colours are.
std::string qrHalfBlocks(const QrModules& code, bool colours);

}  // namespace vm
