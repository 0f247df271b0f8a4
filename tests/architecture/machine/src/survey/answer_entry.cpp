// A fixture of the floor check: a layer that reaches into a machine folder.
#include "platform/screen.h"
#include "platform/sdl/sdl_backend.h"
