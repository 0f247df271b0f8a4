// A fixture of the floor check: a machine folder that reaches into another
// and up into a layer, beside what it may include.
#include <SDL.h>
#include <unistd.h>

#include "platform/cups/cups_printer.h"
#include "platform/screen.h"
#include "platform/sdl/sdl_backend.h"
#include "store/answer_file.h"
