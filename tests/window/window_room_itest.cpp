// The game's window in shared rooms of the room tests' scripted server: in
// one that takes requests and never answers them, the window stays live
// while a request hangs, its close button ends the game at once, and a key
// ends a view's look at the room that hangs; in one that is full, the
// player is told once the analysis is left.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "room/shell_process.h"
#include "support/replay_harness.h"
#include "support/survey_script.h"
#include "window/x11_game.h"

// After the program's headers: Xlib's macros (Status, None) would rename
// what they declare.
#include <X11/Xutil.h>

namespace vm::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The scripted server, stopped with the object.
class SilentServer {
 public:
  SilentServer() { pid_ = startScriptedServer(VISAMESTARI_ROOM_HOSTILE, portFile()); }
  ~SilentServer() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    finish(pid_);
  }
  std::string room(const std::string& name = "silent-window") const {
    return "http://127.0.0.1:" + readFile(portFile()) + "/huoneet/" + name + "/";
  }
  // Whether a request of the room has come (and is left unanswered).
  bool asked() const { return gets("silent-window") > 0; }
  // How many GETs of room `name` have come.
  int gets(const std::string& name) const {
    if (!fileExists(portFile() + ".log")) return 0;
    const std::string log = readFile(portFile() + ".log");
    int n = 0;
    for (size_t at = log.find(name + " GET"); at != std::string::npos;
         at = log.find(name + " GET", at + 1))
      ++n;
    return n;
  }
  // A "hushed" room leaves its next request unanswered.
  void hush() const { writeFile(portFile() + ".hush", ""); }
  std::string portFile() const { return dir_.file("port"); }

 private:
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

TEST(WindowRoom, AKeyIsAnsweredAtOnceWhileAViewsLookAtTheRoomHangs) {
  XSetErrorHandler(ignoreXErrors);
  ASSERT_FALSE(displayName().empty()) << "the window tests need an X server";
  setLayout("us");
  const SilentServer server;
  const std::string room = server.room("hushed-window");
  // Two players in the room, and what their chooser shows.
  const auto answers = [](const std::string& name) {
    return makeAnswers(name, [](int n) { return numbered("vastaus ", n); });
  };
  TempDir players;
  writeFile(players.file("script.txt"), kIntroKeys + surveyKeys(answers("p1")) + "{Enter}" +
                                            surveyKeys(answers("p2")) + "{Enter}4{Enter}");
  ASSERT_EQ(
      finish(spawnShell("cd '" + players.path() + "' && XDG_DATA_HOME='" + players.file("data") +
                        "' exec '" VISAMESTARI_REPLAY_BIN "' --room '" + room + "' script.txt")),
      0);
  TempDir rendered;
  writeFile(rendered.file("vastot.dat"), recordBytes({answers("p1"), answers("p2")}));
  const ReplayResult r = runScript(
      rendered, "{shot title}" + kIntroKeys + "{shot menu}2{Enter}{shot first}{Right}{shot second}",
      withSeed(1));
  ASSERT_EQ(r.status, 3);
  const std::vector<PixelBox> arrows = {{38, 131, 47, 139}, {193, 131, 202, 139}};

  TempDir dir;
  Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_DATA_HOME=" + dir.file("data")},
         {"--room", room});
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
  xdotool("key Return Return");
  ASSERT_EQ(waitForScreen(g, w, r, "menu"), 0);
  xdotool("key 2 Return");
  ASSERT_EQ(waitForScreen(g, w, r, "first", arrows), 0) << g.errors();

  // The view's next look gets no answer (for 5 s); a key meanwhile is
  // answered long before that, with the name its own read brings.
  const int before = server.gets("hushed-window");
  server.hush();
  const auto hushed = SteadyClock::now();
  while (server.gets("hushed-window") == before && SteadyClock::now() - hushed < 10s)
    std::this_thread::sleep_for(5ms);
  ASSERT_GT(server.gets("hushed-window"), before) << "no look";
  const auto pressed = SteadyClock::now();
  xdotool("key Right");
  EXPECT_EQ(waitForScreen(g, w, r, "second", arrows, 4s), 0);
  const auto answered = std::chrono::duration<double>(SteadyClock::now() - pressed).count();
  std::printf("window: a key during a look that hangs answered after %.2f s\n", answered);
  EXPECT_LT(answered, 2.0) << "the key waited for the look";
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
}

// A window shown below `under` named `title`, other than `game` (a window
// manager puts each in a frame of its own); 0 when there is none.
Window otherWindowNamed(Display* x, Window game, const std::string& title, Window under = None) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, under == None ? DefaultRootWindow(x) : under, &root, &parent, &children,
                  &count))
    return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    if (children[i] == game) continue;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x, children[i], &a) || a.map_state != IsViewable) continue;
    // The name as the window gives it, whatever its encoding's type.
    XTextProperty name;
    if (XGetWMName(x, children[i], &name) && name.value) {
      if (title == reinterpret_cast<const char*>(name.value)) found = children[i];
      XFree(name.value);
    }
    if (found == 0) found = otherWindowNamed(x, game, title, children[i]);
  }
  if (children) XFree(children);
  return found;
}

// Whether `over` is stacked above `under` among the root's windows (the
// frames a window manager puts them in, when it does).
bool stackedAbove(Display* x, Window over, Window under) {
  const auto topLevel = [x](Window w) {
    for (;;) {
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(x, w, &root, &parent, &children, &count)) return w;
      if (children) XFree(children);
      if (parent == root || parent == None) return w;
      w = parent;
    }
  };
  const Window a = topLevel(over);
  const Window b = topLevel(under);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return false;
  // Bottom first.
  int at = -1;
  int belowAt = -1;
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == a) at = static_cast<int>(i);
    if (children[i] == b) belowAt = static_cast<int>(i);
  }
  if (children) XFree(children);
  return at >= 0 && belowAt >= 0 && at > belowAt;
}

// Waits until `done` holds, for at most `timeout`.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds timeout) {
  for (const auto end = SteadyClock::now() + timeout; !done();) {
    if (SteadyClock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// In a window without a window manager; under openbox (the test's
// window.openbox. run), in full screen.
TEST(WindowRoom, AFullRoomIsToldOverTheWindowOnceTheAnalysisIsLeft) {
  XSetErrorHandler(ignoreXErrors);
  ASSERT_FALSE(displayName().empty()) << "the window tests need an X server";
  setLayout("us");
  // The survey's keys for the replay runner and for xdotool.
  std::string script = "{Enter}pelaaja{Enter}";
  std::string typed = "Return p e l a a j a Return";
  for (int q = 2; q <= 100; ++q) {
    script += "v{Enter}";
    typed += " v Return";
  }
  TempDir rendered;
  const ReplayResult r = runScript(rendered,
                                   "{shot title}" + kIntroKeys + "{shot menu}" + script +
                                       "{shot analysis}{Enter}{shot menu_again}",
                                   withSeed(1));
  ASSERT_EQ(r.status, 3);

  const SilentServer server;
  TempDir dir;
  std::vector<std::string> args = {"--room", server.room("full-window")};
  if (underWindowManager()) args.push_back("--fullscreen");
  Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_DATA_HOME=" + dir.file("data")}, args);
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
  xdotool("key Return Return");
  ASSERT_EQ(waitForScreen(g, w, r, "menu"), 0);
  xdotool("key --delay 5 " + typed);
  // The analysis is the one of any survey; stderr has said why the survey
  // waits, and nothing stands over the window yet.
  ASSERT_EQ(waitForScreen(g, w, r, "analysis", {}, 30s), 0);
  EXPECT_NE(g.errors().find("the room is full: the server takes no larger file (413)"),
            std::string::npos)
      << g.errors();
  EXPECT_GT(readFile(dir.file("data/visamestari/outbox.dat")).size(), 0u);
  EXPECT_EQ(otherWindowNamed(g.x(), w, "Visamestari"), 0u);
  xdotool("key Return");
  Window box = 0;
  ASSERT_TRUE(waitFor([&] { return (box = otherWindowNamed(g.x(), w, "Visamestari")) != 0; }, 20s))
      << "no notice over the window: " << g.errors();
  EXPECT_TRUE(stackedAbove(g.x(), box, w));
  // It goes with its key, and the game goes on at the menu behind it.
  xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_TRUE(waitFor([&] { return otherWindowNamed(g.x(), w, "Visamestari") == 0; }, 20s));
  g.focus();
  EXPECT_EQ(waitForScreen(g, w, r, "menu_again"), 0);
  xdotool("key 4 Return");
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
}

}  // namespace
}  // namespace vm::test
