#pragma once
#include <string_view>

#include "platform/framebuffer.h"
#include "platform/real.h"

namespace vm {

class Backend;

// The drawing operations of every screen, in portable code: they only change
// the framebuffer, which a backend then presents.
class Screen {
 public:
  explicit Screen(Backend& backend) : backend_(backend) {}

  void openDisplay();
  void closeDisplay();
  void clearScreen();
  void moveCursor(Real row, Real column);
  void setColor(Real color);
  void printText(std::string_view text);
  void printLine(std::string_view text);
  void printNumber(Real value);
  void printNumberField(Real value);
  void drawLine(Real x1, Real y1, Real x2, Real y2);
  void drawLine(Real x1, Real y1, Real x2, Real y2, Real color);
  void fillBox(Real x1, Real y1, Real x2, Real y2, Real color);
  void plotPoint(Real x, Real y);
  void floodFill(Real x, Real y, Real paint, Real border);
  void clearContentBand();
  // What the screen asks of a backend beyond keys (screen_input.h); both
  // clears take it back. The line being typed is `line`:
  void showTypedLine(std::string_view line);
  // What taps on the picture type:
  void setTaps(TapMap taps);
  // Shows what was drawn at once, before work that takes a while.
  void present();

  const Framebuffer& framebuffer() const { return fb_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }

 private:
  void setPixel(int x, int y, int color);
  void drawCells(int row, int column, std::string_view run);
  void keepText(int row, int column, std::string_view run);
  void clearTextUnder(int x1, int y1, int x2, int y2);
  void clearInput();

  Backend& backend_;
  Framebuffer fb_;
  int row_ = 1;
  int column_ = 1;
  int color_ = 15;
  bool open_ = false;
};

// How text cells are drawn: with SSE2 where the build has it (every x86-64
// processor does), or by portable code. Both give the same pixels; the
// choice is there for tests and measurements, and holds for every screen.
enum class CellDrawing { kPortable, kSse2 };
bool cellDrawingAvailable(CellDrawing drawing);
// Draws cells that way from now on; false, and no change, where it is not
// available.
bool useCellDrawing(CellDrawing drawing);
CellDrawing cellDrawingInUse();

// The band y 61..284 (text rows 5..17) that every screen after the intro draws in.
inline constexpr int kContentBandTop = 61;
inline constexpr int kContentBandBottom = 284;

}  // namespace vm
