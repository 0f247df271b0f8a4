// A fixture of the floor check: the portable platform that reaches into a
// machine folder.
#include "platform/screen.h"
#include "platform/posix/terminal.h"
