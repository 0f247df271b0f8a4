/*
 * Cuts the flat cell grid into row views, trims each without copying, and lets appendVisibleUtf8
 * fill that row's string.
 */
#include "platform/screen_text.h"

#include <string_view>

#include "platform/cp850.h"

namespace vm {

std::array<std::string, kTextRows> screenTextLines(const TextGrid& grid) {
  std::array<std::string, kTextRows> lines;
  for (int row = 0; row < kTextRows; ++row) {
    std::string_view cells(&grid.cells[static_cast<size_t>(row * kTextColumns)], kTextColumns);
    const size_t first = cells.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;
    // A non-blank exists here, so the last search succeeds; first 2 and last 5 keep 4 cells, inner
    // blanks included.
    cells = cells.substr(first, cells.find_last_not_of(' ') - first + 1);
    appendVisibleUtf8(lines[static_cast<size_t>(row)], cells);
  }
  return lines;
}

}  // namespace vm
