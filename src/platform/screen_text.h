#pragma once
// The screen's text as lines, for a reader that cannot see the picture: what
// it shows, and what to say when it changes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framebuffer.h"

namespace vm {

// Each text row of `grid` as one line of UTF-8, top row first: every byte as
// the character it shows (control bytes as the pictures of control codes, as
// wherever text leaves the program), without the blanks at either end and
// without the answer editor's mark, so an empty row (or an editor's empty
// line) is an empty line.
std::array<std::string, kTextRows> screenTextLines(const TextGrid& grid);

// The row (1 to 30) that ends in the answer editor's mark, 0 when none does:
// a light red "_" as the last character of its row, alone or after text of
// another colour (an answer shown in the views is never light red after a
// light red name).
int editorMarkRow(const TextGrid& grid);

// Whether `row` (1 to 30) is shown highlighted: its text starts in a bright
// colour (9 to 15) in the column where a row beside it starts in the dim
// colour of the same hue, as the highlighted item of a list among the others.
bool rowHighlighted(const TextGrid& grid, int row);

// What the program says to a reader beyond the screen's text, in its
// language (code page 850).
struct ReaderWords {
  // Of the screen: the chooser's position, say; empty for nothing.
  std::string note;
  // Put before the highlighted row of a screen that is new ("Valittuna: ").
  std::string chosen;
};

// What a reader is told when the screen goes from `before` (with the note
// told then) to `after` (with `words`); UTF-8 lines, none when there is
// nothing new:
// - the rows whose text changed, in order, empty ones left out; but nothing
//   when only the editor's line changed (typing is never read back key by
//   key: the line stands in screenTextLines, for a reader to read on demand);
// - a highlight that moved: the text of the row now highlighted; on a screen
//   that is new, words.chosen and that row after its rows;
// - words.note, when it is new or something else is said.
std::vector<std::string> readerNews(const TextGrid& before, std::string_view noteBefore,
                                    const TextGrid& after, const ReaderWords& words);

}  // namespace vm
