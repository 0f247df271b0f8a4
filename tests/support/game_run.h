#pragma once
// The game's own program run from a test, where no display exists: what the
// command line does before any window.
#include <string>

#include "support/replay_harness.h"

namespace vm::test {

struct GameRun {
  int status;  // the exit status, -1 when the game did not exit
  std::string out, err;
};

// Runs the game in `dir` with `args` (shell words) and no display variables,
// standard input from /dev/null; an option that gets as far as the window
// ends with status 1 and the display error. Leaves stdout.txt and
// stderr.txt in `dir`.
GameRun runGame(const TempDir& dir, const std::string& args);

}  // namespace vm::test
