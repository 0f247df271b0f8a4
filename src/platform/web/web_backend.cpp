#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp850.h"
#include "platform/screen_text.h"
#include "platform/web/web_bridge.h"
#include "platform/web_keys.h"

namespace vm {

namespace {

// The program's loops say when they have nothing to do until a key comes or
// some time passes, and the browser has its turn then. Keys come only during
// that turn, so a loop that polled this many times in a row without saying
// so gets a turn anyway rather than hold the page. flushKeys's 100 polls stay
// below the limit and take no time.
constexpr int kPollsBeforeWaiting = 300;
constexpr int kPollWaitMs = 20;
// A clock wait of unknown length sleeps briefly, so that it ends at most this
// late.
constexpr int kIdleWaitMs = 4;
// Longer than any wait of the program; a longer one waits for a key alone.
constexpr double kLongestTimedWaitSeconds = 86400;
// Calls of the animation pacer further apart than this belong to a new run.
constexpr double kPaceGapMs = 500;

class WebBackend : public Backend {
 public:
  WebBackend(std::function<void()> beforeTurn, std::function<void()> afterTurn,
             std::function<ReaderWords(const TextGrid&)> wordsOf)
      : beforeTurn_(std::move(beforeTurn)),
        afterTurn_(std::move(afterTurn)),
        wordsOf_(std::move(wordsOf)),
        rgba_(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4) {
    for (size_t i = 0; i < kPalette.size(); ++i) {
      const uint32_t c = kPalette[i];
      rgbaOf_[i] = {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                    static_cast<uint8_t>(c), 0xFF};
    }
    emscripten_set_canvas_element_size("#canvas", kScreenWidth, kScreenHeight);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKeyDown);
    current_ = this;
  }

  // A key that the page's own controls give (the key bar, the text field of
  // a touch screen's keyboard): a KeyboardEvent.key, one character or a name.
  // Even a key that types nothing is answered with the line being typed.
  static void pageKey(std::string_view name) {
    if (!current_) return;
    WebKeyDown key;
    key.key = name;
    WebKeyOutcome out = mapWebKey(key);
    for (auto& k : out.keys) current_->keys_.push_back(std::move(k));
    current_->pageTyped_ = true;
    vm_page_wake();
  }

  // A tap on the picture at (`x`, `y`) of its pixels types what the screen
  // shown gives it; how many keys that is.
  static int tap(int x, int y) {
    if (!current_ || !current_->fb_) return 0;
    const std::vector<Text> keys = keysOfTap(current_->fb_->input.taps, x, y);
    for (const Text& k : keys) current_->keys_.push_back(k);
    if (!keys.empty()) vm_page_wake();
    return static_cast<int>(keys.size());
  }

  ~WebBackend() override {
    current_ = nullptr;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
  }

  void openDisplay(const Framebuffer& fb) override {
    fb_ = &fb;
    present();
  }

  void closeDisplay() override {
    present();
    fb_ = nullptr;
    vm_page_ended();
  }

  std::string pollKey() override {
    if (keys_.empty()) {
      // A flush holds the pictures and gives no turn: keys that come during
      // its turn could only be thrown away.
      if (!held_ && ++emptyPolls_ > kPollsBeforeWaiting) wait(kPollWaitMs);
      if (keys_.empty()) return {};
    }
    emptyPolls_ = 0;
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  // A page that is closed takes the program with it: nothing asks it to end.
  bool quitRequested() override { return false; }

  void waitForEvent(double seconds) override {
    if (!keys_.empty()) return;
    wait(seconds >= kLongestTimedWaitSeconds ? -1 : millisecondsOf(seconds));
    emptyPolls_ = 0;
  }

  double clockSeconds() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
  }

  void holdPictures(bool hold) override { held_ = hold; }

  bool hidden() override { return vm_page_hidden() != 0; }

  void idle() override { wait(kIdleWaitMs); }

  void idleFor(double seconds) override {
    wait(std::min(millisecondsOf(seconds), static_cast<int>(kLongestTimedWaitSeconds * 1000)));
  }

  void paceAnimation(double fraction, double seconds) override {
    const double now = emscripten_get_now();
    if (!pacing_ || fraction < paceFraction_ || seconds != paceSeconds_ ||
        now - paceLast_ > kPaceGapMs) {
      pacing_ = true;
      paceStart_ = now - fraction * seconds * 1000;
    }
    paceFraction_ = fraction;
    paceSeconds_ = seconds;
    const double target = paceStart_ + fraction * seconds * 1000;
    for (;;) {
      const double left = target - emscripten_get_now();
      if (left < 1) break;
      wait(static_cast<int>(left));
    }
    paceLast_ = emscripten_get_now();
    if (fraction >= 1) pacing_ = false;
  }

 private:
  static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void* self) {
    auto& b = *static_cast<WebBackend*>(self);
    WebKeyDown key;
    key.key = e->key;
    key.code = e->code;
    key.ctrl = e->ctrlKey;
    key.alt = e->altKey;
    key.meta = e->metaKey;
    key.onPageControl = vm_page_control_has_focus() != 0;
    WebKeyOutcome out = mapWebKey(key);
    if (out.toggleFullscreen && !e->repeat) vm_page_toggle_fullscreen();
    for (auto& k : out.keys) b.keys_.push_back(std::move(k));
    if (!out.keys.empty()) vm_page_wake();
    return out.taken;
  }

  static int millisecondsOf(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::ceil(std::min(seconds, kLongestTimedWaitSeconds) * 1000));
  }

  // The canvas shows what the page showed at the browser's last turn, so the
  // picture goes out right before each.
  void wait(int ms) {
    present();
    showLine();
    outsideTurn(beforeTurn_);
    vm_page_wait(ms);
    outsideTurn(afterTurn_);
  }

  // Runs `hook` unless it is the one running now (a hook that waits).
  void outsideTurn(const std::function<void()>& hook) {
    if (!hook || inTurn_) return;
    inTurn_ = true;
    hook();
    inTurn_ = false;
  }

  // Screens that wait for a key may redraw the same pixels on every poll
  // (the blinking arrows do); that is no news.
  void present() {
    if (held_) return;
    if (!fb_ || (shownOnce_ && fb_->generation == shownGeneration_)) return;
    shownGeneration_ = fb_->generation;
    showPixels();
    showText();
  }

  void showPixels() {
    // Only the rows that changed go to the canvas: the blinking arrows
    // change a few rows twice a second.
    int top = 0, bottom = kScreenHeight;
    if (shownOnce_) {
      const auto row = [&](int y) {
        const auto* a = &fb_->pixels[static_cast<size_t>(y) * kScreenWidth];
        return std::equal(a, a + kScreenWidth, &shown_[static_cast<size_t>(y) * kScreenWidth]);
      };
      while (top < bottom && row(top)) ++top;
      if (top == bottom) return;
      while (row(bottom - 1)) --bottom;
    }
    const size_t from = static_cast<size_t>(top) * kScreenWidth;
    const size_t to = static_cast<size_t>(bottom) * kScreenWidth;
    std::copy(fb_->pixels.begin() + from, fb_->pixels.begin() + to, shown_.begin() + from);
    shownOnce_ = true;
    uint8_t* out = rgba_.data() + from * 4;
    for (size_t i = from; i < to; ++i) {
      const auto& c = rgbaOf_[fb_->pixels[i] & 15];
      out = std::copy(c.begin(), c.end(), out);
    }
    vm_page_show(rgba_.data(), top, bottom);
  }

  // The page keeps the screen's text for a screen reader, to read on demand:
  // only rows whose text changed go to it. What changed is told once, as
  // news: a new question or screen, a highlight moved, the program's note;
  // never the editor's line key by key, and never the blinking arrows.
  void showText() {
    ReaderWords words = wordsOf_ ? wordsOf_(fb_->text) : ReaderWords{};
    if (fb_->text.generation == shownTextGeneration_ && words.note == shownNote_) return;
    shownTextGeneration_ = fb_->text.generation;
    auto lines = screenTextLines(fb_->text);
    for (size_t row = 0; row < lines.size(); ++row) {
      if (lines[row] == shownText_[row]) continue;
      shownText_[row] = std::move(lines[row]);
      vm_page_text_row(static_cast<int>(row), shownText_[row].c_str());
    }
    const std::vector<std::string> news = readerNews(shownGrid_, shownNote_, fb_->text, words);
    shownGrid_ = fb_->text;
    if (words.note != shownNote_) {
      std::string utf8;
      appendVisibleUtf8(utf8, words.note);
      vm_page_reader_note(utf8.c_str());
      shownNote_ = std::move(words.note);
    }
    if (news.empty()) return;
    std::string said;
    for (const auto& line : news) said += line + '\n';
    vm_page_reader_news(said.c_str());
  }

  // Once the page's keys are all taken, and whenever the line changed, the
  // page is told the line being typed, so that its text field holds what
  // the game holds: a key that the game refused (a character it cannot type,
  // one beyond the answer's length) is taken back out of the field.
  void showLine() {
    if (!fb_ || !keys_.empty()) return;
    const ScreenInput& in = fb_->input;
    if (!pageTyped_ && in.lineGeneration == shownLineGeneration_) return;
    pageTyped_ = false;
    shownLineGeneration_ = in.lineGeneration;
    vm_page_line(utf8FromCp850(in.line).c_str(), in.typing ? 1 : 0);
  }

  static inline WebBackend* current_ = nullptr;
  std::function<void()> beforeTurn_;
  std::function<void()> afterTurn_;
  std::function<ReaderWords(const TextGrid&)> wordsOf_;
  bool inTurn_ = false;
  const Framebuffer* fb_ = nullptr;
  std::vector<uint8_t> rgba_;
  std::array<std::array<uint8_t, 4>, 16> rgbaOf_{};
  decltype(Framebuffer::pixels) shown_{};
  uint64_t shownGeneration_ = 0;
  bool shownOnce_ = false;
  std::array<std::string, kTextRows> shownText_;
  uint64_t shownTextGeneration_ = 0;
  TextGrid shownGrid_;
  std::string shownNote_;

  std::deque<std::string> keys_;
  bool pageTyped_ = false;
  uint64_t shownLineGeneration_ = 0;
  int emptyPolls_ = 0;
  bool held_ = false;

  bool pacing_ = false;
  double paceFraction_ = 0;
  double paceSeconds_ = 0;
  double paceStart_ = 0;
  double paceLast_ = 0;
};

}  // namespace

}  // namespace vm

// The page's key bar and text field hand their keys in here, and its taps
// on the picture.
extern "C" __attribute__((used, visibility("default"))) void vm_web_key(const char* key) {
  vm::WebBackend::pageKey(key);
}

extern "C" __attribute__((used, visibility("default"))) int vm_web_tap(int x, int y) {
  return vm::WebBackend::tap(x, y);
}

namespace vm {

std::unique_ptr<Backend> makeWebBackend(std::function<void()> beforeTurn,
                                        std::function<void()> afterTurn,
                                        std::function<ReaderWords(const TextGrid&)> wordsOf) {
  return std::make_unique<WebBackend>(std::move(beforeTurn), std::move(afterTurn),
                                      std::move(wordsOf));
}

}  // namespace vm
