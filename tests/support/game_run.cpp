/*
 * Runs the game through the shell inside the test's folder with the display variables removed,
 * then returns its exit status and both output streams, read back from files there.
 */
#include "support/game_run.h"

#include <sys/wait.h>

#include <cstdlib>

namespace vm::test {

GameRun runGame(const TempDir& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.path() +
                          "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                          VISAMESTARI_GAME_BIN "' " + args + " </dev/null >stdout.txt 2>stderr.txt";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("stdout.txt")),
          readFile(dir.file("stderr.txt"))};
}

}  // namespace vm::test
