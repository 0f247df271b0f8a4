/*
 * Turns a QR code into text by walking the square and its margin in pairs of rows; at() answers
 * light outside the stored modules, which supplies the margin.
 */
#include "platform/qr_text.h"

namespace vm {

bool QrModules::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= size || y >= size) return false;
  return dark[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
}

std::string qrHalfBlocks(const QrModules& code, bool colours) {
  // Indexed by (top dark) * 2 + (bottom dark).
  static const char* const kCells[] = {" ", "\u2584", "\u2580", "\u2588"};
  const int side = code.size + 2 * kQrQuietZone;
  std::string text;
  for (int y = 0; y < side; y += 2) {
    if (colours) text += "\x1b[30;107m";
    for (int x = 0; x < side; ++x) {
      const bool top = code.at(x - kQrQuietZone, y - kQrQuietZone);
      // With an odd side the last line has no second row: size 21 gives side 29, and y = 28 reads
      // row 25, outside the code and so light.
      const bool bottom = code.at(x - kQrQuietZone, y + 1 - kQrQuietZone);
      text += kCells[(top ? 2 : 0) + (bottom ? 1 : 0)];
    }
    if (colours) text += "\x1b[0m";
    text += "\n";
  }
  return text;
}

}  // namespace vm
