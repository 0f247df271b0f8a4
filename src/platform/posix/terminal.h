#pragma once
// What the command line asks of the terminal, and the standard streams it
// may find closed.

namespace vm {

// True when standard input is a terminal, so that a person can be asked.
bool standardInputIsTerminal();

// True when standard output is a terminal, which takes colours.
bool standardOutputIsTerminal();

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed at
// start, so that no file or connection the program opens later takes the
// number of a standard stream (an error line meant for stderr would land in
// it). The first call of every main. False when one could not be opened.
bool openClosedStandardStreams();

}  // namespace vm
