// A fixture of the floor check: so may the replay runner.
#include "platform/headless/headless_backend.h"
#include "shell/run_program.h"
