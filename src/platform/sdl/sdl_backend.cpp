#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/icon.h"
#include "platform/key_mapping.h"
#include "platform/messages.h"
#include "platform/render_choice.h"
#include "platform/scaling.h"
#include "platform/sdl/x11_frame.h"
#include "platform/window_place.h"

// Last: the X headers that it brings define macros (None, Bool, Status) that
// other headers use as names.
// clang-format off
#include <SDL_syswm.h>
// clang-format on

namespace vm {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// During long work the window system is looked at this often: a close is
// seen at once for a person, and the cost stays far below that of the work.
constexpr double kBusyPumpSeconds = 0.02;
// Calls of the animation pacer further apart than this belong to a new run.
constexpr double kPaceGapSeconds = 0.5;

volatile sig_atomic_t gSignalled = 0;
// The writing end of the pipe that tells the signal watcher about a signal.
int gSignalPipe = -1;
constexpr char kSignalByte = 's';
constexpr char kStopByte = 'q';

void onSignal(int) {
  const int savedErrno = errno;
  gSignalled = 1;
  if (gSignalPipe >= 0) (void)!write(gSignalPipe, &kSignalByte, 1);
  errno = savedErrno;
}

// A program asleep in SDL until the next event must wake for a signal, but a
// signal handler may not touch SDL. The handler only writes to a pipe; this
// thread, which does nothing else, turns that into an event. The program
// itself stays on one thread.
class SignalWatcher {
 public:
  ~SignalWatcher() {
    if (!thread_.joinable()) return;
    (void)!write(pipe_[1], &kStopByte, 1);
    thread_.join();
    // The pipe stays open: a handler that runs late writes into it, never
    // into a file that took over its number.
  }

  bool start(Uint32 wakeEvent) {
    if (pipe2(pipe_, O_CLOEXEC) != 0) return false;
    fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    thread_ = std::thread([read = pipe_[0], wakeEvent] {
      char c = 0;
      for (;;) {
        const ssize_t n = ::read(read, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == kStopByte) return;
        SDL_Event ev{};
        ev.type = wakeEvent;
        SDL_PushEvent(&ev);
      }
    });
    gSignalPipe = pipe_[1];
    return true;
  }

 private:
  int pipe_[2] = {-1, -1};
  std::thread thread_;
};

void catchEndSignals() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // A second signal ends at once a program that no longer reacts to the first.
  sa.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed terminal or a logout ends the program as a TERM would: the
  // survey just typed is still saved. Started under nohup (the hangup
  // ignored), it stays ignored.
  struct sigaction hangup {};
  if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
    sigaction(SIGHUP, &sa, nullptr);
}

// The window system composes dead keys (´ then e gives é) by the tables of
// the character type locale, and the "C" locale has none for accented
// letters. Only the character type is set; nothing in the program formats or
// classifies text through the locale.
void useComposingLocale() {
  const char* name = std::setlocale(LC_CTYPE, "");
  const std::string_view n = name ? name : "C";
  const bool utf8 = n.find("UTF-8") != n.npos || n.find("utf8") != n.npos;
  if (!utf8) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool isSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool isOne(const char* name) {
  const char* v = std::getenv(name);
  return v && std::string_view(v) == "1";
}

std::string oneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// Whether any graphics device node may be opened by this user; Mesa draws
// on the processor when none can.
bool gpuDeviceUsable() {
  DIR* dir = opendir("/dev/dri");
  if (!dir) return false;
  bool usable = false;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with("renderD") && !name.starts_with("card")) continue;
    const std::string path = "/dev/dri/" + std::string(name);
    if (access(path.c_str(), R_OK | W_OK) == 0) {
      usable = true;
      break;
    }
  }
  closedir(dir);
  return usable;
}

// What the environment, the device nodes and the window system tell about
// OpenGL before it is loaded.
GlClues glCluesFor(SDL_Window* window) {
  GlClues c;
  c.rendererNamed = isSet("SDL_RENDER_DRIVER");
  c.softwareForced =
      softwareGlForced(std::getenv("LIBGL_ALWAYS_SOFTWARE"), std::getenv("GALLIUM_DRIVER"));
  c.gpuDeviceUsable = gpuDeviceUsable();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return c;
  if (info.subsystem == SDL_SYSWM_WAYLAND) c.waylandDisplay = true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    c.x11 = true;
    Display* display = info.info.x11.display;
    int opcode = 0, event = 0, error = 0;
    c.serverDirectRendering = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                              XQueryExtension(display, "DRI2", &opcode, &event, &error);
    c.serverNvidiaGl = XQueryExtension(display, "NV-GLX", &opcode, &event, &error);
  }
#endif
  return c;
}

KeyName keyNameOf(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return KeyName::kLetter;
  if (sym >= SDLK_F1 && sym <= SDLK_F12)
    return static_cast<KeyName>(static_cast<int>(KeyName::kF1) + (sym - SDLK_F1));
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    return static_cast<KeyName>(static_cast<int>(KeyName::kKeypad1) + (sym - SDLK_KP_1));
  switch (sym) {
    case SDLK_RETURN:
      return KeyName::kEnter;
    case SDLK_KP_ENTER:
      return KeyName::kKeypadEnter;
    case SDLK_ESCAPE:
      return KeyName::kEscape;
    case SDLK_BACKSPACE:
      return KeyName::kBackspace;
    case SDLK_TAB:
      return KeyName::kTab;
    case SDLK_UP:
      return KeyName::kUp;
    case SDLK_DOWN:
      return KeyName::kDown;
    case SDLK_LEFT:
      return KeyName::kLeft;
    case SDLK_RIGHT:
      return KeyName::kRight;
    case SDLK_HOME:
      return KeyName::kHome;
    case SDLK_END:
      return KeyName::kEnd;
    case SDLK_PAGEUP:
      return KeyName::kPageUp;
    case SDLK_PAGEDOWN:
      return KeyName::kPageDown;
    case SDLK_INSERT:
      return KeyName::kInsert;
    case SDLK_DELETE:
      return KeyName::kDelete;
    case SDLK_KP_0:
      return KeyName::kKeypad0;
    case SDLK_KP_PERIOD:
      return KeyName::kKeypadPeriod;
    default:
      return KeyName::kOther;
  }
}

KeyDown keyDownOf(const SDL_Keysym& k) {
  KeyDown d;
  d.name = keyNameOf(k.sym);
  if (d.name == KeyName::kLetter) d.letter = static_cast<char>(k.sym);
  d.ctrl = (k.mod & KMOD_CTRL) != 0;
  // The right Alt is AltGr on the Finnish keyboard and most others in Europe
  // (AltGr+Enter is no Alt+Enter); AltGr's characters come as text.
  d.alt = (k.mod & KMOD_LALT) != 0;
  d.numLock = (k.mod & KMOD_NUM) != 0;
  return d;
}

class SdlBackend : public Backend {
 public:
  // The window goes, which is all the desktop sees; SDL itself stays loaded
  // until the process ends right after. Shutting it down would unload the X
  // libraries that it opened at run time and turn their caches into leaks
  // that no leak checker can name.
  ~SdlBackend() override { destroyWindow(); }

  bool init(std::string& error, const WindowOptions& options) {
    useComposingLocale();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // A game of text screens: let the screen saver and the compositor work.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Only the desktops that the environment names: when they fail, SDL
    // would go on to the console's own drivers, which print noise of their
    // own and may wait for a device. Whoever wants those names one in
    // SDL_VIDEODRIVER.
    if (!isSet("SDL_VIDEODRIVER")) {
      std::string drivers;
      if (isSet("DISPLAY")) drivers = "x11";
      if (isSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
      if (drivers.empty()) {
        error = message("no display to open the window on (DISPLAY is not set)");
        return false;
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      const char* display = std::getenv("DISPLAY");
      error = message("cannot open the window");
      if (display && *display) error += std::string(" on the display ") + display;
      error += ": " + oneLine(SDL_GetError());
      return false;
    }
    sdlStarted_ = true;

    // The screens' areas without their panels, and the frame that the window
    // manager will draw, asked before the window is shown (else a typical one
    // or the one kept with the place is allowed for).
    std::vector<ScreenRect> usable;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0)
        usable.push_back({r.x, r.y, r.w, r.h});
    }
    std::optional<Decorations> frame;
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver && std::string_view(driver) == "x11")
      frame = askFrameBeforeShowing(kScreenWidth, kScreenHeight);
    const WindowStart start = startingPlace(options.remembered, usable, frame, options.fullscreen);
    windowed_ = {start.x + start.frame.left, start.y + start.frame.top, start.width, start.height};
    windowedFrame_ = start.frame;
    keep_ = options.keep;
    // The place asked for is the frame's: the window manager puts the
    // picture area inside it.
    window_ = SDL_CreateWindow("Visamestari", start.x, start.y, start.width, start.height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                                   (start.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (!window_) {
      error = fillIn(message("cannot open the window: %s"), {oneLine(SDL_GetError())});
      return false;
    }
    SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
    setIcon();
    // No vsync: a present that waits for a hidden window's next frame would
    // stall the keyboard; presents are limited to the frame rate instead.
    renderer_ = createRenderer();
    if (!renderer_ || !createTexture()) {
      error = fillIn(message("cannot draw into the window: %s"), {oneLine(SDL_GetError())});
      return false;
    }
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
      frameInterval_ = 1.0 / mode.refresh_rate;
    SDL_StartTextInput();
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    if (wakeEvent == static_cast<Uint32>(-1) || !signalWatcher_.start(wakeEvent)) {
      error = fillIn(message("cannot watch for signals: %s"), {oneLine(SDL_GetError())});
      return false;
    }
    catchEndSignals();
    return true;
  }

  void openDisplay(const Framebuffer& fb) override {
    fb_ = &fb;
    if (!window_) return;
    windowShown_ = true;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    needsPresent_ = true;
    present();
  }

  void closeDisplay() override {
    fb_ = nullptr;
    destroyWindow();
  }

  std::string pollKey() override {
    if (keys_.empty()) pumpEvents();
    presentIfDue();
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  double clockSeconds() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9 +
           skippedSeconds_;
  }

  void idleFor(double seconds) override {
    if (quitRequested()) return;
    if (headlessPace_) {
      // The clock jumps to the end of the wait instead; a step of a hundredth
      // is seen by readings kept in single precision too.
      pumpEvents();
      presentIfDue();
      skippedSeconds_ += std::max(seconds, 0.0) + 0.01;
      return;
    }
    waitForEvent(seconds);
  }

  void waitForEvent(double seconds) override {
    if (quitRequested()) return;
    // A millisecond late rather than early: a wait that ends a hair before
    // its deadline only polls once more and sleeps again.
    int ms = -1;
    if (seconds < kNoDeadline)
      ms = static_cast<int>(std::min(std::ceil(std::max(seconds, 0.0) * 1000) + 1, 86400e3));
    waitForEvents(ms);
  }

  void paceAnimation(double fraction, double seconds) override {
    if (!window_ || quitRequested()) return;
    if (headlessPace_) {
      pumpEvents();
      presentIfDue();
      return;
    }
    const auto now = SteadyClock::now();
    if (!pacing_ || fraction < paceFraction_ || seconds != paceSeconds_ ||
        Seconds(now - paceLast_).count() > kPaceGapSeconds) {
      pacing_ = true;
      paceStart_ =
          now - std::chrono::duration_cast<SteadyClock::duration>(Seconds(fraction * seconds));
    }
    paceFraction_ = fraction;
    paceSeconds_ = seconds;
    const auto target =
        paceStart_ + std::chrono::duration_cast<SteadyClock::duration>(Seconds(fraction * seconds));
    pumpEvents();
    presentIfDue();
    for (;;) {
      const double left = Seconds(target - SteadyClock::now()).count();
      if (left < 0.001 || quitRequested()) break;
      waitForEvents(static_cast<int>(left * 1000));
    }
    paceLast_ = SteadyClock::now();
    if (fraction >= 1) pacing_ = false;
  }

  bool quitRequested() override {
    if (gSignalled) quit_ = true;
    return quit_;
  }

  void presentNow() override {
    pumpEvents();
    if (!picturesHeld_ && pendingPresent()) present();
  }

  void stayResponsive() override {
    const auto now = SteadyClock::now();
    if (Seconds(now - lastResponse_).count() < kBusyPumpSeconds) return;
    lastResponse_ = now;
    pumpEvents();
    presentIfDue();
  }

  void holdPictures(bool hold) override { picturesHeld_ = hold; }

  // A message box of the window's own, over it in full screen too; the
  // game goes on once the player has dismissed it.
  void notice(const Text& text) override {
    if (!window_ || quitRequested()) return;
    presentNow();
    const std::string shown = utf8FromCp850(text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Visamestari", shown.c_str(), window_) !=
        0)
      return;
    // What was typed to the box is not the game's.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  }

 private:
  // The icon of the installed icon set, for the window list and the task bar.
  void setIcon() {
    constexpr int kSize = 64;
    std::vector<uint32_t> icon = drawIcon(kSize);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kSize, kSize, 32,
                                                              kSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
  }

  bool createTexture() {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    textureGeneration_ = 0;
    haveTextureContent_ = false;
    SDL_RendererInfo info;
    softwareRenderer_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return texture_ != nullptr;
  }

  // OpenGL done by the processor costs far more per picture than SDL's own
  // drawing into the window's memory (a dozen threads for one textured
  // rectangle), and loading it costs most of the start-up time and memory.
  // Where that is plain without loading it, OpenGL is not tried at all.
  SDL_Renderer* createRenderer() {
    const GlClues clues = glCluesFor(window_);
    if (chooseRenderer(clues) == RendererChoice::kAccelerated) {
      SDL_Renderer* r = SDL_CreateRenderer(window_, -1, 0);
      if (r && (clues.rendererNamed || !drawsWithSoftwareGl(r))) return r;
      if (r) SDL_DestroyRenderer(r);
    }
    // Else SDL would make the window's memory through OpenGL all the same.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }

  // Whether a renderer just made draws through an OpenGL that runs on the
  // processor (Mesa's llvmpipe or softpipe), where the clues did not tell.
  // Its context is current right after creation.
  static bool drawsWithSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    if (std::string_view(info.name).find("opengl") == std::string_view::npos) return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return false;
    const std::string_view n(reinterpret_cast<const char*>(name));
    return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos ||
           n.find("Software Rasterizer") != n.npos;
  }

  void destroyWindow() {
    // The place is kept for the next start, once, and only of a window that
    // was shown: one that failed to start has none of its own.
    if (window_ && windowShown_ && keep_) {
      pumpEvents();
      noteWindowedFrame();
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      keep_(WindowPlace{windowed_, full, windowedFrame_});
      keep_ = nullptr;
    }
    dropEnlarged();
    if (scaled_) SDL_DestroyTexture(scaled_);
    scaled_ = nullptr;
    sharp_.reset();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  // One look at the window system per call: SDL_PollEvent would ask it again
  // for every event taken.
  void pumpEvents() {
    if (!sdlStarted_) return;
    SDL_PumpEvents();
    takeQueuedEvents();
  }

  void takeQueuedEvents() {
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(ev);
  }

  // Sleeps until an event arrives or `ms` pass (-1: no bound), but never past
  // the moment a pending picture is due.
  void waitForEvents(int ms) {
    if (!sdlStarted_) return;
    if (pendingPresent()) {
      const double due = frameInterval_ - Seconds(SteadyClock::now() - lastPresent_).count();
      const int dueMs = std::max(0, static_cast<int>(std::ceil(due * 1000)));
      ms = ms < 0 ? dueMs : std::min(ms, dueMs);
    }
    SDL_Event ev;
    if (ms < 0) {
      if (SDL_WaitEvent(&ev)) handleEvent(ev);
      takeQueuedEvents();
    } else if (ms > 0) {
      // The wait looks at the window system itself before it sleeps.
      if (SDL_WaitEventTimeout(&ev, ms)) handleEvent(ev);
      takeQueuedEvents();
    } else {
      pumpEvents();
    }
    presentIfDue();
  }

  void handleEvent(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            break;
          case SDL_WINDOWEVENT_MOVED:
            if (inWindow()) {
              windowed_.x = ev.window.data1;
              windowed_.y = ev.window.data2;
              noteWindowedFrame();
            }
            break;
          case SDL_WINDOWEVENT_RESIZED:
            // Only the window system's word: SDL's own size news when it
            // leaves full screen names the screen's size.
            if (inWindow()) {
              windowed_.width = ev.window.data1;
              windowed_.height = ev.window.data2;
            }
            needsPresent_ = true;
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            needsPresent_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
        enlargedFresh_ = false;
        needsPresent_ = true;
        break;
      case SDL_RENDER_DEVICE_RESET:
        dropEnlarged();
        if (scaled_) SDL_DestroyTexture(scaled_);
        scaled_ = nullptr;
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
        if (renderer_) createTexture();
        needsPresent_ = true;
        break;
      case SDL_KEYDOWN: {
        KeyEvent e;
        e.kind = KeyEvent::Kind::kDown;
        e.down = keyDownOf(ev.key.keysym);
        KeyOutcome out = mapper_.feed(e);
        // Holding Alt+Enter must not make the window flicker in and out.
        if (out.toggleFullscreen && !ev.key.repeat) toggleFullscreen();
        for (auto& k : out.keys) keys_.push_back(std::move(k));
        break;
      }
      case SDL_KEYUP: {
        KeyEvent e;
        e.kind = KeyEvent::Kind::kUp;
        mapper_.feed(e);
        break;
      }
      case SDL_TEXTINPUT: {
        KeyEvent e;
        e.kind = KeyEvent::Kind::kText;
        e.text = ev.text.text;
        for (auto& k : mapper_.feed(e).keys) keys_.push_back(std::move(k));
        break;
      }
      default:
        break;
    }
  }

  // Whether the window is a plain window now: its size and place are the
  // ones to go back to from full screen or a maximised window (the window
  // manager's answers to a switch come after SDL has changed the flag).
  // The frame around the window while it is a plain window (in full screen
  // it has none), as the window manager last told it.
  void noteWindowedFrame() {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (inWindow() && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0)
      windowedFrame_ = {left, top, right, bottom};
  }

  bool inWindow() const {
    return window_ && (SDL_GetWindowFlags(window_) &
                       (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) == 0;
  }

  void toggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // The frame of the window it leaves: the window manager's news of it
    // after a return from full screen may come after the news of the place.
    if (!full) noteWindowedFrame();
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needsPresent_ = true;
  }

  // Whether the window shows something other than the framebuffer. Screens
  // that wait for a key may redraw the same pixels on every poll (the
  // blinking arrows do); that is no news, and must not be presented at the
  // frame rate.
  bool pendingPresent() {
    if (!fb_ || !window_) return false;
    if (needsPresent_) return true;
    if (fb_->generation == textureGeneration_) return false;
    if (haveTextureContent_ && std::equal(fb_->pixels.begin(), fb_->pixels.end(), shown_.begin())) {
      textureGeneration_ = fb_->generation;
      return false;
    }
    return true;
  }

  // At most one picture per display frame, and only when there is news.
  void presentIfDue() {
    if (picturesHeld_ || !pendingPresent()) return;
    if (Seconds(SteadyClock::now() - lastPresent_).count() < frameInterval_) return;
    present();
  }

  void present() {
    if (!fb_ || !renderer_) return;
    // A picture that cannot be made now is tried again a frame later, not in
    // a loop that burns the processor.
    lastPresent_ = SteadyClock::now();
    if (softwareRenderer_) {
      if (!drawOnProcessor()) return;
    } else {
      if (!texture_ && !createTexture()) return;
      if (!uploadPicture()) return;
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      drawPicture();
    }
    SDL_RenderPresent(renderer_);
    needsPresent_ = false;
    if (traceStartup_) {
      traceStartup_ = false;
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      std::fprintf(stderr, "visamestari: first frame at %lld.%09ld\n",
                   static_cast<long long>(ts.tv_sec), ts.tv_nsec);
    }
  }

  // The picture into the texture, when it changed.
  bool uploadPicture() {
    if (!haveTextureContent_ || fb_->generation != textureGeneration_) {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
      for (int y = 0; y < kScreenHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* src = &fb_->pixels[y * kScreenWidth];
        for (int x = 0; x < kScreenWidth; ++x) row[x] = 0xFF000000u | kPalette[src[x] & 15];
      }
      SDL_UnlockTexture(texture_);
      shown_ = fb_->pixels;
      textureGeneration_ = fb_->generation;
      haveTextureContent_ = true;
    }
    return true;
  }

  // SDL's own renderer draws on the processor, and its window keeps its
  // pixels from one picture to the next: the picture is scaled here, into a
  // texture of the window's picture size, and only the part that shows
  // changed pixels is worked out and copied again (the blinking arrows
  // would otherwise cost a whole 4K picture twice a second).
  bool drawOnProcessor() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const Scaling plan = planScaling(w, h);
    // Worked out anew: everything after a change of size; else what changed.
    // Copied to the window: everything when the window lost its pixels.
    bool rebuilt = !haveTextureContent_;
    if (!sharp_ || !(sharp_->plan() == plan) || !scaled_) {
      if (scaled_) SDL_DestroyTexture(scaled_);
      scaled_ = nullptr;
      sharp_.emplace(plan);
      if (plan.picture.width > 0 && plan.picture.height > 0)
        scaled_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              plan.picture.width, plan.picture.height);
      if (!scaled_) return false;
      rebuilt = true;
    }
    const bool whole = rebuilt || needsPresent_;
    ScreenRect part{0, 0, plan.picture.width, plan.picture.height};
    if (!rebuilt) {
      const ScreenRect changed =
          fb_->generation == textureGeneration_ ? ScreenRect{} : changedPart();
      part = changed.width > 0 ? sharp_->affected(changed) : ScreenRect{};
    }
    if (part.width > 0) {
      const SDL_Rect rect{part.x, part.y, part.width, part.height};
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(scaled_, &rect, &pixels, &pitch) != 0) return false;
      sharp_->draw(*fb_, part, static_cast<uint32_t*>(pixels), pitch / 4);
      SDL_UnlockTexture(scaled_);
    }
    shown_ = fb_->pixels;
    textureGeneration_ = fb_->generation;
    haveTextureContent_ = true;
    if (whole) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      const SDL_Rect to{plan.picture.x, plan.picture.y, plan.picture.width, plan.picture.height};
      SDL_RenderCopy(renderer_, scaled_, nullptr, &to);
    } else if (part.width > 0) {
      const SDL_Rect from{part.x, part.y, part.width, part.height};
      const SDL_Rect to{plan.picture.x + part.x, plan.picture.y + part.y, part.width, part.height};
      SDL_RenderCopy(renderer_, scaled_, &from, &to);
    }
    return true;
  }

  // The box around the pixels that differ from the picture shown last.
  ScreenRect changedPart() const {
    int top = kScreenHeight, bottom = -1, left = kScreenWidth, right = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
      const uint8_t* now = &fb_->pixels[y * kScreenWidth];
      const uint8_t* was = &shown_[y * kScreenWidth];
      if (std::equal(now, now + kScreenWidth, was)) continue;
      top = std::min(top, y);
      bottom = y;
      int x0 = 0, x1 = kScreenWidth - 1;
      while (now[x0] == was[x0]) ++x0;
      while (now[x1] == was[x1]) --x1;
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
    if (bottom < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
  }

  std::optional<SharpPicture> sharp_;
  SDL_Texture* scaled_ = nullptr;

  // The picture as large as fits, 4:3, sharp (platform/scaling.h): a whole
  // multiple directly, any other size through an enlarged copy that the
  // renderer shrinks with linear filtering. Where the renderer has no
  // texture to draw into, the nearest pixel fills the same place.
  void drawPicture() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const Scaling plan = planScaling(w, h);
    const SDL_Rect to{plan.picture.x, plan.picture.y, plan.picture.width, plan.picture.height};
    SDL_Texture* enlarged = plan.linear ? enlargedPicture(plan.prescale) : nullptr;
    SDL_RenderCopy(renderer_, enlarged ? enlarged : texture_, nullptr, &to);
  }

  // The picture enlarged k times without filtering; redrawn only when the
  // picture or k changed. nullptr when the renderer cannot make it.
  SDL_Texture* enlargedPicture(int k) {
    if (enlarged_ && enlargedScale_ != k) dropEnlarged();
    if (!enlarged_) {
      if (!SDL_RenderTargetSupported(renderer_)) return nullptr;
      enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    kScreenWidth * k, kScreenHeight * k);
      if (!enlarged_) return nullptr;
      if (SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear) != 0) {
        dropEnlarged();
        return nullptr;
      }
      enlargedScale_ = k;
      enlargedFresh_ = false;
    }
    if (!enlargedFresh_ || enlargedGeneration_ != textureGeneration_) {
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
      const bool drawn = SDL_SetRenderTarget(renderer_, enlarged_) == 0 &&
                         SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) == 0;
      SDL_SetRenderTarget(renderer_, nullptr);
      if (!drawn) {
        dropEnlarged();
        return nullptr;
      }
      enlargedGeneration_ = textureGeneration_;
      enlargedFresh_ = true;
    }
    return enlarged_;
  }

  void dropEnlarged() {
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    enlarged_ = nullptr;
    enlargedFresh_ = false;
  }

  // The enlarged copy of the picture, its multiple, and whether it holds
  // the picture of enlargedGeneration_.
  SDL_Texture* enlarged_ = nullptr;
  int enlargedScale_ = 0;
  bool softwareRenderer_ = false;
  bool enlargedFresh_ = false;
  uint64_t enlargedGeneration_ = 0;

  bool sdlStarted_ = false;
  SDL_Window* window_ = nullptr;
  // The window's picture area when not full screen, the frame around it
  // then, and who keeps them.
  ScreenRect windowed_;
  Decorations windowedFrame_;
  bool windowShown_ = false;
  std::function<void(const WindowPlace&)> keep_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  const Framebuffer* fb_ = nullptr;
  uint64_t textureGeneration_ = 0;
  // The pixels in the texture, to tell a real change from a redraw.
  decltype(Framebuffer::pixels) shown_{};
  bool haveTextureContent_ = false;
  bool needsPresent_ = false;
  bool picturesHeld_ = false;
  double frameInterval_ = 1.0 / 60;
  SteadyClock::time_point lastPresent_{};
  SteadyClock::time_point lastResponse_{};
  // Start-up measurements (bench/startup_memory.sh) ask for the moment of
  // the first picture on stderr.
  bool traceStartup_ = isOne("VISAMESTARI_TRACE_STARTUP");
  // For the tests of the window only: the pauses and the intro's drawing go
  // at the headless backend's pace, so that a test needs not wait through
  // them; every screen and key stays as it is.
  const bool headlessPace_ = isOne("VISAMESTARI_TEST_HEADLESS_PACE");
  double skippedSeconds_ = 0;

  std::deque<std::string> keys_;
  KeyMapper mapper_;
  bool quit_ = false;
  SignalWatcher signalWatcher_;

  bool pacing_ = false;
  double paceFraction_ = 0;
  double paceSeconds_ = 0;
  SteadyClock::time_point paceStart_{};
  SteadyClock::time_point paceLast_{};
};

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(std::string& error, const WindowOptions& options) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->init(error, options)) return nullptr;
  return backend;
}

}  // namespace vm
