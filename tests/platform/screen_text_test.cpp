/*
 * Checks how a text screen becomes words for a reader: the line each row shows, the row that holds
 * the editor's mark, and the news between two screens. Both tests describe screens as lists of
 * Cells, which gridOf paints into a TextGrid for the functions under test. Grids hold code page
 * 850 bytes, so text outside ASCII goes in through _cp or as byte escapes, while the expected
 * lines are UTF-8.
 */
#include "platform/screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp850.h"

namespace vm {
namespace {

// Cells as a screen prints them: code page 850 text from row, column
// in one colour.
struct Cells {
  int row;
  int column;
  std::string cells;
  int color = palette::kYellow;
};

// Runs are painted in order, so a later one overwrites an earlier one where they meet. Nothing is
// clipped: a run must fit in its row, or it goes on into the next.
TextGrid gridOf(const std::vector<Cells>& runs) {
  TextGrid grid;
  for (const Cells& r : runs) {
    // Rows and columns count from 1. With 80 columns, row 12, column 7 is cell 11 * 80 + 6 = 886.
    const size_t at = static_cast<size_t>((r.row - 1) * kTextColumns + (r.column - 1));
    // One byte fills one cell, so UTF-8 here would spread a letter such as Ä over two cells.
    std::copy(r.cells.begin(), r.cells.end(), grid.cells.begin() + static_cast<std::ptrdiff_t>(at));
    std::fill_n(grid.colors.begin() + static_cast<std::ptrdiff_t>(at), r.cells.size(),
                static_cast<uint8_t>(r.color));
  }
  return grid;
}

constexpr int kRed = palette::kLightRed;

TEST(ScreenText, EachRowIsOneLineOfWhatItShowsWithoutTheEditorsMark) {
  struct Case {
    const char* what;
    std::vector<Cells> runs;
    int row;           // the row to look at
    std::string line;  // UTF-8
    // Rows count from 1, which leaves 0 for a screen without a mark.
    int markRow;       // what editorMarkRow finds
  };
  // The mark is a light red underscore that follows text of another colour, or nothing, and has
  // only blanks after it. The cases that find no mark break one of these conditions each. Blanks
  // are trimmed after the mark is gone: "on " with the mark at column 10 reads "on".
  const Case cases[] = {
      {"a blank row", {}, 12, "", 0},
      {"blanks only", {{12, 1, std::string(80, ' ')}}, 12, "", 0},
      {"blanks at both ends go",
       {{10, 5, "Anna puhelinnumerosi.   "}},
       10,
       "Anna puhelinnumerosi.",
       0},
      {"blanks inside stay", {{7, 8, "Kysymys numero  2 / 100"}}, 7, "Kysymys numero  2 / 100", 0},
      {"letters of code page 850", {{12, 7, std::string("Äänekoski"_cp)}}, 12, "Äänekoski", 0},
      {"the editor's mark after an answer",
       {{12, 7, std::string("Åke"_cp)}, {12, 10, "_  ", kRed}},
       12,
       "Åke",
       12},
      {"the mark after an answer that ends in a blank",
       {{12, 7, "on "}, {12, 10, "_  ", kRed}},
       12,
       "on",
       12},
      {"the mark of an empty answer", {{12, 7, "_  ", kRed}}, 12, "", 12},
      {"an underscore typed into the answer stays",
       {{12, 7, "a_"}, {12, 9, "_  ", kRed}},
       12,
       "a_",
       12},
      {"an answer's underscore in a view is no mark", {{8, 6, "tuli_"}}, 8, "tuli_", 0},
      {"nor one after a light red name", {{8, 1, "Ville: ", kRed}, {8, 8, "_"}}, 8, "Ville: _", 0},
      {"nor a light red one inside light red text", {{7, 1, "  3. Nimi_", kRed}}, 7, "3. Nimi_", 0},
      {"nor one that ends nothing", {{12, 7, "_", kRed}, {12, 9, "x"}}, 12, "_ x", 0},
      {"a row filled to the last column",
       {{30, 1, std::string(80, 'x')}},
       30,
       std::string(80, 'x'),
       0},
      {"the first and last cells",
       {{1, 1, "a" + std::string(78, ' ') + "b"}},
       1,
       "a" + std::string(78, ' ') + "b",
       0},
      {"control bytes of an edited file as pictures",
       {{9, 12,
         "a\x01\x7F"
         "b"}},
       9,
       "a␁␡b",
       0},
      {"box drawing and the no-break space", {{3, 1, "\xC9\xCD\xBB\xFF!"}}, 3, "╔═╗\u00A0!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextGrid grid = gridOf(c.runs);
    const auto lines = screenTextLines(grid);
    // The runs touch one row only, so text on another row means a wrong offset or row split.
    for (int row = 1; row <= kTextRows; ++row)
      if (row != c.row) {
        EXPECT_EQ(lines[static_cast<size_t>(row - 1)], "") << "row " << row;
      }
    EXPECT_EQ(lines[static_cast<size_t>(c.row - 1)], c.line);
    EXPECT_EQ(editorMarkRow(grid), c.markRow);
  }
}

// The main menu's items, item `chosen` highlighted.
std::vector<Cells> menu(int chosen) {
  // The heading has the colour of the chosen item, so a bright row alone does not tell the
  // highlight.
  std::vector<Cells> runs{{7, 5, "Valitse:", palette::kLightCyan}};
  const std::string_view items[] = {"1. Aloita kysely", "2. Lue vastauksia",
                                    "3. Lue kysymyksittäin"_cp, "4. Poistu ohjelmasta"};
  // Items stand on rows 9 to 12. Two menus differ in colour only, so news of a moved highlight
  // must come from the colours.
  for (int k = 1; k <= 4; ++k)
    runs.push_back(
        {8 + k, 10, std::string(items[k - 1]), k == chosen ? palette::kLightCyan : palette::kCyan});
  return runs;
}

// A question with `typed` on the editor's line.
std::vector<Cells> question(const std::string& number, const std::string& text,
                            const std::string& typed) {
  // The mark's column counts the bytes of `typed`, so that must be code page 850 too: "Vil" fills
  // columns 7 to 9 and the mark stands at 10.
  return {{7, 8, "Kysymys numero " + number + " / 100"},
          {10, 5, text, palette::kLightGreen},
          {12, 7, typed},
          {12, 7 + static_cast<int>(typed.size()), "_  ", kRed}};
}

std::vector<Cells> chooser(const std::string& name) {
  // The blanks after the name must not reach the news, which expects "Anna" alone.
  return {{7, 10, "Valitse pelaaja:", palette::kCyan}, {9, 12, name + "        "}};
}

TEST(ScreenText, ReaderNewsSaysWhatChangedOnceAndTypingNever) {
  const auto abort =
      std::vector<Cells>{{7, 15, std::string("Aiotko keskeyttää?"_cp), palette::kLightCyan},
                         {8, 15, "Paina Esc.", palette::kLightCyan}};
  struct Case {
    const char* what;
    std::vector<Cells> before;
    // A note is text beside the grid; it is told after the rows, and only when it changed.
    std::string noteBefore;
    std::vector<Cells> after;
    std::string noteAfter;
    std::vector<std::string> news;
  };
  // A change on the editor's row alone is typing and stays silent. When other rows change with it,
  // as after the abort dialog, the answer "x" is told too. From menu(1) to menu(2) row 9 dims and
  // row 10 brightens, and only the brightened item is news.
  const Case cases[] = {
      {"nothing changed", menu(2), "", menu(2), "", {}},
      {"a menu comes, with its highlight",
       {},
       "",
       menu(1),
       "",
       {"Valitse:", "1. Aloita kysely", "2. Lue vastauksia", "3. Lue kysymyksittäin",
        "4. Poistu ohjelmasta", "Valittuna: 1. Aloita kysely"}},
      {"the highlight moves down", menu(1), "", menu(2), "", {"2. Lue vastauksia"}},
      {"and wraps to the last item", menu(1), "", menu(4), "", {"4. Poistu ohjelmasta"}},
      {"a row that turns bright alone is no highlight",
       {{7, 5, "Valitse:", palette::kCyan}},
       "",
       {{7, 5, "Valitse:", palette::kLightCyan}},
       "",
       {}},
      {"a new question",
       question("1", "Nimesi?", "Ville"),
       "",
       question(" 2", std::string("Ikäsi?"_cp), ""),
       "",
       {"Kysymys numero  2 / 100", "Ikäsi?"}},
      {"a key typed",
       question("1", "Nimesi?", "Vil"),
       "",
       question("1", "Nimesi?", "Vill"),
       "",
       {}},
      {"the first key", question("1", "Nimesi?", ""), "", question("1", "Nimesi?", "V"), "", {}},
      {"a Backspace to nothing",
       question("1", "Nimesi?", "V"),
       "",
       question("1", "Nimesi?", ""),
       "",
       {}},
      {"a key after the abort dialog brings the question back with it",
       abort,
       "",
       question("1", "Nimesi?", "x"),
       "",
       {"Kysymys numero 1 / 100", "Nimesi?", "x"}},
      {"the abort dialog",
       question("1", "Nimesi?", "x"),
       "",
       abort,
       "",
       {"Aiotko keskeyttää?", "Paina Esc."}},
      {"the chooser comes with its position",
       menu(2),
       "",
       chooser("Anna"),
       "pelaaja 1 / 3",
       {"Valitse pelaaja:", "Anna", "pelaaja 1 / 3"}},
      {"another player",
       chooser("Anna"),
       "pelaaja 1 / 3",
       chooser("Ben"),
       "pelaaja 2 / 3",
       {"Ben", "pelaaja 2 / 3"}},
      {"another player of the same name",
       chooser("Ben"),
       "pelaaja 2 / 3",
       chooser("Ben"),
       "pelaaja 3 / 3",
       {"pelaaja 3 / 3"}},
      {"no further player", chooser("Ben"), "pelaaja 3 / 3", chooser("Ben"), "pelaaja 3 / 3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The prefix is the caller's; it is expected only when the menu itself is new, not when the
    // highlight moves within it.
    EXPECT_EQ(
        readerNews(gridOf(c.before), c.noteBefore, gridOf(c.after), {c.noteAfter, "Valittuna: "}),
        c.news);
  }
}

}  // namespace
}  // namespace vm
