#pragma once
// A fixture of the floor check: a foundation header that reaches up to the
// shell and sideways into a library of the machine.
#include <SDL.h>

#include "shell/main_menu.h"
