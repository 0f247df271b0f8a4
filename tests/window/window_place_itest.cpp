// The window's size, place and full screen kept from one start to the next
// in the game's settings file, under an Xvfb of the test run: without a
// window manager (the test moves and resizes the window as one would, and
// takes the requests for full screen in its place), and under openbox
// (VISAMESTARI_WINDOW_MANAGER=openbox), which frames the window, puts it
// where it asks to be and gives it the screen for full screen.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window_place.h"
#include "support/replay_harness.h"
#include "window/x11_game.h"

// clang-format off
#include <X11/Xatom.h>
// clang-format on

namespace vm::test {
namespace {

using namespace std::chrono_literals;

std::string shown(const ScreenRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
         "+" + std::to_string(r.y);
}

// Where a window is on the screen: its picture area, and the frame around
// it (the window manager's window that holds it; without a manager the
// picture area itself).
struct Placed {
  ScreenRect client, frame;
  bool operator==(const Placed&) const = default;
};

std::string shown(const Placed& p) {
  return "picture area " + shown(p.client) + ", frame " + shown(p.frame);
}

Decorations frameOf(const Placed& p) {
  return {p.client.x - p.frame.x, p.client.y - p.frame.y,
          p.frame.x + p.frame.width - p.client.x - p.client.width,
          p.frame.y + p.frame.height - p.client.y - p.client.height};
}

Placed placedNow(Display* x, Window w) {
  Placed p;
  XWindowAttributes a{};
  const Window root = DefaultRootWindow(x);
  Window child = 0;
  if (!XGetWindowAttributes(x, w, &a) ||
      !XTranslateCoordinates(x, w, root, 0, 0, &p.client.x, &p.client.y, &child))
    return {};
  p.client.width = a.width;
  p.client.height = a.height;
  // Up to the window that is the root's child.
  Window top = w;
  for (;;) {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x, top, &r, &parent, &children, &n)) return {};
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  if (!XGetWindowAttributes(x, top, &a)) return {};
  p.frame = {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
  return p;
}

// Whether the window is where the window manager has put it: framed, with
// the frame it tells in _NET_FRAME_EXTENTS. Without a manager every window
// is where it is.
bool settled(Display* x, Window w, const Placed& p) {
  if (p.client.width == 0) return false;
  if (!underWindowManager()) return p.frame == p.client;
  const std::vector<long> e = longProperty(x, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (e.size() != 4) return false;
  const Decorations told{static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]),
                         static_cast<int>(e[3])};
  return frameOf(p) == told;
}

// Waits until the window has settled where `until` wants it; where it is.
Placed waitForPlace(Display* x, Window w, const std::function<bool(const Placed&)>& until) {
  // What moves the window, its frame or the frame's news reaches this
  // connection as an event.
  XSelectInput(x, w, StructureNotifyMask | PropertyChangeMask);
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask | PropertyChangeMask);
  Placed last;
  waitForX(
      x,
      [&] {
        last = placedNow(x, w);
        return settled(x, w, last) && until(last);
      },
      20s);
  return last;
}

Placed waitForPlace(Display* x, Window w) {
  return waitForPlace(x, w, [](const Placed&) { return true; });
}

// Waits until the window has settled at `at` (or the wait ends); where it is.
Placed waitForPlace(Display* x, Window w, const Placed& at) {
  return waitForPlace(x, w, [&](const Placed& p) { return p == at; });
}

ScreenRect screenOf(Display* x) {
  return {0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))};
}

// The screen without its panels, as the window manager (or the test in its
// place) tells it.
ScreenRect usableArea(Display* x) {
  const std::vector<long> a = longProperty(x, DefaultRootWindow(x), "_NET_WORKAREA", XA_CARDINAL);
  if (a.size() < 4) return screenOf(x);
  return {static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
          static_cast<int>(a[3])};
}

std::unique_ptr<Display, XCloser> rootWatch() {
  std::unique_ptr<Display, XCloser> watch(XOpenDisplay(nullptr));
  if (watch) {
    XSelectInput(watch.get(), DefaultRootWindow(watch.get()), SubstructureNotifyMask);
    XSync(watch.get(), False);
  }
  return watch;
}

class WindowPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XSetErrorHandler(ignoreXErrors);
    ASSERT_FALSE(displayName().empty()) << "the window tests need an X server";
  }
  void TearDown() override {
    // Without a manager the test itself said where the panel was.
    if (panel_ && !underWindowManager())
      XDeleteProperty(panel_.get(), DefaultRootWindow(panel_.get()),
                      XInternAtom(panel_.get(), "_NET_WORKAREA", False));
    panel_.reset();
  }
  std::optional<WindowPlace> kept() const { return parseWindowSettings(readFile(settings())); }
  std::string settings() const { return dir.file("config/visamestari/window.conf"); }
  // The games of one test share their settings folder.
  std::vector<std::string> env() const {
    return {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_CONFIG_HOME=" + dir.file("config")};
  }

  // A panel of `height` along the top of the screen, as a desktop has one:
  // under openbox a dock that reserves the strip, so that the manager takes
  // it from the usable area; without a manager the usable area that one
  // would tell.
  void addPanel(int height) {
    panel_.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(panel_);
    Display* x = panel_.get();
    const Window root = DefaultRootWindow(x);
    const ScreenRect screen = screenOf(x);
    const long area[4] = {0, height, screen.width, screen.height - height};
    if (!underWindowManager()) {
      XChangeProperty(x, root, XInternAtom(x, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
      XSync(x, False);
      return;
    }
    const Window dock = XCreateSimpleWindow(x, root, 0, 0, static_cast<unsigned>(screen.width),
                                            static_cast<unsigned>(height), 0, 0, 0);
    const Atom type = XInternAtom(x, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(x, dock, XInternAtom(x, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, screen.width - 1, 0, 0};
    XChangeProperty(x, dock, XInternAtom(x, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(x, dock, XInternAtom(x, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XSelectInput(x, root, PropertyChangeMask);
    XMapWindow(x, dock);
    const ScreenRect want{0, height, screen.width, screen.height - height};
    ASSERT_TRUE(waitForX(
        x, [&] { return usableArea(x) == want; }, 20s))
        << "the usable area stays " << shown(usableArea(x));
  }

  // Starts a game, waits for its window to settle and moves and resizes it
  // as a person would, through the window manager where there is one; where
  // it went.
  Placed startAndMove(const ScreenRect& to) {
    Game g(dir, env());
    const Window w = g.waitForWindow();
    EXPECT_NE(w, 0u) << g.errors();
    if (!w) return {};
    const Placed before = waitForPlace(g.x(), w);
    XMoveResizeWindow(g.x(), w, to.x, to.y, static_cast<unsigned>(to.width),
                      static_cast<unsigned>(to.height));
    XSync(g.x(), False);
    const Placed moved = waitForPlace(g.x(), w, [&](const Placed& p) {
      return p.client.width == to.width && p.client.height == to.height && p.frame != before.frame;
    });
    EXPECT_EQ(moved.client.width, to.width) << shown(moved);
    EXPECT_EQ(moved.client.height, to.height) << shown(moved);
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    EXPECT_EQ(g.errors(), "");
    return moved;
  }

  TempDir dir;
  std::unique_ptr<Display, XCloser> panel_;
};

// The first start on the screen of this Xvfb (VISAMESTARI_XVFB_SIZE), below a
// panel: the largest whole multiple of the picture that fits the usable area
// with the window's real frame, the frame centred on that area; that place is
// what the next start finds.
TEST_F(WindowPlaceTest, TheFirstStartIsCentredOnTheUsableAreaWithItsFrame) {
  constexpr int kPanel = 30;
  addPanel(kPanel);
  Game g(dir, env());
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  const Placed placed = waitForPlace(g.x(), w);
  const ScreenRect screen = screenOf(g.x());
  const ScreenRect usable = usableArea(g.x());
  ASSERT_EQ(usable.y, kPanel);
  const Decorations frame = frameOf(placed);
  if (underWindowManager()) {
    EXPECT_GT(frame.top, 0) << "openbox draws a title bar";
  } else {
    EXPECT_TRUE(frame == Decorations{}) << "no manager, no frame: " << shown(placed);
  }
  const ScreenRect& f = placed.frame;
  const int above = f.y - usable.y, below = usable.y + usable.height - f.y - f.height;
  const int before = f.x - usable.x, after = usable.x + usable.width - f.x - f.width;
  EXPECT_GE(std::min({above, below, before, after}), 0) << shown(placed);
  EXPECT_LE(std::abs(above - below), 1) << shown(placed);
  EXPECT_LE(std::abs(before - after), 1) << shown(placed);
  // A whole multiple, and the next one would not fit with the frame.
  const int k = placed.client.width / kScreenWidth;
  EXPECT_EQ(placed.client.width, k * kScreenWidth) << shown(placed);
  EXPECT_EQ(placed.client.height, k * kScreenHeight) << shown(placed);
  EXPECT_TRUE((k + 1) * kScreenWidth + frame.left + frame.right > usable.width ||
              (k + 1) * kScreenHeight + frame.top + frame.bottom > usable.height)
      << shown(placed);
  // The screens named in the README, as figures (on 1280 x 1024 twice the
  // picture fits only a frame without borders beside it).
  const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
  const std::map<std::string, int> multiples{{"1600x900", 1}, {"1920x1080", 2}};
  if (const auto m = multiples.find(size); m != multiples.end()) {
    EXPECT_EQ(k, m->second) << size;
  }
  std::printf(
      "first start on %s%s, usable %s: %s; frame %d,%d,%d,%d; %d px above the frame, %d below, "
      "%d left, %d right; %.0f %% of the screen\n",
      size.c_str(), underWindowManager() ? " under openbox" : "", shown(usable).c_str(),
      shown(placed).c_str(), frame.left, frame.top, frame.right, frame.bottom, above, below, before,
      after, 100.0 * placed.client.width * placed.client.height / (screen.width * screen.height));
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.errors(), "");
  const std::optional<WindowPlace> place = kept();
  ASSERT_TRUE(place) << readFile(settings());
  EXPECT_EQ(windowSettingsText(*place), windowSettingsText({placed.client, false, frame}));
}

// Each start opens where the one before ended: the window does not walk.
TEST_F(WindowPlaceTest, TenStartsInARowOpenAtTheSamePlace) {
  std::optional<Placed> first;
  // Once a start has missed the place, the next ones are only looked at.
  bool missed = false;
  for (int start = 1; start <= 10; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    Game g(dir, env());
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    const Placed placed =
        waitForPlace(g.x(), w, [&](const Placed& p) { return !first || missed || p == *first; });
    std::printf("start %2d: %s\n", start, shown(placed).c_str());
    if (!first) first = placed;
    missed = missed || !(placed == *first);
    EXPECT_EQ(shown(placed), shown(*first));
    g.sendClose();
    ASSERT_EQ(g.exitStatus(), 0) << g.errors();
    const std::optional<WindowPlace> place = kept();
    ASSERT_TRUE(place) << readFile(settings());
    EXPECT_EQ(shown(place->window), shown(first->client));
  }
}

TEST_F(WindowPlaceTest, AMovedAndResizedWindowComesBackAsItWas) {
  const Placed moved = startAndMove({30, 40, 1000, 700});
  ASSERT_EQ(moved.client.width, 1000);
  const std::optional<WindowPlace> place = kept();
  ASSERT_TRUE(place) << readFile(settings());
  EXPECT_EQ(windowSettingsText(*place), windowSettingsText({moved.client, false, frameOf(moved)}));
  Game g(dir, env());
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  const Placed again = waitForPlace(g.x(), w, moved);
  EXPECT_EQ(shown(again), shown(moved));
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
}

// Full screen and back gives the window its place again, within a game and
// from one game to the next; the command line chooses over what was kept.
TEST_F(WindowPlaceTest, FullScreenAndBackRestoreTheWindow) {
  const Placed moved = startAndMove({30, 40, 1000, 700});
  ASSERT_EQ(moved.client.width, 1000);
  std::unique_ptr<Display, XCloser> x(XOpenDisplay(nullptr));
  ASSERT_TRUE(x);
  const ScreenRect screen = screenOf(x.get());
  // Under a window manager full screen is the whole screen, frame and all.
  const auto fullScreen = [&](const Placed& p) {
    return !underWindowManager() || (p.client == screen && p.frame == screen);
  };
  {
    // F11 there and back, then there again, and the game ends in full screen.
    auto watch = rootWatch();
    ASSERT_TRUE(watch);
    Game g(dir, env());
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    EXPECT_EQ(shown(waitForPlace(g.x(), w, moved)), shown(moved));
    xdotool("key F11");
    EXPECT_EQ(nextFullScreenRequest(watch.get(), w), 1) << "F11";
    EXPECT_TRUE(fullScreen(waitForPlace(g.x(), w, fullScreen)));
    xdotool("key F11");
    EXPECT_EQ(nextFullScreenRequest(watch.get(), w), 0) << "F11 again";
    EXPECT_EQ(shown(waitForPlace(g.x(), w, moved)), shown(moved));
    xdotool("key F11");
    EXPECT_EQ(nextFullScreenRequest(watch.get(), w), 1) << "F11 a third time";
    EXPECT_TRUE(fullScreen(waitForPlace(g.x(), w, fullScreen)));
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    EXPECT_EQ(g.errors(), "");
    const std::optional<WindowPlace> place = kept();
    ASSERT_TRUE(place) << readFile(settings());
    EXPECT_EQ(windowSettingsText(*place), windowSettingsText({moved.client, true, frameOf(moved)}));
  }
  {
    // --window: the kept place, in a window.
    Game g(dir, env(), {"--window"});
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    EXPECT_EQ(shown(waitForPlace(g.x(), w, moved)), shown(moved));
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    const std::optional<WindowPlace> place = kept();
    ASSERT_TRUE(place) << readFile(settings());
    EXPECT_FALSE(place->fullscreen) << "--window started a window, and it ended as one";
  }
  writeFile(settings(), windowSettingsText({moved.client, true, frameOf(moved)}));
  {
    // Full screen as kept, and F11 back to the window it had.
    auto watch = rootWatch();
    ASSERT_TRUE(watch);
    Game g(dir, env());
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    EXPECT_TRUE(askedForFullScreen(watch.get(), w)) << "as kept";
    EXPECT_TRUE(fullScreen(waitForPlace(g.x(), w, fullScreen)));
    xdotool("key F11");
    // Past the requests to enter it: a window that starts in full screen
    // may ask the window manager once more after it is shown.
    int request = 1;
    while (request == 1) request = nextFullScreenRequest(watch.get(), w);
    EXPECT_EQ(request, 0) << "F11";
    EXPECT_EQ(shown(waitForPlace(g.x(), w, moved)), shown(moved));
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    EXPECT_EQ(g.errors(), "");
    const std::optional<WindowPlace> place = kept();
    ASSERT_TRUE(place) << readFile(settings());
    EXPECT_EQ(windowSettingsText(*place),
              windowSettingsText({moved.client, false, frameOf(moved)}));
  }
}

// What the window manager does on a click on the maximise button. Without a
// manager nobody would do it.
TEST_F(WindowPlaceTest, AMaximisedWindowKeepsTheSizeAndPlaceItHadBefore) {
  if (!underWindowManager()) GTEST_SKIP() << "only a window manager maximises";
  const Placed moved = startAndMove({30, 40, 1000, 700});
  ASSERT_EQ(moved.client.width, 1000);
  {
    Game g(dir, env());
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    EXPECT_EQ(shown(waitForPlace(g.x(), w, moved)), shown(moved));
    XEvent maximise{};
    maximise.xclient.type = ClientMessage;
    maximise.xclient.window = w;
    maximise.xclient.message_type = XInternAtom(g.x(), "_NET_WM_STATE", False);
    maximise.xclient.format = 32;
    maximise.xclient.data.l[0] = 1;  // add
    maximise.xclient.data.l[1] =
        static_cast<long>(XInternAtom(g.x(), "_NET_WM_STATE_MAXIMIZED_VERT", False));
    maximise.xclient.data.l[2] =
        static_cast<long>(XInternAtom(g.x(), "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    maximise.xclient.data.l[3] = 2;  // as a person asks
    XSendEvent(g.x(), DefaultRootWindow(g.x()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &maximise);
    XSync(g.x(), False);
    const ScreenRect usable = usableArea(g.x());
    const Placed maximised =
        waitForPlace(g.x(), w, [&](const Placed& p) { return p.frame == usable; });
    EXPECT_EQ(shown(maximised.frame), shown(usable));
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    EXPECT_EQ(g.errors(), "");
  }
  const std::optional<WindowPlace> place = kept();
  ASSERT_TRUE(place) << readFile(settings());
  EXPECT_EQ(shown(place->window), shown(moved.client));
  Game g(dir, env());
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  EXPECT_EQ(shown(waitForPlace(g.x(), w, moved)), shown(moved));
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
}

// A settings file that is not one the game wrote is passed over: the window
// opens as at the first start, and at the end a sound file takes its place
// (or, where a folder blocks it, one line says so).
TEST_F(WindowPlaceTest, ADamagedEmptyHugeOrUnreadableSettingsFileIsPassedOver) {
  const std::string sound = windowSettingsText({{30, 40, 1000, 700}, true, std::nullopt});
  struct Case {
    const char* what;
    std::string text;  // the file's bytes, unless it is made otherwise
    bool folder = false, pipe = false;
  };
  const Case cases[] = {
      {"damaged", sound.substr(0, sound.size() / 2) + "x=\x80\xff\n"},
      {"empty", ""},
      {"huge", sound + std::string(4 << 20, '#') + "=\n"},
      {"foreign", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"impossible sizes", "[visamestari window]\nx=0\ny=0\nwidth=0\nheight=-5\nfullscreen=1\n"},
      {"a folder in its place", "", true},
      {"a pipe in its place, which nobody writes", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir run;
    const std::string folder = run.file("config/visamestari");
    ASSERT_EQ(::mkdir(run.file("config").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/window.conf";
    if (c.folder) {
      ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    } else if (c.pipe) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      writeFile(file, c.text);
    }
    Game g(run, {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_CONFIG_HOME=" + run.file("config")});
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    // The first start's place with the frame the window has.
    const Placed placed = waitForPlace(g.x(), w);
    const ScreenRect want = firstStartWindow(usableArea(g.x()), frameOf(placed));
    EXPECT_EQ(shown(placed.client), shown(want));
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    const std::string errors = g.errors();
    if (c.folder) {
      EXPECT_NE(errors.find("visamestari: the window's size and position cannot be saved: "),
                std::string::npos)
          << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    } else {
      EXPECT_EQ(errors, "");
      // A pipe would hold up the reading below.
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      ASSERT_TRUE(S_ISREG(st.st_mode)) << "not replaced by a file";
      const std::optional<WindowPlace> place = parseWindowSettings(readFile(file));
      ASSERT_TRUE(place) << "not replaced by a sound file";
      EXPECT_EQ(windowSettingsText(*place), windowSettingsText({want, false, frameOf(placed)}));
    }
  }
}

}  // namespace
}  // namespace vm::test
