#pragma once
// The game's own program run from a test, where no display exists: what the
// command line does before any window.
#include <sys/wait.h>

#include <cstdlib>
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
// stderr.txt in `dir`. `shellFirst` runs in the same shell just before (a
// limit to set, say). (Inline: the game's path is known to the test program.)
inline GameRun runGame(const TempDir& dir, const std::string& args,
                       const std::string& shellFirst = "") {
  const std::string cmd = "cd '" + dir.path() + "' && " + shellFirst +
                          " env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                          VISAMESTARI_GAME_BIN "' " + args + " </dev/null >stdout.txt 2>stderr.txt";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("stdout.txt")),
          readFile(dir.file("stderr.txt"))};
}

}  // namespace vm::test
