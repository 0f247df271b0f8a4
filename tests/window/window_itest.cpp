// The real game in a real X window (an Xvfb of the test run), driven through
// xdotool and compared pixel by pixel with scripted runs of the replay runner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cp850.h"
#include "results/survey_script.h"
#include "support/replay_harness.h"

// Last: the X headers define macros (None, Bool, True) that other headers use
// as names.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace vm::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// The intro alone takes about 12 s before its first key wait.
constexpr auto kScreenTimeout = 40s;

std::string displayName() {
  const char* d = std::getenv("DISPLAY");
  return d ? d : "";
}

// Runs xdotool with the given arguments (already quoted as the shell needs).
void xdotool(const std::string& args) {
  const std::string cmd = "xdotool " + args;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

void setLayout(const std::string& layout) {
  const std::string cmd = "setxkbmap -display '" + displayName() + "' " + layout;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

struct XCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// The game as a child process in its own folder, and its window on the
// server.
class Game {
 public:
  // `env` entries are NAME=VALUE; NAME alone removes the variable.
  Game(const TempDir& dir, std::vector<std::string> env = {"VISAMESTARI_SEED=1"}) {
    x_.reset(XOpenDisplay(nullptr));
    stderrPath_ = dir.file("stderr.txt");
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(120);
      const int fd = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, 2);
      for (const auto& e : env) {
        const auto eq = e.find('=');
        if (eq == std::string::npos)
          unsetenv(e.c_str());
        else
          setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
      execl(VISAMESTARI_GAME_BIN, VISAMESTARI_GAME_BIN, static_cast<char*>(nullptr));
      _exit(121);
    }
  }

  ~Game() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  Display* x() const { return x_.get(); }
  pid_t pid() const { return pid_; }
  std::string errors() const { return readFile(stderrPath_); }

  // The exit status, once the process has ended within `timeout`.
  std::optional<int> exitStatus(std::chrono::milliseconds timeout = 10s) {
    const auto end = SteadyClock::now() + timeout;
    while (!status_) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (SteadyClock::now() > end) break;
      std::this_thread::sleep_for(20ms);
    }
    return status_;
  }

  // The game's mapped top-level window, found by its process id.
  Window findWindow() const {
    if (!x_) return 0;
    const Atom pidAtom = XInternAtom(x(), "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(x(), DefaultRootWindow(x()), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(x(), children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                             &items, &after, &data) == Success &&
          data && items == 1 &&
          static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid_) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x(), children[i], &a) && a.map_state == IsViewable)
          found = children[i];
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
  }

  Window waitForWindow(std::chrono::milliseconds timeout = 10s) {
    const auto end = SteadyClock::now() + timeout;
    while (SteadyClock::now() < end) {
      if (Window w = findWindow()) {
        // No window manager: give the window the keyboard ourselves.
        XSetInputFocus(x(), w, RevertToPointerRoot, CurrentTime);
        XSync(x(), False);
        return w;
      }
      std::this_thread::sleep_for(20ms);
    }
    return 0;
  }

 private:
  std::unique_ptr<Display, XCloser> x_;
  std::string stderrPath_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
};

Picture grab(Display* x, Window w) {
  Picture p;
  XWindowAttributes a;
  if (!XGetWindowAttributes(x, w, &a)) return p;
  XImage* img = XGetImage(x, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return p;
  p.width = a.width;
  p.height = a.height;
  p.rgb.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x0 = 0; x0 < p.width; ++x0)
      p.rgb[static_cast<size_t>(y) * p.width + x0] = XGetPixel(img, x0, y) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

// Screen pixels whose block in the window is not all of the screen pixel's
// palette colour. The picture sits in the middle at the largest whole
// multiple that fits, so a blurred or stretched picture counts too.
long mismatches(const Picture& p, const Framebuffer& fb) {
  const int scale = std::min(p.width / kScreenWidth, p.height / kScreenHeight);
  if (scale < 1) return kScreenWidth * kScreenHeight;
  const int left = (p.width - kScreenWidth * scale) / 2;
  const int top = (p.height - kScreenHeight * scale) / 2;
  long bad = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint32_t want = kPalette[fb.at(x, y)];
      bool ok = true;
      for (int dy = 0; dy < scale && ok; ++dy)
        for (int dx = 0; dx < scale && ok; ++dx)
          ok = p.rgb[static_cast<size_t>(top + y * scale + dy) * p.width + left + x * scale + dx] ==
               want;
      bad += !ok;
    }
  return bad;
}

// Keeps what the window showed, for a look after a failure.
std::string savePicture(const Picture& p, const std::string& name) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("visamestari-window-" + name + ".png")).string();
  std::vector<uint8_t> rgb;
  for (uint32_t c : p.rgb) rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = p.width;
  image.height = p.height;
  image.format = PNG_FORMAT_RGB;
  if (rgb.empty() || !png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr))
    return "(not saved)";
  return path;
}

// Waits until the window shows the replay's shot `name`; the mismatching
// pixels of the last look, which is saved when it is not 0.
long waitForScreen(Game& g, Window w, const ReplayResult& r, const std::string& name,
                   std::chrono::milliseconds timeout = kScreenTimeout) {
  const Framebuffer fb = r.pixels(name);
  const auto end = SteadyClock::now() + timeout;
  Picture last;
  long bad = -1;
  do {
    last = grab(g.x(), w);
    bad = mismatches(last, fb);
    if (bad == 0) return 0;
    std::this_thread::sleep_for(50ms);
  } while (SteadyClock::now() < end);
  ADD_FAILURE() << "the window shows something else than " << name << ", saved as "
                << savePicture(last, name);
  return bad;
}

// A window that is gone while we look at it is no reason to end the test
// program; the look just finds nothing.
int ignoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// Waits until the window has the given size; 0, or how far off it was.
int waitForSize(Game& g, Window w, int width, int height) {
  const auto end = SteadyClock::now() + 5s;
  XWindowAttributes a{};
  do {
    if (XGetWindowAttributes(g.x(), w, &a) && a.width == width && a.height == height) return 0;
    std::this_thread::sleep_for(20ms);
  } while (SteadyClock::now() < end);
  return std::abs(a.width - width) + std::abs(a.height - height);
}

// The next full-screen request of the window to the window manager: 1 to
// enter full screen, 0 to leave it, -1 if none comes within a few seconds.
int nextFullScreenRequest(Game& g, Window w) {
  const Atom state = XInternAtom(g.x(), "_NET_WM_STATE", False);
  const Atom full = XInternAtom(g.x(), "_NET_WM_STATE_FULLSCREEN", False);
  const auto end = SteadyClock::now() + 5s;
  while (SteadyClock::now() < end) {
    while (XPending(g.x())) {
      XEvent ev;
      XNextEvent(g.x(), &ev);
      if (ev.type == ClientMessage && ev.xclient.window == w && ev.xclient.message_type == state &&
          (static_cast<Atom>(ev.xclient.data.l[1]) == full ||
           static_cast<Atom>(ev.xclient.data.l[2]) == full))
        return static_cast<int>(ev.xclient.data.l[0]);
    }
    std::this_thread::sleep_for(20ms);
  }
  return -1;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XSetErrorHandler(ignoreXErrors);
    ASSERT_FALSE(displayName().empty()) << "the window tests need DISPLAY (the xvfb fixture)";
    setLayout("us");
  }
  void TearDown() override { setLayout("us"); }
  TempDir dir;
};

TEST_F(WindowTest, ShowsWhatTheReplayRendersAndEndsFromTheMenu) {
  // Keys and the points at which both runs are compared.
  const std::string script =
      "{shot title}{Enter}{shot welcome}{Enter}{shot menu}"
      "3{shot three}{Down}{shot four}{Down}{shot one}{Up}{shot wrapped}4{shot last}{Enter}";
  TempDir rendered;
  const ReplayResult r = runScript(rendered, script, withSeed(1));
  ASSERT_EQ(r.status, 0);

  Game g(dir);
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(g.x(), w, &a));
  // 1280 x 1024 holds the screen twice over, but not three times.
  EXPECT_EQ(a.width, 2 * kScreenWidth);
  EXPECT_EQ(a.height, 2 * kScreenHeight);

  const std::pair<const char*, const char*> steps[] = {
      {"title", "Return"}, {"welcome", "Return"}, {"menu", "3"},    {"three", "Down"},
      {"four", "Down"},    {"one", "Up"},         {"wrapped", "4"}, {"last", "Return"},
  };
  for (const auto& [shot, key] : steps) {
    ASSERT_EQ(waitForScreen(g, w, r, shot), 0) << "screen " << shot;
    if (std::string_view(shot) == "last") {
      // A window of another shape shows the screen whole, centred, at the
      // largest whole multiple that fits; full screen at two times here.
      XResizeWindow(g.x(), w, 1000, 700);
      XSync(g.x(), False);
      EXPECT_EQ(waitForSize(g, w, 1000, 700), 0) << "resized";
      EXPECT_EQ(waitForScreen(g, w, r, shot), 0) << "resized";
      // Smaller than the screen: shrunk, but never blurred into colours of
      // its own.
      XResizeWindow(g.x(), w, 500, 400);
      XSync(g.x(), False);
      EXPECT_EQ(waitForSize(g, w, 500, 400), 0) << "shrunk";
      std::this_thread::sleep_for(300ms);
      const Picture small = grab(g.x(), w);
      EXPECT_EQ(small.rgb.size(), 500u * 400u);
      EXPECT_EQ(std::count_if(small.rgb.begin(), small.rgb.end(),
                              [](uint32_t c) {
                                return std::find(kPalette.begin(), kPalette.end(), c) ==
                                       kPalette.end();
                              }),
                0)
          << "shrunk, saved as " << savePicture(small, "shrunk");
      XResizeWindow(g.x(), w, 1000, 700);
      XSync(g.x(), False);
      EXPECT_EQ(waitForSize(g, w, 1000, 700), 0) << "resized again";
      // Alt+Enter asks the window manager for full screen and back. This
      // server has none, so the test takes the requests in its place.
      XSelectInput(g.x(), DefaultRootWindow(g.x()), SubstructureNotifyMask);
      XSync(g.x(), False);
      xdotool("key alt+Return");
      EXPECT_EQ(nextFullScreenRequest(g, w), 1) << "full screen";
      xdotool("key alt+Return");
      EXPECT_EQ(nextFullScreenRequest(g, w), 0) << "back from full screen";
    }
    xdotool(std::string("key ") + key);
  }
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.findWindow(), 0u) << "the window is still there";
  EXPECT_EQ(g.errors(), "");
}

TEST_F(WindowTest, SignalsAndTheCloseButtonEndTheProgramCleanly) {
  for (const int sig : {SIGTERM, SIGINT, 0}) {
    SCOPED_TRACE(sig ? strsignal(sig) : "close button");
    Game g(dir);
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    if (sig) {
      kill(g.pid(), sig);
    } else {
      // What a window manager sends when the close button is clicked.
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = w;
      ev.xclient.message_type = XInternAtom(g.x(), "WM_PROTOCOLS", False);
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = static_cast<long>(XInternAtom(g.x(), "WM_DELETE_WINDOW", False));
      ev.xclient.data.l[1] = CurrentTime;
      XSendEvent(g.x(), w, False, NoEventMask, &ev);
      XSync(g.x(), False);
    }
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    EXPECT_EQ(g.findWindow(), 0u);
    EXPECT_EQ(g.errors(), "");
  }
}

TEST_F(WindowTest, WithoutADisplayOneLineAndStatusOne) {
  // No display at all, and one that nobody serves.
  for (const char* display : {"DISPLAY", "DISPLAY=:65431"}) {
    SCOPED_TRACE(display);
    Game g(dir, {display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "VISAMESTARI_SEED=1"});
    EXPECT_EQ(g.exitStatus(), 1);
    const std::string err = g.errors();
    EXPECT_EQ(err.find("visamestari: "), 0u) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

// A whole survey typed on a Finnish layout, dead key included, ends in the
// answer file byte for byte as the code page 850 texts of the answers.
TEST_F(WindowTest, FinnishLayoutTypesTheNordicLettersIntoTheAnswerFile) {
  setLayout("fi");
  const Answers answers = makeAnswers("Väinö", [](int n) {
    if (n == 2) return std::string("äöå ÄÖÅ");
    if (n == 3) return std::string("café");
    return "vastaus " + std::to_string(n);
  });
  TempDir rendered;
  const ReplayResult r = runScript(
      rendered, kIntroKeys + surveyKeys(answers) + "{shot analysis}{Esc}{Esc}{Esc}", withSeed(1));
  ASSERT_EQ(r.status, 0);

  Game g(dir);
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  // The menu is up once the intro's two key waits are over.
  TempDir menuDir;
  const ReplayResult menu =
      runScript(menuDir, "{shot title}{Enter}{Enter}{shot menu}{Esc}{Esc}", withSeed(1));
  ASSERT_EQ(waitForScreen(g, w, menu, "title"), 0);
  xdotool("key Return");
  xdotool("key Return");
  ASSERT_EQ(waitForScreen(g, w, menu, "menu"), 0);

  // xdotool's type takes the rest of its command line as text, so each piece
  // is a call of its own; the dead key is pressed as a key of its own.
  xdotool("key Return");
  for (const std::string& a : answers) {
    const auto acute = a.find("é");
    if (acute == std::string::npos) {
      xdotool("type --delay 1 '" + a + "'");
    } else {
      xdotool("type --delay 1 '" + a.substr(0, acute) + "'");
      xdotool("key dead_acute e");
      if (acute + 2 < a.size()) xdotool("type --delay 1 '" + a.substr(acute + 2) + "'");
    }
    xdotool("key Return");
  }

  EXPECT_EQ(waitForScreen(g, w, r, "analysis"), 0);
  EXPECT_EQ(readFile(dir.file("vastot.dat")), recordBytes({answers}));
  xdotool("key Escape");
  xdotool("key Escape");
  xdotool("key Escape");
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
}

}  // namespace
}  // namespace vm::test
