#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp850.h"
#include "platform/font.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/shot.h"

namespace vm {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.openDisplay(); }
  int px(int x, int y) const { return screen.framebuffer().at(x, y); }
  int count(int color) const {
    int n = 0;
    for (auto p : screen.framebuffer().pixels) n += p == color;
    return n;
  }
  // The code page 850 text that a row shows, read back from the pixels.
  std::string rowText(int row, int from, int count) const {
    std::string out;
    for (int c = from; c < from + count; ++c) {
      const int code = readBackCell(screen.framebuffer(), row, c);
      out += code == -1 ? ' ' : code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
  }
  HeadlessBackend backend;
  Screen screen{backend};
};

TEST_F(ScreenTest, LineIncludesBothEndsAndClipsAtTheEdges) {
  screen.drawLine(10, 20, 15, 20, 4);
  for (int x = 10; x <= 15; ++x) EXPECT_EQ(px(x, 20), 4) << x;
  EXPECT_EQ(px(9, 20), 0);
  EXPECT_EQ(px(16, 20), 0);
  EXPECT_EQ(count(4), 6);

  // x = 640 and y = 480 mean the edges; nothing is drawn past them.
  screen.drawLine(0, 50, 640, 50, 11);
  EXPECT_EQ(count(11), 640);
  screen.drawLine(5, 470, 5, 480, 12);
  EXPECT_EQ(count(12), 10);
  // A diagonal from the top edge to the left edge, as the intro's wipe: its
  // lower end lies below the screen and is clipped away.
  screen.drawLine(600, 1, 1, 600, 2);
  EXPECT_EQ(px(600, 1), 2);
  EXPECT_EQ(px(122, 479), 2);
  EXPECT_EQ(count(2), 479);
  // The current colour when none is given.
  screen.setColor(9);
  screen.drawLine(0, 0, 0, 0);
  EXPECT_EQ(px(0, 0), 9);
}

TEST_F(ScreenTest, BoxFillsEdgesIncludedInAnyCornerOrderAndClips) {
  screen.fillBox(20, 30, 10, 25, 5);
  EXPECT_EQ(count(5), 11 * 6);
  EXPECT_EQ(px(10, 25), 5);
  EXPECT_EQ(px(20, 30), 5);
  screen.fillBox(0, 0, 640, 480, 1);
  EXPECT_EQ(count(1), 640 * 480);
}

TEST_F(ScreenTest, FloodFillStopsAtTheBorderAndPaintsOtherColoursOver) {
  screen.fillBox(0, 0, 640, 480, 1);
  screen.setColor(9);
  screen.plotPoint(100, 120);  // a star inside the region
  screen.plotPoint(100, 20);   // a star outside it
  screen.drawLine(0, 50, 640, 50, 11);
  screen.drawLine(0, 300, 640, 300, 11);
  screen.floodFill(100, 100, 0, 11);
  for (int y = 51; y <= 299; ++y) ASSERT_EQ(px(320, y), 0) << y;
  EXPECT_EQ(px(100, 120), 0);
  EXPECT_EQ(px(100, 20), 9);
  EXPECT_EQ(px(0, 0), 1);
  EXPECT_EQ(px(639, 479), 1);
  EXPECT_EQ(px(0, 50), 11);
  EXPECT_EQ(count(11), 1280);
  EXPECT_EQ(count(0), 640 * 249);
}

TEST_F(ScreenTest, FloodFillCoversTheWholeScreenAndPaintsItsOwnColourRegion) {
  // A region that already holds the paint colour must still end; a huge
  // region must not exhaust the stack.
  for (int x = 0; x < 640; x += 2) screen.drawLine(x, 0, x, 470, 3);
  screen.floodFill(1, 1, 3, 15);
  EXPECT_EQ(count(3), 640 * 480);
  // Starting on the border colour paints nothing.
  screen.fillBox(0, 0, 640, 480, 15);
  screen.floodFill(5, 5, 2, 15);
  EXPECT_EQ(count(2), 0);
}

TEST_F(ScreenTest, ContentBandClearLeavesTheFrame) {
  screen.fillBox(0, 0, 640, 480, 7);
  screen.clearContentBand();
  for (int y = 0; y < 480; ++y) {
    const int expected = (y >= 61 && y <= 284) ? 0 : 7;
    ASSERT_EQ(px(0, y), expected) << y;
    ASSERT_EQ(px(639, y), expected) << y;
  }
}

TEST_F(ScreenTest, PrintedCharacterReplacesItsWholeCell) {
  screen.fillBox(0, 0, 640, 480, 4);
  screen.moveCursor(3, 5);
  screen.setColor(14);
  screen.printText("ab");
  EXPECT_EQ(rowText(3, 5, 2), "ab");
  int color = 0;
  readBackCell(screen.framebuffer(), 3, 5, &color);
  EXPECT_EQ(color, 14);
  // Blanks erase.
  screen.moveCursor(3, 5);
  screen.printText("  ");
  EXPECT_EQ(rowText(3, 5, 2), "  ");
  EXPECT_EQ(readBackCell(screen.framebuffer(), 3, 7), 0xDB);  // untouched: a full block
  EXPECT_EQ(screen.cursorColumn(), 7);
  EXPECT_EQ(screen.cursorRow(), 3);
}

// The characters the screen keeps are those its pixels show, through
// printing, erasing in the background colour, fills and clears; drawing
// that changes no character leaves them be.
TEST_F(ScreenTest, KeptTextIsWhatThePixelsShow) {
  const auto agrees = [&](const char* step) {
    SCOPED_TRACE(step);
    const TextGrid& text = screen.framebuffer().text;
    for (int row = 1; row <= kTextRows; ++row)
      for (int column = 1; column <= kTextColumns; ++column) {
        const int code = readBackCell(screen.framebuffer(), row, column);
        ASSERT_NE(code, -2) << row << "," << column;
        const auto& kept = kFontGlyphs[static_cast<unsigned char>(text.at(row, column))];
        const auto& shown = code == -1 ? kFontGlyphs[' '] : kFontGlyphs[static_cast<size_t>(code)];
        ASSERT_EQ(kept, shown) << row << "," << column << " keeps " << text.at(row, column);
        // A character's colour is that of its lit pixels.
        for (int y = 0; y < kCellHeight && code >= 0; ++y) {
          for (int x = 0; x < kCellWidth; ++x) {
            const int lit = px((column - 1) * kCellWidth + x, (row - 1) * kCellHeight + y);
            if (lit != 0) {
              ASSERT_EQ(text.colorAt(row, column), lit) << row << "," << column;
            }
          }
        }
      }
  };
  const auto& generation = screen.framebuffer().text.generation;
  agrees("opened");
  screen.setColor(14);
  screen.moveCursor(4, 3);
  screen.printLine("Above the band"_cp);
  screen.moveCursor(7, 8);
  screen.printLine("Kysymys numero 1 / 100"_cp);
  screen.moveCursor(12, 7);
  screen.printText("Åke"_cp);
  screen.printLine("_  ");
  screen.moveCursor(18, 70);
  screen.printText("ABC");
  agrees("printed");
  const uint64_t printed = generation;
  screen.moveCursor(7, 8);
  screen.printText("Kysymys");
  // As the blinking arrows do.
  screen.drawLine(10, 20, 600, 20, 12);
  screen.drawLine(10, 20, 600, 20, palette::kBlack);
  EXPECT_EQ(generation, printed) << "nothing new to read";
  // The same text in another colour is news: a highlight moved.
  screen.setColor(11);
  screen.moveCursor(7, 8);
  screen.printText("Kysymys");
  agrees("recoloured");
  EXPECT_GT(generation, printed);
  const uint64_t recoloured = generation;
  // Blanks show no colour.
  screen.setColor(13);
  screen.moveCursor(12, 11);
  screen.printText("  ");
  EXPECT_EQ(generation, recoloured) << "blanks in another colour";
  screen.setColor(palette::kBlack);
  screen.moveCursor(12, 7);
  screen.printText("Å");
  agrees("erased in black");
  EXPECT_GT(generation, recoloured);
  screen.setColor(15);
  screen.moveCursor(20, 1);
  screen.printText(std::string(80, 'M'));
  screen.fillBox(8, 304, 23, 319, palette::kBlack);
  agrees("a box");
  EXPECT_EQ(screen.framebuffer().text.at(20, 1), 'M');
  EXPECT_EQ(screen.framebuffer().text.at(20, 4), 'M');
  screen.clearContentBand();
  agrees("the band cleared");
  EXPECT_EQ(screen.framebuffer().text.at(4, 3), 'A');
  EXPECT_EQ(screen.framebuffer().text.at(18, 70), ' ');
  screen.clearScreen();
  agrees("cleared");
}

TEST_F(ScreenTest, NumbersAndFields) {
  struct Case {
    Real value;
    std::string printed;
  };
  for (const Case& c : {Case{7, " 7 "}, Case{100, " 100 "}, Case{6740, " 6740 "}, Case{0, " 0 "},
                        Case{-3, "-3 "}}) {
    screen.moveCursor(1, 1);
    screen.printText("        ");
    screen.moveCursor(1, 1);
    screen.printNumber(c.value);
    EXPECT_EQ(rowText(1, 1, 8), (c.printed + "        ").substr(0, 8)) << c.value;
    EXPECT_EQ(screen.cursorColumn(), 1 + static_cast<int>(c.printed.size()));
  }
  for (const Case& c : {Case{5, "  5"}, Case{1, "  1"}, Case{42, " 42"}, Case{100, "100"}}) {
    screen.moveCursor(4, 2);
    screen.printNumberField(c.value);
    EXPECT_EQ(rowText(4, 2, 3), c.printed) << c.value;
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 1);
  }
  // Text, number, text follow one another.
  screen.moveCursor(7, 8);
  screen.printText("Kysymys numero");
  screen.printNumber(37);
  screen.printLine("/ 100");
  EXPECT_EQ(rowText(7, 8, 24), "Kysymys numero 37 / 100 ");
  EXPECT_EQ(screen.cursorRow(), 8);
}

TEST_F(ScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
  screen.moveCursor(5, 75);
  screen.printText("abcdefgh");
  EXPECT_EQ(rowText(5, 75, 6), "      ");
  EXPECT_EQ(rowText(6, 1, 8), "abcdefgh");
  // A text that fits exactly stays on its row.
  screen.moveCursor(8, 76);
  screen.printText("wxyz");
  EXPECT_EQ(rowText(8, 76, 4), "wxyz");
  // From column 1 a text longer than a row runs on over the next rows.
  screen.moveCursor(10, 1);
  screen.printText(std::string(85, 'q'));
  EXPECT_EQ(rowText(10, 1, 80), std::string(80, 'q'));
  EXPECT_EQ(rowText(11, 1, 6), "qqqqq ");
}

TEST_F(ScreenTest, HugeTextNeverScrollsNorLeavesTheScreen) {
  screen.moveCursor(28, 10);
  screen.setColor(14);
  screen.printLine(std::string(1 << 20, 'x'));  // a megabyte
  for (int r = 1; r < 28; ++r) ASSERT_EQ(rowText(r, 1, 80), std::string(80, ' ')) << r;
  EXPECT_EQ(rowText(30, 1, 80), std::string(80, 'x'));
  EXPECT_LE(screen.cursorRow(), 30);
  screen.moveCursor(30, 80);
  screen.printLine("yz");  // wraps to a row that does not exist
  EXPECT_EQ(rowText(30, 80, 1), "x");
}

TEST_F(ScreenTest, EveryCodeReadsBackAsItselfOrItsTwin) {
  // Draw all 256 glyphs and read them back from the pixels: the reader must
  // find each one, or the lowest code sharing its shape.
  screen.setColor(15);
  for (int code = 0; code < 256; ++code) {
    screen.moveCursor(1 + code / 64, 1 + code % 64);
    screen.printText(std::string(1, static_cast<char>(code)));
  }
  for (int code = 0; code < 256; ++code) {
    const int read = readBackCell(screen.framebuffer(), 1 + code / 64, 1 + code % 64);
    const bool blank = kFontGlyphs[code] == std::array<uint8_t, 16>{};
    if (blank) {
      EXPECT_EQ(read, -1) << code;
    } else {
      ASSERT_GE(read, 0) << code;
      EXPECT_EQ(kFontGlyphs[read], kFontGlyphs[code]) << code;
      auto rank = [](int c) { return c >= 0x20 ? c : c + 256; };
      EXPECT_LE(rank(read), rank(code)) << code;
    }
  }
  EXPECT_EQ(readBackCell(screen.framebuffer(), 1 + 0x41 / 64, 1 + 0x41 % 64), 0x41);
  EXPECT_EQ(readBackCell(screen.framebuffer(), 1 + 0x84 / 64, 1 + 0x84 % 64), 0x84);
  EXPECT_EQ(readBackCell(screen.framebuffer(), 1 + 0x14 / 64, 1 + 0x14 % 64), 0xF4);  // ¶ twice
}

// Both ways of drawing cells paint every glyph in every colour as the font
// has it, over whatever was there, and so exactly like each other.
TEST_F(ScreenTest, BothCellDrawingsPaintEveryGlyphInEveryColour) {
  const CellDrawing before = cellDrawingInUse();
  std::vector<Framebuffer> portable;
  for (CellDrawing drawing : {CellDrawing::kPortable, CellDrawing::kSse2}) {
    const bool sse2 = drawing == CellDrawing::kSse2;
    if (!useCellDrawing(drawing)) {
      std::printf("this build has no SSE2 cell drawing; only the portable one is tested\n");
      continue;
    }
    SCOPED_TRACE(sse2 ? "SSE2" : "portable");
    for (int color = 0; color < 16; ++color) {
      SCOPED_TRACE("colour " + std::to_string(color));
      screen.fillBox(0, 0, 639, 479, 13);
      screen.moveCursor(2, 1);
      screen.setColor(color);
      std::string all(256, ' ');
      for (int code = 0; code < 256; ++code) all[code] = static_cast<char>(code);
      screen.printText(all);  // wraps: rows 2 to 5
      long wrong = 0;
      for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
          const int cell = (y / 16 - 1) * 80 + x / 8;
          int want = 13;
          if (y >= 16 && cell >= 0 && cell < 256)
            want = (kFontGlyphs[cell][y % 16] & (0x80 >> (x % 8))) ? color : 0;
          wrong += px(x, y) != want;
        }
      EXPECT_EQ(wrong, 0);
      if (!sse2)
        portable.push_back(screen.framebuffer());
      else
        EXPECT_TRUE(screen.framebuffer().pixels == portable[color].pixels);
    }
  }
  useCellDrawing(before);
}

}  // namespace
}  // namespace vm
