/*
 * Puts code page 850 cells into a blank text grid, has screenTextLines turn the whole grid into
 * lines, and compares every line with the UTF-8 text expected for its row.
 */
#include "platform/screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/cp850.h"

namespace vm {
namespace {

TEST(ScreenText, EachRowIsOneLineOfWhatItShows) {
  struct Case {
    const char* what;
    int row;
    int column;
    std::string cells;  // code page 850, put into a blank grid
    std::string line;   // UTF-8
  };
  const Case cases[] = {
      {"a blank row", 12, 1, "", ""},
      {"blanks only", 12, 1, std::string(80, ' '), ""},
      {"blanks at both ends go", 10, 5, "Anna puhelinnumerosi.   ", "Anna puhelinnumerosi."},
      {"blanks inside stay", 7, 8, "Kysymys numero  2 / 100", "Kysymys numero  2 / 100"},
      {"letters of code page 850", 12, 7, std::string("Äänekoski_"_cp), "Äänekoski_"},
      {"the editor's mark after an answer", 12, 7,
       "\x8F"
       "ke_  ",
       "Åke_"},
      {"a row filled to the last column", 30, 1, std::string(80, 'x'), std::string(80, 'x')},
      {"the first and last cells", 1, 1, "a" + std::string(78, ' ') + "b",
       "a" + std::string(78, ' ') + "b"},
      {"control bytes of an edited file as pictures", 9, 12,
       "a\x01\x7F"
       "b",
       "a␁␡b"},
      {"box drawing and the no-break space", 3, 1, "\xC9\xCD\xBB\xFF!", "╔═╗\u00A0!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextGrid grid;
    // The table counts rows and columns from 1, the grid its cells from 0, row after row: with 80
    // columns, row 10 and column 5 start at cell 9 * 80 + 4 = 724. Cells past the last column
    // would run on into the next row, so a case must fit in its own.
    std::copy(c.cells.begin(), c.cells.end(),
              grid.cells.begin() + (c.row - 1) * kTextColumns + (c.column - 1));
    const auto lines = screenTextLines(grid);
    // The other rows must come out empty, so text that lands in a wrong row fails as well.
    for (int row = 1; row <= kTextRows; ++row)
      EXPECT_EQ(lines[static_cast<size_t>(row - 1)], row == c.row ? c.line : "") << "row " << row;
  }
}

}  // namespace
}  // namespace vm
