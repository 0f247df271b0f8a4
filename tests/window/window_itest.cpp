// The real game in a real X window (an Xvfb of the test run), driven through
// xdotool and compared pixel by pixel with scripted runs of the replay runner.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp850.h"
#include "platform/icon.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"
#include "support/survey_script.h"
#include "window/x11_game.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Waits until the window has the given size; 0, or how far off it was.
int waitForSize(Game& g, Window w, int width, int height) {
  const auto end = SteadyClock::now() + 20s;
  XWindowAttributes a{};
  do {
    if (XGetWindowAttributes(g.x(), w, &a) && a.width == width && a.height == height) return 0;
    std::this_thread::sleep_for(20ms);
  } while (SteadyClock::now() < end);
  return std::abs(a.width - width) + std::abs(a.height - height);
}

// Whether a picture of the window at its new size is the window's own
// drawing: neither the top-left corner of the picture before the resize,
// which the server may keep for a while, nor a plain background.
bool hasBeenRedrawn(const Picture& now, const Picture& before, int width, int height) {
  if (now.width != width || now.height != height || now.rgb.empty()) return false;
  if (std::all_of(now.rgb.begin(), now.rgb.end(), [&](uint32_t c) { return c == now.rgb[0]; }))
    return false;
  if (before.width < width || before.height < height) return true;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (now.rgb[static_cast<size_t>(y) * width + x] !=
          before.rgb[static_cast<size_t>(y) * before.width + x])
        return true;
  return false;
}

// Watches a folder for the start of a save: the creation of vastot.tmp, or
// (should the watch be late) its rename to vastot.dat. The kernel queues the
// events, so a save that is over before anyone looks is still seen.
class SaveWatch {
 public:
  explicit SaveWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~SaveWatch() {
    if (fd_ >= 0) close(fd_);
  }
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;
  bool watching() const { return fd_ >= 0; }

  // Whether the save had begun by now; waits up to `timeout` for it.
  bool begun(std::chrono::milliseconds timeout = 0ms) {
    const auto end = SteadyClock::now() + timeout;
    while (!begun_ && fd_ >= 0) {
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        const std::string_view name = e->len ? e->name : "";
        begun_ = begun_ || (e->mask & IN_CREATE && name == "vastot.tmp") ||
                 (e->mask & IN_MOVED_TO && name == "vastot.dat");
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
      if (n > 0) continue;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
      if (left <= 0ms) break;
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, static_cast<int>(left.count()));
    }
    return begun_;
  }

 private:
  int fd_;
  bool begun_ = false;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XSetErrorHandler(ignoreXErrors);
    ASSERT_FALSE(displayName().empty()) << "the window tests need an X server";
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

  // At the real pace: the intro's pauses and drawing as a person sees them.
  Game g(dir, {"VISAMESTARI_SEED=1"});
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
      // A window of another shape shows the screen whole, centred, as large
      // as fits with 4:3 kept (933 x 700 here) and sharp.
      XResizeWindow(g.x(), w, 1000, 700);
      XSync(g.x(), False);
      EXPECT_EQ(waitForSize(g, w, 1000, 700), 0) << "resized";
      EXPECT_EQ(waitForScreen(g, w, r, shot), 0) << "resized";
      // Smaller than the screen: shrunk, but never blurred into colours of
      // its own.
      const Picture large = grab(g.x(), w);
      XResizeWindow(g.x(), w, 500, 400);
      XSync(g.x(), False);
      EXPECT_EQ(waitForSize(g, w, 500, 400), 0) << "shrunk";
      Picture small;
      long foreign = -1;  // colours outside the palette, once redrawn
      for (const auto end = SteadyClock::now() + 20s; SteadyClock::now() < end;) {
        small = grab(g.x(), w);
        if (hasBeenRedrawn(small, large, 500, 400)) {
          foreign = std::count_if(small.rgb.begin(), small.rgb.end(), [](uint32_t c) {
            return std::find(kPalette.begin(), kPalette.end(), c) == kPalette.end();
          });
          if (foreign == 0) break;
        }
        std::this_thread::sleep_for(50ms);
      }
      EXPECT_EQ(foreign, 0) << "shrunk, saved as " << savePicture(small, "shrunk");
      XResizeWindow(g.x(), w, 1000, 700);
      XSync(g.x(), False);
      EXPECT_EQ(waitForSize(g, w, 1000, 700), 0) << "resized again";
      // Alt+Enter asks the window manager for full screen and back. This
      // server has none, so the test takes the requests in its place.
      XSelectInput(g.x(), DefaultRootWindow(g.x()), SubstructureNotifyMask);
      XSync(g.x(), False);
      xdotool("key alt+Return");
      EXPECT_EQ(nextFullScreenRequest(g.x(), w), 1) << "full screen";
      xdotool("key alt+Return");
      EXPECT_EQ(nextFullScreenRequest(g.x(), w), 0) << "back from full screen";
    }
    xdotool(std::string("key ") + key);
  }
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.findWindow(), 0u) << "the window is still there";
  EXPECT_EQ(g.errors(), "");
}

// --language en plays in English as the runner draws it, and the choice is
// kept: the next start without the option is English too, until fi is given.
TEST_F(WindowTest, TheLanguageGivenIsPlayedAndKeptForTheNextStart) {
  const std::string script = "{shot title}{Enter}{shot welcome}{Enter}{shot menu}{Esc}{Esc}";
  TempDir en, fi;
  replay::Options english = withSeed(1), finnish = withSeed(1);
  english.language = Language::kEnglish;
  const ReplayResult inEnglish = runScript(en, script, english);
  const ReplayResult inFinnish = runScript(fi, script, finnish);
  ASSERT_EQ(inEnglish.status, 0);
  ASSERT_EQ(inFinnish.status, 0);
  const std::string config = "XDG_CONFIG_HOME=" + dir.file("config");
  const std::pair<std::vector<std::string>, const ReplayResult*> starts[] = {
      {{"--language", "en"}, &inEnglish},
      {{}, &inEnglish},
      {{"--language=fi"}, &inFinnish},
      {{}, &inFinnish},
  };
  for (const auto& [args, shots] : starts) {
    SCOPED_TRACE(args.empty() ? std::string("as kept") : args.back());
    Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace, config}, args);
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    for (const auto& [shot, key] : {std::pair{"title", "Return"}, std::pair{"welcome", "Return"},
                                    std::pair{"menu", "Escape"}}) {
      ASSERT_EQ(waitForScreen(g, w, *shots, shot), 0) << "screen " << shot;
      xdotool(std::string("key ") + key);
    }
    xdotool("key Escape");
    EXPECT_EQ(g.exitStatus(), 0) << g.errors();
    EXPECT_EQ(g.errors(), "");
  }
}

TEST_F(WindowTest, SignalsAndTheCloseButtonEndTheProgramCleanly) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, 0}) {
    SCOPED_TRACE(sig ? strsignal(sig) : "close button");
    // At the real pace, so that the end comes while the intro sleeps.
    Game g(dir, {"VISAMESTARI_SEED=1"});
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u) << g.errors();
    if (sig) {
      kill(g.pid(), sig);
    } else {
      g.sendClose();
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

// The window's _NET_WM_ICON: width, height, then the pixels as 0xAARRGGBB.
std::vector<unsigned long> windowIcon(Display* x, Window w) {
  const Atom icon = XInternAtom(x, "_NET_WM_ICON", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(x, w, icon, 0, 1 << 20, False, AnyPropertyType, &type, &format, &items,
                         &after, &data) == Success &&
      data && format == 32) {
    // Each 32-bit value sits in a long; some clients fill the upper half
    // with its sign.
    const auto* v = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < items; ++i) values.push_back(v[i] & 0xFFFFFFFFul);
  }
  if (data) XFree(data);
  return values;
}

// As started from the menu: the answers are in the user's data folder, which
// is made, private, when it is missing; the current directory is not used.
TEST_F(WindowTest, UserDataKeepsTheAnswersInTheXdgDataFolder) {
  writeFile(dir.file("vastot.dat"), taggedFileBytes("tassa", 1));
  const std::string folder = dir.file("xdg/visamestari");
  TempDir rendered;
  writeFile(rendered.file("vastot.dat"), taggedFileBytes("siella", 1));
  const ReplayResult r =
      runScript(rendered, "{shot title}" + kIntroKeys + "2{Enter}{shot chooser}", withSeed(1));
  ASSERT_EQ(r.status, 3);

  Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_DATA_HOME=" + dir.file("xdg")},
         {"--user-data"});
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The window wears the icon of the installed set.
  const std::vector<uint32_t> icon = drawIcon(64);
  std::vector<unsigned long> expected{64, 64};
  expected.insert(expected.end(), icon.begin(), icon.end());
  EXPECT_EQ(windowIcon(g.x(), w), expected);
  // The file is read when the view opens, so it can be laid now.
  writeFile(folder + "/vastot.dat", taggedFileBytes("siella", 1));
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
  xdotool("key Return Return 2 Return");
  EXPECT_EQ(waitForScreen(g, w, r, "chooser"), 0);
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.errors(), "");
}

// Closing the window in the middle of a survey ends the program as the menu's
// last item would; the unfinished survey leaves no trace in the answer file.
TEST_F(WindowTest, CloseDuringASurveyEndsCleanlyAndStoresNothing) {
  const std::string before = taggedFileBytes("vanha", 3);
  writeFile(dir.file("vastot.dat"), before);
  TempDir rendered;
  const ReplayResult r = runScript(
      rendered, "{shot title}" + kIntroKeys + "{shot menu}{Enter}eka{Enter}toka{Enter}{shot third}",
      withSeed(1));
  ASSERT_EQ(r.status, 3);

  Game g(dir);
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
  xdotool("key Return Return");
  ASSERT_EQ(waitForScreen(g, w, r, "menu"), 0);
  xdotool("key Return");
  typeAnswers({"eka", "toka"});
  ASSERT_EQ(waitForScreen(g, w, r, "third"), 0);
  xdotool("type --delay 1 kol");
  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.findWindow(), 0u) << "the window is still there";
  EXPECT_EQ(g.errors(), "");
  EXPECT_EQ(readFile(dir.file("vastot.dat")), before);
  EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"stderr.txt", "vastot.dat"}));
}

// Started with its standard streams closed (as some launchers start a
// program), the game has /dev/null on them, so that neither its X
// connection nor anything else takes the number of stderr: a save that
// fails writes its error line to nowhere, not into the connection, and the
// game goes on to its failure message, the analysis and a clean end.
TEST_F(WindowTest, WithClosedStandardStreamsAFailedSaveLeavesTheWindowWorking) {
  // A folder at the temporary file's name: the save cannot make its copy.
  const auto failingSaveIn = [](const TempDir& d) {
    ASSERT_EQ(::mkdir(d.file("vastot.tmp").c_str(), 0755), 0);
  };
  const Answers answers = makeAnswers("suljettu", [](int n) { return numbered("v", n); });
  TempDir rendered;
  failingSaveIn(rendered);
  const ReplayResult r = runScript(rendered,
                                   "{shot title}" + kIntroKeys + "{shot menu}" +
                                       surveyKeys(answers) + "{shot failed}x{shot analysis}",
                                   withSeed(1));
  ASSERT_EQ(r.status, 3);
  ASSERT_EQ(r.row("failed", 7).find("Tallentaminen ei onnistunut!"), 9u) << r.row("failed", 7);

  struct Case {
    const char* what;
    Game::Streams streams;
    int firstClosed;
  };
  const Case cases[] = {{"stdout and stderr closed", Game::Streams::kOutputsClosed, 1},
                        {"all three closed", Game::Streams::kAllClosed, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    failingSaveIn(d);
    Game g(d, {"VISAMESTARI_SEED=1", kHeadlessPace}, {}, {}, c.streams);
    const Window w = g.waitForWindow();
    ASSERT_NE(w, 0u);
    for (int fd = c.firstClosed; fd <= 2; ++fd) {
      const std::filesystem::path link =
          "/proc/" + std::to_string(g.pid()) + "/fd/" + std::to_string(fd);
      std::error_code ec;
      EXPECT_EQ(std::filesystem::read_symlink(link, ec), "/dev/null") << link;
    }
    ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
    xdotool("key Return Return");
    ASSERT_EQ(waitForScreen(g, w, r, "menu"), 0);
    xdotool("key Return");
    typeAnswers(answers);
    ASSERT_EQ(waitForScreen(g, w, r, "failed"), 0);
    xdotool("key x");
    ASSERT_EQ(waitForScreen(g, w, r, "analysis"), 0);
    g.sendClose();
    EXPECT_EQ(g.exitStatus(20s), 0);
    EXPECT_EQ(g.findWindow(), 0u) << "the window is still there";
    EXPECT_FALSE(fileExists(d.file("vastot.dat")));
  }
}

// A close or a signal that comes while the 100th answer is being saved: the
// save is never cut short. The program ends with status 0, and the answer
// file holds the old records, with the new one behind them whenever the save
// had begun. The save copies a large file, so that it takes a while.
TEST_F(WindowTest, ACloseDuringTheSaveNeverLeavesABrokenFile) {
  constexpr int kOldRecords = 20000;
  // Times that are no delay: while the save runs (once it is seen to have
  // begun), and just before the last Enter (sent ahead of it).
  constexpr int kWhenTheSaveRuns = -1;
  constexpr int kBeforeTheEnter = -2;
  struct Case {
    int signal;   // 0: the close button
    int delayMs;  // after the last Enter, or one of the two above
  };
  const Case cases[] = {{0, kBeforeTheEnter},
                        {SIGTERM, kBeforeTheEnter},
                        {0, 0},
                        {SIGTERM, 0},
                        {0, 5},
                        {SIGTERM, 20},
                        {0, 50},
                        {SIGTERM, 200},
                        {SIGTERM, kWhenTheSaveRuns},
                        {0, kWhenTheSaveRuns},
                        // A hangup (the terminal closed) is an end like TERM.
                        {SIGHUP, 0},
                        {SIGHUP, kWhenTheSaveRuns}};
  const std::string before = taggedFileBytes("vanha", kOldRecords);
  // One letter each: the twelve games type all their answers key by key.
  const std::string kNew = "u";
  const Answers answers = makeAnswers(kNew, [&](int) { return kNew; });
  const Answers typedBeforeTheLast(answers.begin(), answers.end() - 1);

  TempDir rendered;
  const ReplayResult r =
      runScript(rendered,
                "{shot title}" + kIntroKeys + "{shot menu}" + surveyKeys(typedBeforeTheLast) +
                    answers.back() + "{shot last}",
                withSeed(1));
  ASSERT_EQ(r.status, 3);

  // All games go through their intro at the same time; then one after the
  // other gets the keyboard.
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<Game>> games;
  for (size_t i = 0; i < std::size(cases); ++i) {
    dirs.push_back(std::make_unique<TempDir>());
    writeFile(dirs.back()->file("vastot.dat"), before);
    games.push_back(std::make_unique<Game>(*dirs.back()));
  }
  // Every window is up before the first one is raised to the top.
  std::vector<Window> windows;
  for (auto& g : games) {
    windows.push_back(g->waitForWindow());
    ASSERT_NE(windows.back(), 0u) << g->errors();
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string label =
        (c.signal ? "SIG" + std::string(sigabbrev_np(c.signal)) + " " : std::string("close ")) +
        (c.delayMs == kWhenTheSaveRuns  ? std::string("once the save runs")
         : c.delayMs == kBeforeTheEnter ? std::string("just before the Enter")
                                        : std::to_string(c.delayMs) + " ms after the Enter");
    SCOPED_TRACE(label);
    Game& g = *games[i];
    const TempDir& d = *dirs[i];
    const Window w = windows[i];
    g.focus();
    ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
    xdotool("key Return Return");
    ASSERT_EQ(waitForScreen(g, w, r, "menu"), 0);
    xdotool("key Return");
    typeAnswers(typedBeforeTheLast);
    xdotool("type --delay 1 '" + answers.back() + "'");
    ASSERT_EQ(waitForScreen(g, w, r, "last"), 0);

    SteadyClock::time_point sent;
    const auto send = [&] {
      sent = SteadyClock::now();
      if (c.signal)
        kill(g.pid(), c.signal);
      else
        g.sendClose();
    };
    // Set up before the Enter, so that no part of the save goes unseen.
    SaveWatch watch(d.path());
    ASSERT_TRUE(watch.watching());
    if (c.delayMs == kBeforeTheEnter) send();
    xdotool("key Return");
    const auto entered = SteadyClock::now();
    bool sawTheSave = false;
    if (c.delayMs == kWhenTheSaveRuns) {
      // Only a hang takes this long; a save already over counts as seen.
      sawTheSave = watch.begun(60s);
      ASSERT_TRUE(sawTheSave) << "the Enter started no save within 60 s";
    } else if (c.delayMs > 0) {
      // Not a wait for anything: these cases send the end at moments spread
      // over the save, and either outcome below is right for them.
      std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
    }
    if (c.delayMs != kBeforeTheEnter) {
      // Seen before the end is sent: the save had begun, so it must be kept.
      sawTheSave = watch.begun();
      send();
    }

    EXPECT_EQ(g.exitStatus(20s), 0) << g.errors();
    const auto ended = SteadyClock::now();
    EXPECT_EQ(g.findWindow(), 0u) << "the window is still there";
    EXPECT_EQ(g.errors(), "");
    std::vector<std::string> tags;
    std::string error;
    ASSERT_TRUE(parseTaggedFile(readFile(d.file("vastot.dat")), tags, error)) << error;
    const bool saved = tags.size() == kOldRecords + 1u;
    ASSERT_EQ(tags.size(), kOldRecords + saved);
    for (int k = 0; k < kOldRecords; ++k)
      ASSERT_EQ(tags[k], "vanha" + std::to_string(k + 1)) << "record " << k + 1;
    if (saved) {
      EXPECT_EQ(tags.back(), kNew);
    }
    EXPECT_TRUE(saved || !sawTheSave) << "a save that had begun was dropped";
    EXPECT_TRUE(!saved || c.delayMs != kBeforeTheEnter) << "the Enter after the end was taken";
    // The lock file is there once a save has begun.
    auto names = directoryEntries(d.path());
    std::erase(names, "vastot.lck");
    EXPECT_EQ(names, (std::vector<std::string>{"stderr.txt", "vastot.dat"}));
    const auto ms = [](auto d) {
      return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    std::printf("%s: sent %lld ms after the Enter, ended %lld ms later, record %s\n", label.c_str(),
                static_cast<long long>(ms(sent - entered)),
                static_cast<long long>(ms(ended - sent)), saved ? "saved" : "not saved");
    // At once, so that a run cut short still shows how far it came.
    std::fflush(stdout);
  }
}

}  // namespace
}  // namespace vm::test
