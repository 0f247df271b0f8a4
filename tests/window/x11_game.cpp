#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/scaling.h"

// The X headers last: their macros (None, Bool, True) clash with names
// in other headers.
#include "window/x11_game.h"

// clang-format off
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on

namespace vm::test {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

std::vector<long> longProperty(Display* x, Window w, const char* name, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 4096, False, type, &actual, &format,
                         &items, &after, &data) == Success &&
      data && actual == type && format == 32) {
    const auto* v = reinterpret_cast<const long*>(data);
    values.assign(v, v + items);
  }
  if (data) XFree(data);
  return values;
}

namespace {

bool gUnderWindowManager = false;

// The private configuration of the tests' openbox: every key goes to the
// game (no key bindings), one desktop, new windows take the keyboard.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

// Each test program has an X server of its own, an Xvfb on a display that no
// other server has, so that window tests run side by side, each with its own
// keyboard focus and layout. It becomes DISPLAY before any test starts, for
// this program and for the game, xdotool and setxkbmap that it runs. Its
// screen is 1280 x 1024, or what VISAMESTARI_XVFB_SIZE (WxH) says. With
// VISAMESTARI_WINDOW_MANAGER=openbox an openbox manages its windows, from a
// configuration and a home of its own in the server's folder.
class PrivateXServer : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_.emplace();
    const char* size = std::getenv("VISAMESTARI_XVFB_SIZE");
    const std::string cmd = "sh '" VISAMESTARI_XVFB_SCRIPT "' start '" + pidFile() + "' '" +
                            dir_->file("display") + "' " + (size ? size : "") + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "no Xvfb: " << readFile(pidFile() + ".log");
    std::string name = readFile(dir_->file("display"));
    name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
    ASSERT_FALSE(name.empty());
    setenv("DISPLAY", name.c_str(), 1);
    const char* manager = std::getenv("VISAMESTARI_WINDOW_MANAGER");
    if (manager && *manager) {
      ASSERT_EQ(std::string(manager), "openbox") << "the only window manager of the tests";
      startOpenbox();
    }
  }
  void TearDown() override {
    if (!dir_) return;
    stopOpenbox();
    const std::string cmd = "sh '" VISAMESTARI_XVFB_SCRIPT "' stop '" + pidFile() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    dir_.reset();
  }

 private:
  std::string pidFile() const { return dir_->file("xvfb.pid"); }

  void startOpenbox() {
    const std::string home = dir_->file("openbox");
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    const std::string config = home + "/rc.xml", log = dir_->file("openbox.log");
    writeFile(config, kOpenboxConfig);
    openbox_ = fork();
    if (openbox_ == 0) {
      // Nothing of the person who runs the tests: no settings, no cache.
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", home.c_str(), 1);
      setenv("XDG_CACHE_HOME", home.c_str(), 1);
      setenv("XDG_DATA_HOME", home.c_str(), 1);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open("/dev/null", O_RDONLY);
      if (out < 0 || in < 0) _exit(120);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      execlp("openbox", "openbox", "--config-file", config.c_str(), "--sm-disable",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(openbox_, 0);
    // Ready once it names its own window on the root and has worked out the
    // screen's usable area, which it does after it has taken the screen
    // over; windows mapped from then on are its to frame.
    std::unique_ptr<Display, XCloser> x(XOpenDisplay(nullptr));
    ASSERT_TRUE(x);
    XSetErrorHandler(ignoreXErrors);
    const Window root = DefaultRootWindow(x.get());
    XSelectInput(x.get(), root, PropertyChangeMask);
    const auto ready = [&] {
      const std::vector<long> check =
          longProperty(x.get(), root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
      if (check.size() != 1) return false;
      const std::vector<long> itself = longProperty(x.get(), static_cast<Window>(check[0]),
                                                    "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
      return itself == check &&
             longProperty(x.get(), root, "_NET_WORKAREA", XA_CARDINAL).size() >= 4;
    };
    bool started = waitForX(x.get(), ready, 30s);
    // It sets those before it takes its first event, and what it has been
    // sent by then lies unread until the next news comes. It is in its
    // stride once it answers a question (the frame of a window never shown);
    // a question that came too early is asked again, and that wakes it.
    if (started) {
      const Window probe = XCreateSimpleWindow(x.get(), root, 0, 0, 64, 64, 0, 0, 0);
      XSelectInput(x.get(), probe, PropertyChangeMask);
      XEvent ask{};
      ask.xclient.type = ClientMessage;
      ask.xclient.window = probe;
      ask.xclient.message_type = XInternAtom(x.get(), "_NET_REQUEST_FRAME_EXTENTS", False);
      ask.xclient.format = 32;
      const auto answered = [&] {
        return longProperty(x.get(), probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4;
      };
      started = false;
      for (const auto end = SteadyClock::now() + 30s; !started && SteadyClock::now() < end;) {
        XSendEvent(x.get(), root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
        started = waitForX(x.get(), answered, 50ms);
      }
      XDestroyWindow(x.get(), probe);
      XSync(x.get(), False);
    }
    int status = 0;
    ASSERT_TRUE(started && waitpid(openbox_, &status, WNOHANG) == 0)
        << "openbox did not start: " << readFile(log);
    gUnderWindowManager = true;
  }

  // Only the process started above, which is this program's child.
  void stopOpenbox() {
    if (openbox_ <= 0) return;
    kill(openbox_, SIGTERM);
    const auto end = SteadyClock::now() + 10s;
    int status = 0;
    while (waitpid(openbox_, &status, WNOHANG) == 0) {
      if (SteadyClock::now() > end) {
        kill(openbox_, SIGKILL);
        waitpid(openbox_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    openbox_ = -1;
    gUnderWindowManager = false;
  }

  // Made only when the tests run, not when they are listed.
  std::optional<TempDir> dir_;
  pid_t openbox_ = -1;
};

[[maybe_unused]] ::testing::Environment* const kPrivateXServer =
    ::testing::AddGlobalTestEnvironment(new PrivateXServer);

}  // namespace

bool underWindowManager() {
  return gUnderWindowManager;
}

bool waitForX(Display* x, const std::function<bool()>& condition,
              std::chrono::milliseconds timeout) {
  const auto end = SteadyClock::now() + timeout;
  for (;;) {
    // Every event is news that may have changed the answer; the events
    // themselves are not needed.
    while (XPending(x)) {
      XEvent ev;
      XNextEvent(x, &ev);
    }
    if (condition()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
    if (left.count() <= 0) return false;
    // The condition asked the server, whose answer may have brought events
    // along: those are looked at before the wait.
    if (XPending(x)) continue;
    pollfd connection{ConnectionNumber(x), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(left.count()));
  }
}

std::string displayName() {
  const char* d = std::getenv("DISPLAY");
  return d ? d : "";
}

void xdotool(const std::string& args) {
  // xdotool reads the text it types in the locale's encoding: without one
  // (CI's environment may set none) ä is no character at all.
  const std::string cmd = "LC_ALL=C.UTF-8 xdotool " + args;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

void setLayout(const std::string& layout) {
  const std::string cmd = "setxkbmap -display '" + displayName() + "' " + layout;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

void typeAnswers(const std::vector<std::string>& answers) {
  // One xdotool for each run of plain text, the Returns included (typed as
  // "\r"; a "\n" would be a line feed): its type takes the rest of its
  // command line as text. The dead key is pressed as a key of its own.
  std::string text;
  const auto typeText = [&] {
    if (!text.empty()) xdotool("type --delay 1 '" + text + "'");
    text.clear();
  };
  const std::string_view acute = "é";
  for (const std::string& a : answers) {
    for (size_t i = 0; i < a.size();) {
      if (a.compare(i, acute.size(), acute) == 0) {
        typeText();
        xdotool("key dead_acute e");
        i += acute.size();
      } else {
        text += a[i++];
      }
    }
    text += '\r';
  }
  typeText();
}

int ignoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

Game::Game(const TempDir& dir, std::vector<std::string> env, std::vector<std::string> args,
           std::string binary, Streams streams) {
  if (binary.empty()) binary = VISAMESTARI_GAME_BIN;
  std::vector<char*> argv{binary.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  x_.reset(XOpenDisplay(nullptr));
  stderrPath_ = dir.file("stderr.txt");
  const std::string config = settings_.path();
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    // As a program started from a terminal has it, whatever the test run
    // was started under (nohup, say).
    signal(SIGHUP, SIG_DFL);
    const int fd = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (streams != Streams::kStderrToFile) {
      close(fd);
      for (int standard = streams == Streams::kAllClosed ? 0 : 1; standard <= 2; ++standard)
        close(standard);
    } else if (fd >= 0) {
      dup2(fd, 2);
    }
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    for (const auto& e : env) {
      const auto eq = e.find('=');
      if (eq == std::string::npos)
        unsetenv(e.c_str());
      else
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    execv(binary.c_str(), argv.data());
    _exit(121);
  }
}

Game::~Game() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string Game::errors() const {
  return readFile(stderrPath_);
}

std::optional<int> Game::exitStatus(std::chrono::milliseconds timeout) {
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

namespace {

// The mapped window of process `pid` among `parent`'s children, or their
// children: a window manager puts each window into a frame of its own.
Window windowOfProcess(Display* x, Window parent, Atom pidAtom, pid_t pid, int depth) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(x, parent, &root, &up, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable)
        found = children[i];
    } else if (depth > 1) {
      found = windowOfProcess(x, children[i], pidAtom, pid, depth - 1);
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

Window Game::findWindow() const {
  if (!x_) return 0;
  const Atom pidAtom = XInternAtom(x(), "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  return windowOfProcess(x(), DefaultRootWindow(x()), pidAtom, pid_, 3);
}

Window Game::waitForWindow(std::chrono::milliseconds timeout) {
  const auto end = SteadyClock::now() + timeout;
  while (SteadyClock::now() < end) {
    if (Window w = findWindow()) {
      window_ = w;
      focus();
      return w;
    }
    std::this_thread::sleep_for(20ms);
  }
  return 0;
}

void Game::focus() {
  // Windows of several games lie on top of each other, and the server keeps
  // no pixels of a hidden part.
  XRaiseWindow(x(), window_);
  // Keys that come after the window has gone are dropped, not given to the
  // window of the next game below the pointer.
  XSetInputFocus(x(), window_, RevertToNone, CurrentTime);
  XSync(x(), False);
}

void Game::sendClose() {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window_;
  ev.xclient.message_type = XInternAtom(x(), "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(x(), "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(x(), window_, False, NoEventMask, &ev);
  XSync(x(), False);
}

bool askedForFullScreen(Display* watch, Window w) {
  const Atom state = XInternAtom(watch, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(watch, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(watch, w, state, 0, 16, False, XA_ATOM, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    found = std::find(atoms, atoms + items, full) != atoms + items;
  }
  if (data) XFree(data);
  // Else a request to enter it, passing over any to leave it.
  for (int request; !found && (request = nextFullScreenRequest(watch, w)) != -1;)
    found = request == 1;
  return found;
}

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

namespace {

// Whether the window shows picture pixel (x, y) in the colour `rgb`: at a
// whole multiple its whole block; at any other size the window pixel in the
// middle of its area, which sharp scaling keeps pure. A picture shrunk below
// its own size is never taken for a match.
bool blockIs(const Picture& p, int x, int y, uint32_t rgb) {
  const Scaling s = planScaling(p.width, p.height);
  const ScreenRect& r = s.picture;
  if (r.width < kScreenWidth || r.height < kScreenHeight) return false;
  const auto at = [&](int px, int py) { return p.rgb[static_cast<size_t>(py) * p.width + px]; };
  if (s.linear) {
    const int px =
        r.x + static_cast<int>((2 * x + 1) * static_cast<long>(r.width) / (2 * kScreenWidth));
    const int py =
        r.y + static_cast<int>((2 * y + 1) * static_cast<long>(r.height) / (2 * kScreenHeight));
    return at(px, py) == rgb;
  }
  const int scale = r.width / kScreenWidth;
  for (int dy = 0; dy < scale; ++dy)
    for (int dx = 0; dx < scale; ++dx)
      if (at(r.x + x * scale + dx, r.y + y * scale + dy) != rgb) return false;
  return true;
}

bool comparable(const Picture& p) {
  const ScreenRect r = planScaling(p.width, p.height).picture;
  return r.width >= kScreenWidth && r.height >= kScreenHeight;
}

}  // namespace

int shownColor(const Picture& p, int x, int y) {
  if (!comparable(p)) return -1;
  for (size_t c = 0; c < kPalette.size(); ++c)
    if (blockIs(p, x, y, kPalette[c])) return static_cast<int>(c);
  return -1;
}

long mismatches(const Picture& p, const Framebuffer& fb, const std::vector<PixelBox>& blinking) {
  if (!comparable(p)) return kScreenWidth * kScreenHeight;
  long bad = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const int want = fb.at(x, y);
      bool ok = blockIs(p, x, y, kPalette[want]);
      if (!ok && (want == 3 || want == 11)) {
        const bool inBox = std::any_of(blinking.begin(), blinking.end(), [&](const PixelBox& b) {
          return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
        });
        ok = inBox && blockIs(p, x, y, kPalette[want == 3 ? 11 : 3]);
      }
      bad += !ok;
    }
  return bad;
}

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

long waitForScreen(Game& g, Window w, const ReplayResult& r, const std::string& name,
                   const std::vector<PixelBox>& blinking, std::chrono::milliseconds timeout) {
  const Framebuffer fb = r.pixels(name);
  const auto end = SteadyClock::now() + timeout;
  Picture last;
  long bad = -1;
  do {
    last = grab(g.x(), w);
    bad = mismatches(last, fb, blinking);
    if (bad == 0) return 0;
    std::this_thread::sleep_for(50ms);
  } while (SteadyClock::now() < end);
  ADD_FAILURE() << "the window shows something else than " << name << ", saved as "
                << savePicture(last, name);
  return bad;
}

int nextFullScreenRequest(Display* watch, Window w) {
  const Atom state = XInternAtom(watch, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(watch, "_NET_WM_STATE_FULLSCREEN", False);
  // Only a hang takes this long: on a busy machine the message may come late.
  // Between messages the wait sleeps on the display's connection until the
  // next one arrives.
  const auto end = std::chrono::steady_clock::now() + 20s;
  for (;;) {
    while (XPending(watch)) {
      XEvent ev;
      XNextEvent(watch, &ev);
      if (ev.type == ClientMessage && ev.xclient.window == w && ev.xclient.message_type == state &&
          (static_cast<Atom>(ev.xclient.data.l[1]) == full ||
           static_cast<Atom>(ev.xclient.data.l[2]) == full))
        return static_cast<int>(ev.xclient.data.l[0]);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return -1;
    pollfd connection{ConnectionNumber(watch), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(left.count()));
  }
}

}  // namespace vm::test
