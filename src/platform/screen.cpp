#include "platform/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

}  // namespace

void Screen::openDisplay() {
  fb_.pixels.fill(0);
  ++fb_.generation;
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

void Screen::clearScreen() {
  fb_.pixels.fill(0);
  ++fb_.generation;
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

void Screen::drawCell(int row, int column, unsigned char code) {
  const auto& glyph = kFontGlyphs[code];
  const int x0 = (column - 1) * kCellWidth;
  const int y0 = (row - 1) * kCellHeight;
  for (int r = 0; r < kCellHeight; ++r) {
    uint8_t* line = &fb_.pixels[(y0 + r) * kScreenWidth + x0];
    for (int b = 0; b < kCellWidth; ++b)
      line[b] = (glyph[r] & (0x80 >> b)) ? static_cast<uint8_t>(color_) : 0;
  }
}

void Screen::printText(std::string_view text) {
  if (text.empty()) return;
  // A text that does not fit into the rest of the row starts on the next one.
  if (column_ > 1 && text.size() > static_cast<size_t>(kTextColumns - column_ + 1)) {
    ++row_;
    column_ = 1;
  }
  for (char ch : text) {
    if (row_ > kTextRows) break;  // never scroll, never draw below the screen
    drawCell(row_, column_, static_cast<unsigned char>(ch));
    if (++column_ > kTextColumns) {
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
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) fb_.pixels[y * kScreenWidth + x] = color;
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

void Screen::clearContentBand() {
  fillBox(0, kContentBandTop, kScreenWidth, kContentBandBottom, 0);
}

}  // namespace vm
