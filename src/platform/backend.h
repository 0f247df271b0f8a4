#pragma once
// What a backend (the real window, or the headless one of the replay runner)
// does for the portable layer: present the framebuffer, deliver keys and time.
#include <limits>
#include <string>

#include "platform/cp850.h"
#include "platform/framebuffer.h"

namespace vm {

class Backend {
 public:
  virtual ~Backend() = default;

  // What every backend provides.

  // Shows the display; the framebuffer stays owned by the screen.
  virtual void openDisplay(const Framebuffer& fb) = 0;
  // Gives the display back as it was found at start.
  virtual void closeDisplay() = 0;
  // One key text (as the keyboard defines them: one byte, or a zero byte and
  // a scan code), or the empty text when no key is waiting. Never blocks long.
  virtual std::string pollKey() = 0;
  // Local time of day in seconds since midnight.
  virtual double clockSeconds() = 0;
  // A poll found no key, and nothing is due before an event comes (a key, an
  // end asked for) or `seconds` pass (kNoDeadline: no bound). A backend that
  // a person watches sleeps meanwhile, so that the program never burns a
  // core while it waits; one that nobody watches returns at once.
  virtual void waitForEvent(double seconds) = 0;
  // True once the user asked the program to end (window closed, a signal);
  // false for as long as nothing can ask it.
  virtual bool quitRequested() = 0;

  // What a backend may provide: by default each does nothing (or says so),
  // which is right for one that nobody watches.

  // A wait loop that only reads the clock found nothing to do yet.
  virtual void idle() {}
  // The same, with `seconds` left until the wait ends: a backend that a
  // person watches sleeps until then or until an event comes (a key stays
  // waiting). By default one idle().
  virtual void idleFor(double seconds) {
    (void)seconds;
    idle();
  }
  // An animation is `fraction` (0..1) of the way through; a backend that a
  // person watches may hold it back so that it takes about `seconds`.
  virtual void paceAnimation(double fraction, double seconds) {
    (void)fraction;
    (void)seconds;
  }
  // Shows the framebuffer now: what a screen drew before long work (a save)
  // must be seen while it runs, not after.
  virtual void presentNow() {}
  // Called again and again during long work that waits for no key (a count
  // over a large file): a backend that a person watches takes its events now
  // and then, so that the window is redrawn and a close is noticed. Cheap
  // enough for every buffer read.
  virtual void stayResponsive() {}
  // While held, a backend that a person watches shows no new picture. A
  // keyboard flush holds them: the prompt drawn just before it shows only
  // once the flush is over, so a key pressed after the prompt can be seen
  // always answers it.
  virtual void holdPictures(bool hold) { (void)hold; }
  // Nobody can see the picture now (the page's tab is hidden): work that
  // only keeps it up to date waits. A backend that says so wakes a wait
  // (waitForEvent) when it shows again.
  virtual bool hidden() { return false; }
  // Something the player must learn beside the game's screens, once the
  // screen that led to it is left (a room that takes no more surveys): a
  // backend that a person watches shows `text` (code page 850, its lines
  // ended by LF) over its picture, in full screen too, until the player dismisses it. By default
  // nothing, so that nothing waits where nobody watches.
  virtual void notice(const Text& text) { (void)text; }
};

inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

// Thrown to leave every screen at once when the program ends; start-up
// catches it, so nothing of a screen stays behind on the stack.
struct ProgramEnd {};

}  // namespace vm
