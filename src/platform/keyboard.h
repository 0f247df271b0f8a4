#pragma once
#include "platform/cp850.h"
#include "platform/real.h"

namespace vm {

class Backend;

// Keys arrive as texts: one byte for an ordinary key, a zero byte and the
// scan code for an extended key; the empty text when none is waiting.
class Keyboard {
 public:
  explicit Keyboard(Backend& backend) : backend_(backend) {}

  Text pollKey();
  Text waitKey();
  // After an empty poll: sleeps, where the backend lets it, until a key
  // comes or `seconds` pass. The key stays waiting.
  void sleepUntilKey(Real seconds);
  // Polls exactly 100 times and throws the results away.
  void flushKeys();

 private:
  Backend& backend_;
};

// Key texts the screens test.
inline const Text kKeyEnter = "\r";
inline const Text kKeyEsc = "\x1b";
inline const Text kKeyBackspace = "\b";
inline const Text kKeyUp = std::string("\0H", 2);
inline const Text kKeyDown = std::string("\0P", 2);
inline const Text kKeyLeft = std::string("\0K", 2);
inline const Text kKeyRight = std::string("\0M", 2);

}  // namespace vm
