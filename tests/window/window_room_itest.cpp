// The game's window in a shared room whose server takes requests and never
// answers them (the room tests' scripted server): the window stays live
// while a request hangs, and its close button ends the game at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "room/shell_process.h"
#include "support/replay_harness.h"
#include "window/x11_game.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The scripted server, stopped with the object.
class SilentServer {
 public:
  SilentServer() {
    pid_ = spawnShell("exec python3 '" VISAMESTARI_ROOM_HOSTILE "' '" + portFile() + "'");
    for (const auto end = SteadyClock::now() + 20s;
         !fileExists(portFile()) && SteadyClock::now() < end;)
      std::this_thread::sleep_for(10ms);
  }
  ~SilentServer() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    finish(pid_);
  }
  std::string room() const {
    return "http://127.0.0.1:" + readFile(portFile()) + "/huoneet/silent-window/";
  }
  // Whether a request of the room has come (and is left unanswered).
  bool asked() const {
    return fileExists(portFile() + ".log") &&
           readFile(portFile() + ".log").find("silent-window GET") != std::string::npos;
  }

 private:
  std::string portFile() const { return dir_.file("port"); }
  TempDir dir_;
  pid_t pid_ = -1;
};

TEST(WindowRoom, WhileARequestHangsTheWindowIsRedrawnAndItsCloseEndsTheGame) {
  XSetErrorHandler(ignoreXErrors);
  ASSERT_FALSE(displayName().empty()) << "the window tests need an X server";
  setLayout("us");
  const SilentServer server;
  TempDir rendered;
  const ReplayResult r =
      runScript(rendered, "{shot title}" + kIntroKeys + "{shot menu}2{shot two}", withSeed(1));
  ASSERT_EQ(r.status, 3);

  TempDir dir;
  Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_DATA_HOME=" + dir.file("data")},
         {"--room", server.room()});
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
  xdotool("key Return Return");
  ASSERT_EQ(waitForScreen(g, w, r, "menu"), 0);
  // The view by player reads the room, which never answers (for 5 s).
  xdotool("key 2 Return");
  const auto pressed = SteadyClock::now();
  while (!server.asked() && SteadyClock::now() - pressed < 5s) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(server.asked());

  // The window, resized meanwhile, is drawn anew at its new size.
  XResizeWindow(g.x(), w, 1000, 700);
  XSync(g.x(), False);
  EXPECT_EQ(waitForScreen(g, w, r, "two", {}, 4s), 0);
  // The close button ends the game at once, without waiting the request out.
  const auto closed = SteadyClock::now();
  EXPECT_LT(closed - pressed, 5s) << "the request ended before the window was looked at";
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_LT(SteadyClock::now() - closed, 2s);
  EXPECT_EQ(g.findWindow(), 0u);
}

}  // namespace
}  // namespace vm::test
