#pragma once
// A backend without a window: a virtual clock that moves only with the
// program's own activity, a key buffer fed from outside, and a framebuffer
// that can be read back at any time.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/keyboard.h"

namespace vm {

// The headless clock starts at noon unless told otherwise.
inline constexpr double kNoonSeconds = 12 * 3600.0;

// The program counts as waiting for a person once it found the keyboard
// empty this often in a row: more often than a keyboard flush polls.
inline constexpr uint64_t kWaitingPolls = 200;
static_assert(kWaitingPolls > kFlushPolls);

class HeadlessBackend : public Backend {
 public:
  // Told about every step of the program's activity; may hand over keys.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void onEmptyPoll(HeadlessBackend& backend) = 0;
    virtual void onClockReading(HeadlessBackend& backend) = 0;
  };

  explicit HeadlessBackend(double startSeconds = kNoonSeconds);

  void openDisplay(const Framebuffer& fb) override;
  void closeDisplay() override;
  std::string pollKey() override;
  double clockSeconds() override;
  // Nobody watches: a wait returns at once (the virtual clock moves with
  // the polls), and no end is asked for unless a test says so.
  void waitForEvent(double) override {}
  bool quitRequested() override { return false; }

  // Nobody sees the picture from now on (true) or again (false), as a
  // hidden tab of the page.
  bool hidden() override { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

  void setObserver(Observer* observer) { observer_ = observer; }
  void pushKey(std::string key) { keys_.push_back(std::move(key)); }
  bool keysWaiting() const { return !keys_.empty(); }
  // Virtual milliseconds since the start, never falling back at midnight.
  uint64_t elapsedMs() const { return elapsedMs_; }
  // Empty polls since the last key was taken.
  uint64_t emptyPollsInARow() const { return emptyPolls_; }
  // The live screen while the display is open, else the last one shown.
  const Framebuffer* screen() const;

 private:
  void advance() { ++elapsedMs_; }

  uint64_t startMs_;
  uint64_t elapsedMs_ = 0;
  uint64_t emptyPolls_ = 0;
  std::deque<std::string> keys_;
  const Framebuffer* live_ = nullptr;
  std::optional<Framebuffer> last_;
  Observer* observer_ = nullptr;
  bool hidden_ = false;
};

}  // namespace vm
