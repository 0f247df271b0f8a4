// A fixture of the floor check: the mains may include every machine folder.
#include "platform/cups/cups_printer.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/run_program.h"
