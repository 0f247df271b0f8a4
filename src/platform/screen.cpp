#include "platform/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/backend.h"
#include "platform/font.h"

namespace vm {

namespace {

int toPixel(Real v) {
  return static_cast<int>(std::lround(v));
}

int toColor(Real v) {
  return static_cast<int>(std::lround(v)) & 15;
}

// A coordinate far outside the screen is as good as one just outside it, and
// keeps the arithmetic of line drawing inside int.
int clampCoordinate(Real v) {
  if (!(v == v)) return -1;  // NaN draws nothing
  return static_cast<int>(std::lround(std::clamp<Real>(v, -1e6f, 1e6f)));
}

// For every glyph row byte, its 8 pixels as a mask in memory order: 0xFF
// where the bit is set, leftmost pixel from the top bit. ANDed with the colour
// in every byte, it makes a whole row of a cell in one store.
constexpr std::array<uint64_t, 256> kRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    std::array<uint8_t, kCellWidth> row{};
    for (int b = 0; b < kCellWidth; ++b) row[b] = (bits & (0x80 >> b)) ? 0xFF : 0x00;
    masks[bits] = std::bit_cast<uint64_t>(row);
  }
  return masks;
}();
static_assert(kCellWidth == 8, "a glyph row is one byte of 8 pixels");

}  // namespace

void Screen::openDisplay() {
  fb_.pixels.fill(0);
  ++fb_.generation;
  clearTextUnder(0, 0, kScreenWidth - 1, kScreenHeight - 1);
  clearInput();
  row_ = 1;
  column_ = 1;
  open_ = true;
  backend_.openDisplay(fb_);
}

void Screen::closeDisplay() {
  if (!open_) return;
  open_ = false;
  backend_.closeDisplay();
}

void Screen::present() {
  if (open_) backend_.presentNow();
}

void Screen::clearScreen() {
  fb_.pixels.fill(0);
  ++fb_.generation;
  clearTextUnder(0, 0, kScreenWidth - 1, kScreenHeight - 1);
  clearInput();
  row_ = 1;
  column_ = 1;
}

void Screen::moveCursor(Real row, Real column) {
  row_ = std::clamp(toPixel(row), 1, kTextRows);
  column_ = std::clamp(toPixel(column), 1, kTextColumns);
}

void Screen::setColor(Real color) {
  color_ = toColor(color);
}

void Screen::setPixel(int x, int y, int color) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  fb_.pixels[y * kScreenWidth + x] = static_cast<uint8_t>(color);
}

namespace {

// Any processor: a row of a cell as one 8-byte store.
void drawCellsPortable(uint8_t* cell, int color, std::string_view run) {
  const uint64_t ink = static_cast<uint64_t>(static_cast<uint8_t>(color)) * 0x0101010101010101u;
  for (const char ch : run) {
    const auto& glyph = kFontGlyphs[static_cast<unsigned char>(ch)];
    uint8_t* line = cell;
    for (int r = 0; r < kCellHeight; ++r, line += kScreenWidth) {
      const uint64_t pixels = kRowMasks[glyph[r]] & ink;
      std::memcpy(line, &pixels, sizeof pixels);
    }
    cell += kCellWidth;
  }
}

#if defined(__SSE2__)
// A whole cell at once: each of the 16 glyph rows spread over 8 byte lanes,
// every lane keeping its own bit, widened to 0xFF and ANDed with the colour.
void drawCellsSse2(uint8_t* cell, int color, std::string_view run) {
  const __m128i ink = _mm_set1_epi8(static_cast<char>(color));
  const __m128i bits = _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  auto paint = [&](__m128i twoRows, uint8_t* line) {
    const __m128i lit = _mm_cmpeq_epi8(_mm_and_si128(twoRows, bits), bits);
    const __m128i pixels = _mm_and_si128(lit, ink);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(line), pixels);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(line + kScreenWidth),
                     _mm_unpackhi_epi64(pixels, pixels));
  };
  for (const char ch : run) {
    const auto& glyph = kFontGlyphs[static_cast<unsigned char>(ch)];
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(glyph.data()));
    const __m128i top = _mm_unpacklo_epi8(g, g);
    const __m128i bottom = _mm_unpackhi_epi8(g, g);
    const __m128i quarters[4] = {_mm_unpacklo_epi16(top, top), _mm_unpackhi_epi16(top, top),
                                 _mm_unpacklo_epi16(bottom, bottom),
                                 _mm_unpackhi_epi16(bottom, bottom)};
    for (int q = 0; q < 4; ++q) {
      uint8_t* line = cell + 4 * q * kScreenWidth;
      paint(_mm_unpacklo_epi32(quarters[q], quarters[q]), line);
      paint(_mm_unpackhi_epi32(quarters[q], quarters[q]), line + 2 * kScreenWidth);
    }
    cell += kCellWidth;
  }
}
#endif

// Every x86-64 processor has SSE2, so where the build has it the choice is
// only ever changed by tests and measurements.
#if defined(__SSE2__)
CellDrawing gCellDrawing = CellDrawing::kSse2;
#else
CellDrawing gCellDrawing = CellDrawing::kPortable;
#endif

}  // namespace

bool cellDrawingAvailable(CellDrawing drawing) {
#if defined(__SSE2__)
  (void)drawing;
  return true;
#else
  return drawing == CellDrawing::kPortable;
#endif
}

bool useCellDrawing(CellDrawing drawing) {
  if (!cellDrawingAvailable(drawing)) return false;
  gCellDrawing = drawing;
  return true;
}

CellDrawing cellDrawingInUse() {
  return gCellDrawing;
}

void Screen::drawCells(int row, int column, std::string_view run) {
  keepText(row, column, run);
  uint8_t* cell = &fb_.pixels[(row - 1) * kCellHeight * kScreenWidth + (column - 1) * kCellWidth];
#if defined(__SSE2__)
  if (gCellDrawing == CellDrawing::kSse2) {
    drawCellsSse2(cell, color_, run);
    return;
  }
#endif
  drawCellsPortable(cell, color_, run);
}

// A cell drawn in the background colour shows no character.
void Screen::keepText(int row, int column, std::string_view run) {
  const size_t at = static_cast<size_t>((row - 1) * kTextColumns + (column - 1));
  char* cells = &fb_.text.cells[at];
  uint8_t* colors = &fb_.text.colors[at];
  const auto color = static_cast<uint8_t>(color_);
  if (color_ == palette::kBlack) {
    if (std::all_of(cells, cells + run.size(), [](char c) { return c == ' '; })) return;
    std::fill(cells, cells + run.size(), ' ');
  } else {
    bool same = std::equal(run.begin(), run.end(), cells);
    for (size_t i = 0; same && i < run.size(); ++i) same = run[i] == ' ' || colors[i] == color;
    if (same) return;
    std::copy(run.begin(), run.end(), cells);
  }
  std::fill(colors, colors + run.size(), color);
  ++fb_.text.generation;
}

// A cell whose middle a fill covers shows no character any more; one that a
// fill only grazes still shows its character.
void Screen::clearTextUnder(int x1, int y1, int x2, int y2) {
  bool changed = false;
  for (int row = 1; row <= kTextRows; ++row) {
    const int middleY = (row - 1) * kCellHeight + kCellHeight / 2;
    if (middleY < y1 || middleY > y2) continue;
    for (int column = 1; column <= kTextColumns; ++column) {
      const int middleX = (column - 1) * kCellWidth + kCellWidth / 2;
      char& cell = fb_.text.cells[static_cast<size_t>((row - 1) * kTextColumns + (column - 1))];
      if (middleX < x1 || middleX > x2 || cell == ' ') continue;
      cell = ' ';
      fb_.text.colors[static_cast<size_t>((row - 1) * kTextColumns + (column - 1))] = 0;
      changed = true;
    }
  }
  if (changed) ++fb_.text.generation;
}

void Screen::printText(std::string_view text) {
  if (text.empty()) return;
  // A text that does not fit into the rest of the row starts on the next one.
  if (column_ > 1 && text.size() > static_cast<size_t>(kTextColumns - column_ + 1)) {
    ++row_;
    column_ = 1;
  }
  // Never scroll, never draw below the screen.
  while (!text.empty() && row_ <= kTextRows) {
    const size_t room = static_cast<size_t>(kTextColumns - column_ + 1);
    const std::string_view run = text.substr(0, room);
    drawCells(row_, column_, run);
    text.remove_prefix(run.size());
    column_ += static_cast<int>(run.size());
    if (column_ > kTextColumns) {
      column_ = 1;
      ++row_;
    }
  }
  ++fb_.generation;
  // Text that ran off the bottom leaves the cursor on the last row.
  if (row_ > kTextRows) {
    row_ = kTextRows;
    column_ = kTextColumns;
  }
}

void Screen::printLine(std::string_view text) {
  printText(text);
  column_ = 1;
  if (row_ < kTextRows) ++row_;
}

void Screen::printNumber(Real value) {
  char buf[64];
  const double v = value;
  if (v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%c%.0f ", v < 0 ? '-' : ' ', std::fabs(v));
  else
    std::snprintf(buf, sizeof buf, "%c%.7g ", v < 0 ? '-' : ' ', std::fabs(v));
  printText(buf);
}

void Screen::printNumberField(Real value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3.0f", static_cast<double>(value));
  printLine(buf);
}

void Screen::drawLine(Real x1, Real y1, Real x2, Real y2) {
  drawLine(x1, y1, x2, y2, color_);
}

void Screen::drawLine(Real x1r, Real y1r, Real x2r, Real y2r, Real colorr) {
  int x1 = clampCoordinate(x1r), y1 = clampCoordinate(y1r);
  const int x2 = clampCoordinate(x2r), y2 = clampCoordinate(y2r);
  const int color = toColor(colorr);
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    setPixel(x1, y1, color);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
  ++fb_.generation;
}

void Screen::fillBox(Real x1r, Real y1r, Real x2r, Real y2r, Real colorr) {
  int x1 = clampCoordinate(x1r), y1 = clampCoordinate(y1r);
  int x2 = clampCoordinate(x2r), y2 = clampCoordinate(y2r);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  const auto color = static_cast<uint8_t>(toColor(colorr));
  if (x1 <= x2) {
    for (int y = y1; y <= y2; ++y)
      std::memset(&fb_.pixels[y * kScreenWidth + x1], color, static_cast<size_t>(x2 - x1 + 1));
    clearTextUnder(x1, y1, x2, y2);
  }
  ++fb_.generation;
}

void Screen::plotPoint(Real x, Real y) {
  setPixel(clampCoordinate(x), clampCoordinate(y), color_);
  ++fb_.generation;
}

void Screen::floodFill(Real xr, Real yr, Real paintr, Real borderr) {
  const int x0 = clampCoordinate(xr), y0 = clampCoordinate(yr);
  if (x0 < 0 || y0 < 0 || x0 >= kScreenWidth || y0 >= kScreenHeight) return;
  const auto paint = static_cast<uint8_t>(toColor(paintr));
  const auto border = static_cast<uint8_t>(toColor(borderr));
  auto& px = fb_.pixels;
  // Painted pixels are remembered apart from their colour, since the paint
  // colour may already occur inside the region.
  std::vector<bool> done(px.size(), false);
  auto open = [&](int x, int y) {
    const int i = y * kScreenWidth + x;
    return !done[i] && px[i] != border;
  };
  // Scanline fill with an explicit stack: any region size, no recursion.
  std::vector<std::pair<int, int>> stack{{x0, y0}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    if (!open(x, y)) continue;
    int left = x, right = x;
    while (left > 0 && open(left - 1, y)) --left;
    while (right < kScreenWidth - 1 && open(right + 1, y)) ++right;
    for (int i = left; i <= right; ++i) {
      px[y * kScreenWidth + i] = paint;
      done[y * kScreenWidth + i] = true;
    }
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= kScreenHeight) continue;
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool o = open(i, ny);
        if (o && !inRun) stack.emplace_back(i, ny);
        inRun = o;
      }
    }
  }
  ++fb_.generation;
}

// Whole rows of the band lie next to each other: one clear for all of them.
void Screen::clearContentBand() {
  std::memset(&fb_.pixels[kContentBandTop * kScreenWidth], 0,
              static_cast<size_t>(kContentBandBottom - kContentBandTop + 1) * kScreenWidth);
  ++fb_.generation;
  clearTextUnder(0, kContentBandTop, kScreenWidth - 1, kContentBandBottom);
  clearInput();
}

void Screen::showTypedLine(std::string_view line) {
  auto& in = fb_.input;
  if (in.typing && in.line == line) return;
  in.typing = true;
  in.line = line;
  ++in.lineGeneration;
}

void Screen::setTaps(TapMap taps) {
  fb_.input.taps = std::move(taps);
}

void Screen::clearInput() {
  auto& in = fb_.input;
  in.taps = {};
  if (!in.typing) return;
  in.typing = false;
  in.line.clear();
  ++in.lineGeneration;
}

}  // namespace vm
