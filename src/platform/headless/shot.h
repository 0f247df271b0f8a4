#pragma once
// Screens as files: a PNG in the standard palette, and the text that a person
// would read off the pixels, cell by cell.
#include <string>

#include "platform/framebuffer.h"

namespace vm {

// 61 lines: 30 rows of 80 characters (UTF-8), an empty line, 30 rows of
// colour codes ('.' blank, '0'..'f' a glyph's colour, '*' anything else).
std::string readBackScreen(const Framebuffer& fb);

// The code page 850 code whose glyph the cell at (row, column) shows in a
// single colour: -1 for a blank cell, -2 for a cell that is no glyph.
int readBackCell(const Framebuffer& fb, int row, int column, int* color = nullptr);

// The Unicode character the PC font pictures for a code.
char32_t pictureOfCode(unsigned char code);

bool writePng(const Framebuffer& fb, const std::string& path);

}  // namespace vm
