// A fixture of the floor check: a machine folder the check does not know.
#include "platform/screen.h"
