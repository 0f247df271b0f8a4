#pragma once
// The one question the command line asks of the terminal.

namespace vm {

// True when standard input is a terminal, so that a person can be asked.
bool standardInputIsTerminal();

}  // namespace vm
