/*
 * Asks isatty about descriptor 0; an error counts as no terminal.
 */
#include "platform/posix/terminal.h"

#include <unistd.h>

namespace vm {

bool standardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

}  // namespace vm
