/*
 * Recovers text and colours from pixels alone, and writes the picture as a PNG. Each cell is
 * reduced to a 16-byte pattern and one colour, and the pattern is looked up in a map built once
 * from the font. The text half and the colour half of the result grow in step, one character per
 * cell.
 */
#include "platform/headless/shot.h"

#include <png.h>

#include <cstdio>
#include <map>
#include <vector>

#include "platform/cp850.h"
#include "platform/font.h"

namespace vm {

namespace {

using Pattern = std::array<uint8_t, 16>;

const std::map<Pattern, int>& glyphCodes() {
  static const std::map<Pattern, int> codes = [] {
    std::map<Pattern, int> m;
    // The first code to claim a shape wins: 0x20 upwards first, then the
    // control codes, so a shape shared by several codes reads as the lowest
    // printable one.
    for (int c = 0x20; c <= 0xFF; ++c) m.emplace(kFontGlyphs[c], c);
    for (int c = 0x00; c < 0x20; ++c) m.emplace(kFontGlyphs[c], c);
    return m;
  }();
  return codes;
}

}  // namespace

char32_t pictureOfCode(unsigned char code) {
  if (code < 0x20) return kCp437Controls[code];
  if (code == 0x7F) return kCp437House;
  return unicodeFromCp850(code);
}

// Row and column count from 1, so cell (2, 3) starts at pixel x = 16, y = 16. colorOut stays
// untouched when two colours meet in the cell, and becomes 0 for a blank one.
int readBackCell(const Framebuffer& fb, int row, int column, int* colorOut) {
  const int x0 = (column - 1) * kCellWidth, y0 = (row - 1) * kCellHeight;
  int color = 0;
  Pattern pattern{};
  for (int r = 0; r < kCellHeight; ++r) {
    for (int b = 0; b < kCellWidth; ++b) {
      const int px = fb.at(x0 + b, y0 + r);
      // Index 0 is the background and adds no ink to the pattern.
      if (px == 0) continue;
      if (color != 0 && px != color) return -2;
      color = px;
      pattern[r] |= static_cast<uint8_t>(0x80 >> b);
    }
  }
  if (colorOut) *colorOut = color;
  if (color == 0) return -1;
  auto it = glyphCodes().find(pattern);
  return it == glyphCodes().end() ? -2 : it->second;
}

std::string readBackScreen(const Framebuffer& fb) {
  std::string text, colors;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int col = 1; col <= kTextColumns; ++col) {
      int color = 0;
      const int code = readBackCell(fb, row, col, &color);
      if (code == -1) {
        text += ' ';
        colors += '.';
      } else if (code == -2) {
        text += utf8FromCodePoint(0xFFFD);
        colors += '*';
      } else {
        text += utf8FromCodePoint(pictureOfCode(static_cast<unsigned char>(code)));
        colors += "0123456789abcdef"[color];
      }
    }
    text += '\n';
    colors += '\n';
  }
  return text + "\n" + colors;
}

bool writePng(const Framebuffer& fb, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, which then returns non-zero, so a
  // failure in a later png call ends in this cleanup too. The null tests come first because
  // png_jmpbuf needs a valid png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(kScreenWidth * 3);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The mask keeps the index inside the 16 palette entries.
      const uint32_t rgb = kPalette[fb.at(x, y) & 15];
      row[x * 3] = static_cast<png_byte>(rgb >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(rgb);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may be written out only here, so a failed close counts as a failed write.
  return std::fclose(f) == 0;
}

}  // namespace vm
