#pragma once
// The real game as a child process with its window on the test run's X
// server (an Xvfb), driven through xdotool, and its window's pixels compared
// with what the replay runner renders for the same keys.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/replay_harness.h"

// Last: the X headers define macros (None, Bool, True) that other headers use
// as names.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace vm::test {

// The intro alone takes about 12 s before its first key wait.
constexpr std::chrono::milliseconds kScreenTimeout = std::chrono::seconds(40);

std::string displayName();

// Whether a window manager (openbox) runs on the test's X server: set by
// VISAMESTARI_WINDOW_MANAGER=openbox, started and stopped with the server.
bool underWindowManager();

// Waits until `condition` holds, asking it again whenever the server sends
// `x` an event (the caller selects the events that may change the answer);
// whether it held within `timeout`.
bool waitForX(Display* x, const std::function<bool()>& condition,
              std::chrono::milliseconds timeout);

// The values of property `name` of window `w`, of format 32 and type `type`
// (XA_CARDINAL, XA_WINDOW...); none when it is not set.
std::vector<long> longProperty(Display* x, Window w, const char* name, Atom type);

// The game's switch for tests: its pauses and the intro's drawing go at the
// pace of the replay runner, so that a test needs not wait through them.
inline const std::string kHeadlessPace = "VISAMESTARI_TEST_HEADLESS_PACE=1";

// Runs xdotool with the given arguments (already quoted as the shell needs).
void xdotool(const std::string& args);
void setLayout(const std::string& layout);

// Types `answers` into the window that has the keyboard, each ended by
// Return. A "é" is typed as the dead acute and e, which needs a layout with
// that dead key.
void typeAnswers(const std::vector<std::string>& answers);

// A window that is gone while we look at it is no reason to end the test
// program; the look just finds nothing.
int ignoreXErrors(Display*, XErrorEvent*);

struct XCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// The game as a child process in its own folder, and its window on the
// server.
class Game {
 public:
  // How the game's standard streams are when it starts: stdin and stdout
  // those of the test, stderr a file (errors() reads it); or, as a launcher
  // may start it, stdout and stderr closed, or all three.
  enum class Streams { kStderrToFile, kOutputsClosed, kAllClosed };

  // `env` entries are NAME=VALUE; NAME alone removes the variable. The
  // game keeps its settings in a folder of its own, never in those of the
  // person who runs the tests, unless `env` sets XDG_CONFIG_HOME. `args`
  // go on the game's command line; `binary` is the game of this build when
  // empty.
  explicit Game(const TempDir& dir,
                std::vector<std::string> env = {"VISAMESTARI_SEED=1", kHeadlessPace},
                std::vector<std::string> args = {}, std::string binary = {},
                Streams streams = Streams::kStderrToFile);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  Display* x() const { return x_.get(); }
  pid_t pid() const { return pid_; }
  std::string errors() const;

  // The exit status, once the process has ended within `timeout`.
  std::optional<int> exitStatus(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The game's mapped top-level window, found by its process id.
  Window findWindow() const;
  // Waits for the window and gives it the keyboard.
  Window waitForWindow(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Gives the keyboard to the window found before (there is no window
  // manager to do it).
  void focus();
  // What a window manager sends when the close button is clicked.
  void sendClose();

 private:
  std::unique_ptr<Display, XCloser> x_;
  TempDir settings_;
  std::string stderrPath_;
  pid_t pid_ = -1;
  Window window_ = 0;
  std::optional<int> status_;
};

// Whether window `w` asked for full screen: in its state property, set before
// it was mapped, or in a message to the window manager (the root window),
// which `watch` has been listening for since before the game started.
bool askedForFullScreen(Display* watch, Window w);

// The next full-screen request of window `w` to the window manager: 1 to
// enter full screen, 0 to leave it, -1 if none comes within 20 s (a hang).
// `watch` listens to the root window.
int nextFullScreenRequest(Display* watch, Window w);

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
};

Picture grab(Display* x, Window w);

// A box of screen pixels, both corners included.
struct PixelBox {
  int left, top, right, bottom;
};

// Screen pixels that the window does not show in their palette colour: at a
// whole multiple their whole block, at other sizes the window pixel in the
// middle of their area (platform/scaling.h says where the picture goes), so a
// blurred, stretched or misplaced picture counts too. Inside
// `blinking`, a pixel of colour 3 or 11 may show either of the two: the
// arrows there change colour by the real clock.
long mismatches(const Picture& p, const Framebuffer& fb,
                const std::vector<PixelBox>& blinking = {});

// The palette colour of screen pixel (x, y) as the window shows it (as
// `mismatches` looks at it), -1 when that is not one palette colour.
int shownColor(const Picture& p, int x, int y);

// Keeps what the window showed, for a look after a failure; the file name.
std::string savePicture(const Picture& p, const std::string& name);

// Waits until the window shows the replay's shot `name`; the mismatching
// pixels of the last look, which is saved when it is not 0.
long waitForScreen(Game& g, Window w, const ReplayResult& r, const std::string& name,
                   const std::vector<PixelBox>& blinking = {},
                   std::chrono::milliseconds timeout = kScreenTimeout);

}  // namespace vm::test
