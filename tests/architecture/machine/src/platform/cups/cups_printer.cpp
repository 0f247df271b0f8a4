// A fixture of the floor check: the header of one machine library in the
// folder of another.
#include <SDL.h>
#include <cups/cups.h>
