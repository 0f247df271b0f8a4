/*
 * Turns a grid of text cells and colours into UTF-8 lines, and works out what to tell a reader
 * when one grid replaces another. Nothing is remembered between calls: readerNews compares the two
 * grids it is given, taking their text from screenTextLines and finding highlights and the
 * editor's mark by colour. Rows and columns count from 1 but offsets into a row's view from 0,
 * hence the + 1 in the calls to colorAt.
 */
#include "platform/screen_text.h"

#include "platform/cp850.h"

namespace vm {

namespace {

constexpr char kEditorMark = '_';

// The view points into `grid` and must not outlive it.
std::string_view rowCells(const TextGrid& grid, int row) {
  return {&grid.cells[static_cast<size_t>((row - 1) * kTextColumns)], kTextColumns};
}

// The colour of the row's first character; 0 for an empty row.
int rowColor(const TextGrid& grid, int row) {
  const size_t first = rowCells(grid, row).find_first_not_of(' ');
  return first == std::string_view::npos ? 0 : grid.colorAt(row, static_cast<int>(first) + 1);
}

bool endsInMark(const TextGrid& grid, int row) {
  const std::string_view cells = rowCells(grid, row);
  const size_t last = cells.find_last_not_of(' ');
  if (last == std::string_view::npos || cells[last] != kEditorMark) return false;
  const int column = static_cast<int>(last) + 1;
  if (grid.colorAt(row, column) != palette::kLightRed) return false;
  // Blanks before the mark are skipped, so the colour compared is that of the nearest character to
  // its left.
  const size_t before = cells.find_last_not_of(' ', last == 0 ? 0 : last - 1);
  return last == 0 || before == std::string_view::npos ||
         grid.colorAt(row, static_cast<int>(before) + 1) != palette::kLightRed;
}

std::string lineOf(std::string_view cells) {
  std::string line;
  const size_t first = cells.find_first_not_of(' ');
  if (first == std::string_view::npos) return line;
  appendVisibleUtf8(line, cells.substr(first, cells.find_last_not_of(' ') - first + 1));
  return line;
}

std::string utf8Of(std::string_view cp850) {
  std::string out;
  appendVisibleUtf8(out, cp850);
  return out;
}

}  // namespace

int editorMarkRow(const TextGrid& grid) {
  for (int row = 1; row <= kTextRows; ++row)
    if (endsInMark(grid, row)) return row;
  return 0;
}

std::array<std::string, kTextRows> screenTextLines(const TextGrid& grid) {
  std::array<std::string, kTextRows> lines;
  const int mark = editorMarkRow(grid);
  for (int row = 1; row <= kTextRows; ++row) {
    std::string_view cells = rowCells(grid, row);
    // The mark is the last non-blank, so cutting at its offset drops it and the blanks after it; a
    // mark in the first column leaves an empty view.
    if (row == mark) cells = cells.substr(0, cells.find_last_not_of(' '));
    lines[static_cast<size_t>(row - 1)] = lineOf(cells);
  }
  return lines;
}

bool rowHighlighted(const TextGrid& grid, int row) {
  const int color = rowColor(grid, row);
  // This also turns away an empty row, whose colour is 0, so the column found below is a real one
  // and an empty neighbour cannot match it.
  if (color < 9) return false;
  const size_t column = rowCells(grid, row).find_first_not_of(' ');
  for (const int beside : {row - 1, row + 1}) {
    if (beside < 1 || beside > kTextRows) continue;
    // For example, a row starting in colour 12 needs a neighbour starting in 4 at the same column.
    if (rowCells(grid, beside).find_first_not_of(' ') == column &&
        rowColor(grid, beside) == color - 8)
      return true;
  }
  return false;
}

std::vector<std::string> readerNews(const TextGrid& before, std::string_view noteBefore,
                                    const TextGrid& after, const ReaderWords& words) {
  const auto was = screenTextLines(before);
  const auto is = screenTextLines(after);
  std::vector<int> changed;
  for (int row = 1; row <= kTextRows; ++row)
    if (was[static_cast<size_t>(row - 1)] != is[static_cast<size_t>(row - 1)])
      changed.push_back(row);
  // Typing: the editor's line alone changed, and it is the same line.
  const int mark = editorMarkRow(after);
  // If the mark has moved to another row, the changes are told as usual.
  if (changed.size() == 1 && mark != 0 && changed[0] == mark && editorMarkRow(before) == mark)
    changed.clear();

  std::vector<std::string> news;
  std::string chosen;
  for (const int row : changed) {
    const std::string& line = is[static_cast<size_t>(row - 1)];
    if (line.empty()) continue;
    news.push_back(line);
    // Only the first highlighted row among the changed ones is announced as chosen.
    if (chosen.empty() && rowHighlighted(after, row)) chosen = utf8Of(words.chosen) + line;
  }
  if (!chosen.empty()) news.push_back(chosen);
  for (int row = 1; row <= kTextRows; ++row) {
    const std::string& line = is[static_cast<size_t>(row - 1)];
    // Rows with changed text were dealt with above. This pass finds a highlight that moved while
    // the text stayed, which the lines cannot show because they carry no colour.
    if (line.empty() || line != was[static_cast<size_t>(row - 1)]) continue;
    if (rowHighlighted(after, row) && !rowHighlighted(before, row)) news.push_back(line);
  }
  if (!words.note.empty() && (words.note != noteBefore || !news.empty()))
    news.push_back(utf8Of(words.note));
  return news;
}

}  // namespace vm
