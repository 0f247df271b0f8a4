#pragma once
// The game's own program run from a test, where no display exists: what the
// command line does before any window.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/replay_harness.h"

namespace vm::test {

struct GameRun {
  int status;  // the exit status, -1 when the game did not exit
  std::string out, err;
};

// The game's program where every user may run it. The build folder may lie
// in a folder only its owner can enter (a checkout in a fresh mktemp -d), so
// a test that runs the game as another user runs a copy in a folder of its
// own below /tmp, made once and removed when the test program ends.
inline const std::string& gameBinaryForEveryone() {
  struct Copy {
    std::string folder, program;
    Copy() {
      char name[] = "/tmp/visamestari-game-XXXXXX";
      if (::mkdtemp(name) == nullptr) {
        program = VISAMESTARI_GAME_BIN;
        return;
      }
      folder = name;
      program = folder + "/visamestari";
      std::error_code ec;
      std::filesystem::copy_file(VISAMESTARI_GAME_BIN, program, ec);
      if (ec || ::chmod(folder.c_str(), 0755) != 0 || ::chmod(program.c_str(), 0755) != 0)
        program = VISAMESTARI_GAME_BIN;
    }
    ~Copy() {
      std::error_code ec;
      if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
  };
  static const Copy copy;
  return copy.program;
}

// Runs the game in `dir` with `args` (shell words) and no display variables,
// standard input from /dev/null; an option that gets as far as the window
// ends with status 1 and the display error. Leaves stdout.txt and
// stderr.txt in `dir`. `shellFirst` runs in the same shell just before (a
// limit to set, a locale, say); without a locale of its own the messages are
// English. (Inline: the game's path is known to the test program.)
inline GameRun runGame(const TempDir& dir, const std::string& args,
                       const std::string& shellFirst = "") {
  // setpriv in `shellFirst` runs the game as another user.
  const std::string program = shellFirst.find("setpriv ") != std::string::npos
                                  ? gameBinaryForEveryone()
                                  : std::string(VISAMESTARI_GAME_BIN);
  // English messages unless `shellFirst` asks for another language.
  const std::string cmd = "cd '" + dir.path() + "' && export LC_ALL=C && unset LANGUAGE && " +
                          shellFirst + " env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                          program + "' " + args + " </dev/null >stdout.txt 2>stderr.txt";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir.file("stdout.txt")),
          readFile(dir.file("stderr.txt"))};
}

}  // namespace vm::test
