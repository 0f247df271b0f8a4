#include "platform/keyboard.h"

#include "platform/backend.h"

namespace vm {

Text Keyboard::pollKey() {
  if (backend_.quitRequested()) throw ProgramEnd{};
  if (!ahead_.empty()) {
    Text key;
    key.swap(ahead_);
    return key;
  }
  Text key = backend_.pollKey();
  // A poll may sleep until something happens. An end asked for during that
  // sleep goes first, even when a key came in right after it.
  if (backend_.quitRequested()) throw ProgramEnd{};
  return key;
}

bool Keyboard::keyCame() {
  if (ahead_.empty()) ahead_ = backend_.pollKey();
  return !ahead_.empty();
}

Text Keyboard::waitKey() {
  for (;;) {
    Text key = pollKey();
    if (!key.empty()) return key;
    backend_.waitForEvent(kNoDeadline);
  }
}

void Keyboard::sleepUntilKey(Real seconds) {
  backend_.waitForEvent(seconds);
}

void Keyboard::flushKeys() {
  struct Held {
    Backend& backend;
    explicit Held(Backend& b) : backend(b) { backend.holdPictures(true); }
    ~Held() { backend.holdPictures(false); }
  } held(backend_);
  for (int i = 0; i < kFlushPolls; ++i) pollKey();
}

}  // namespace vm
