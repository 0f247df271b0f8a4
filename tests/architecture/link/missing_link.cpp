// A fixture of the link check: a library that asks the POSIX files whether
// input is a terminal but declares only the portable platform.
#include "platform/posix/terminal.h"

namespace vm {

bool askedWhetherInputIsATerminal() {
  return standardInputIsTerminal();
}

}  // namespace vm
