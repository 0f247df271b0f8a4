// The window's size, place and full screen kept from one start to the next
// in the game's settings file, under an Xvfb of the test run (there is no
// window manager: the test moves and resizes the window as one would, and
// takes the requests for full screen in its place).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window_place.h"
#include "support/replay_harness.h"
#include "window/x11_game.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

std::string shown(const ScreenRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
         "+" + std::to_string(r.y);
}

// Where the window is now, as the X server has it.
ScreenRect windowRect(Display* x, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(x, w, &a)) return {};
  return {a.x, a.y, a.width, a.height};
}

// Waits until the window is at `want`; the last place seen.
ScreenRect waitForRect(Display* x, Window w, const ScreenRect& want) {
  ScreenRect now;
  for (const auto end = SteadyClock::now() + 20s; SteadyClock::now() < end;) {
    now = windowRect(x, w);
    if (now == want) break;
    std::this_thread::sleep_for(20ms);
  }
  return now;
}

std::unique_ptr<Display, XCloser> rootWatch() {
  std::unique_ptr<Display, XCloser> watch(XOpenDisplay(nullptr));
  if (watch) {
    XSelectInput(watch.get(), DefaultRootWindow(watch.get()), SubstructureNotifyMask);
    XSync(watch.get(), False);
  }
  return watch;
}

ScreenRect screenOf(Display* x) {
  return {0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x))};
}

class WindowPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XSetErrorHandler(ignoreXErrors);
    ASSERT_FALSE(displayName().empty()) << "the window tests need an X server";
  }
  std::optional<WindowPlace> kept() const { return parseWindowSettings(readFile(settings())); }
  std::string settings() const { return dir.file("config/visamestari/window.conf"); }
  // The games of one test share their settings folder.
  std::vector<std::string> env() const {
    return {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_CONFIG_HOME=" + dir.file("config")};
  }
  TempDir dir;
};

// The first start on the screen of this Xvfb (VISAMESTARI_XVFB_SIZE): the
// largest whole multiple of the picture that fits with a title bar, centred;
// that place is what the next start finds.
TEST_F(WindowPlaceTest, TheFirstStartIsAsLargeAsAWholeMultipleFits) {
  Game g(dir, env());
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  const ScreenRect screen = screenOf(g.x());
  const ScreenRect want = firstStartWindow(screen, kTypicalDecorations);
  // The screens named in the README, as figures.
  const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
  const std::map<std::string, std::string> figures{{"1600x900", "640x480+480+230"},
                                                   {"1920x1080", "1280x960+320+80"},
                                                   {"1280x1024", "1280x960+0+52"}};
  if (const auto f = figures.find(size); f != figures.end()) {
    EXPECT_EQ(shown(want), f->second);
  }
  const ScreenRect seen = waitForRect(g.x(), w, want);
  EXPECT_EQ(shown(seen), shown(want));
  std::printf("first start on %s: %s, %.0f %% of the screen\n", size.c_str(), shown(seen).c_str(),
              100.0 * seen.width * seen.height / (screen.width * screen.height));
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.errors(), "");
  const std::optional<WindowPlace> place = kept();
  ASSERT_TRUE(place) << readFile(settings());
  EXPECT_EQ(shown(place->window), shown(want));
  EXPECT_FALSE(place->fullscreen);
}

TEST_F(WindowPlaceTest, SizePlaceAndFullScreenAreThereAtTheNextStartAndTheCommandLineWins) {
  const ScreenRect moved{30, 40, 1000, 700};
  {
    // Moved and resized, then full screen with F11.
    auto watch = rootWatch();
    ASSERT_TRUE(watch);
    Game g(dir, env());
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    XMoveResizeWindow(g.x(), w, moved.x, moved.y, moved.width, moved.height);
    XSync(g.x(), False);
    ASSERT_EQ(shown(waitForRect(g.x(), w, moved)), shown(moved));
    xdotool("key F11");
    EXPECT_EQ(nextFullScreenRequest(watch.get(), w), 1) << "F11";
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    EXPECT_EQ(g.errors(), "");
    const std::optional<WindowPlace> place = kept();
    ASSERT_TRUE(place) << readFile(settings());
    EXPECT_EQ(shown(place->window), shown(moved));
    EXPECT_TRUE(place->fullscreen);
  }
  {
    // --window: the remembered size and place, in a window.
    Game g(dir, env(), {"--window"});
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    EXPECT_EQ(shown(waitForRect(g.x(), w, moved)), shown(moved));
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    const std::optional<WindowPlace> place = kept();
    ASSERT_TRUE(place) << readFile(settings());
    EXPECT_EQ(shown(place->window), shown(moved));
    EXPECT_FALSE(place->fullscreen) << "--window started a window, and it ended as one";
  }
  // Full screen once more, by hand, for the start without options.
  writeFile(settings(), windowSettingsText({moved, true}));
  {
    auto watch = rootWatch();
    ASSERT_TRUE(watch);
    Game g(dir, env());
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    EXPECT_TRUE(askedForFullScreen(watch.get(), w)) << "as remembered";
    // Back from full screen to the window it had.
    xdotool("key F11");
    EXPECT_EQ(nextFullScreenRequest(watch.get(), w), 0) << "F11 again";
    EXPECT_EQ(shown(waitForRect(g.x(), w, moved)), shown(moved));
    g.sendClose();
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    EXPECT_EQ(g.errors(), "");
    const std::optional<WindowPlace> place = kept();
    ASSERT_TRUE(place) << readFile(settings());
    EXPECT_EQ(*place, (WindowPlace{moved, false}));
  }
}

// A settings file that is not one the game wrote is passed over: the window
// opens as at the first start, and at the end a sound file takes its place
// (or, where a folder blocks it, one line says so).
TEST_F(WindowPlaceTest, ADamagedEmptyHugeOrUnreadableSettingsFileIsPassedOver) {
  const std::string sound = windowSettingsText({{30, 40, 1000, 700}, true});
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
    const ScreenRect want = firstStartWindow(screenOf(g.x()), kTypicalDecorations);
    EXPECT_EQ(shown(waitForRect(g.x(), w, want)), shown(want));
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
      EXPECT_EQ(*place, (WindowPlace{want, false}));
    }
  }
}

}  // namespace
}  // namespace vm::test
