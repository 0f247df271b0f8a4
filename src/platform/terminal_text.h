#pragma once
// Text that the program writes to a terminal, made safe to show: whatever a
// user or a file put into it (a file name, an argument) reaches the terminal
// as one line of plain characters.
#include <string>
#include <string_view>

namespace vm {

// `text` as one line: UTF-8 characters as they are, but every control
// character (C0, DEL and C1) and every byte that is not part of a valid UTF-8
// character written as an escape: \n, \r, \t, else \xHH for each byte.
std::string escapedLine(std::string_view text);

}  // namespace vm
