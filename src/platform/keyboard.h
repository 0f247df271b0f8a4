#pragma once
#include "platform/cp850.h"
#include "platform/real.h"

namespace vm {

class Backend;

inline constexpr int kFlushPolls = 100;

// Keys arrive as texts: one byte for an ordinary key, a zero byte and the
// scan code for an extended key; the empty text when none is waiting.
class Keyboard {
 public:
  explicit Keyboard(Backend& backend) : backend_(backend) {}

  Text pollKey();
  Text waitKey();
  // Whether a key has come; it stays waiting for the next poll. Never
  // throws, so that it may be asked in the middle of other work (a request
  // to a server that a key gives up).
  bool keyCame();
  // After an empty poll: sleeps, where the backend lets it, until a key
  // comes or `seconds` pass. The key stays waiting.
  void sleepUntilKey(Real seconds);
  // Polls exactly kFlushPolls times and throws the results away; no new
  // picture shows meanwhile.
  void flushKeys();

 private:
  Backend& backend_;
  Text ahead_;  // a key that keyCame saw
};

// The PC scan codes of the extended keys: the second byte of their texts.
inline constexpr unsigned char kScanUp = 72, kScanDown = 80, kScanLeft = 75, kScanRight = 77;
inline constexpr unsigned char kScanHome = 71, kScanEnd = 79, kScanPageUp = 73, kScanPageDown = 81;
inline constexpr unsigned char kScanInsert = 82, kScanDelete = 83;
// F1 to F10 are kScanF1 to kScanF1 + 9.
inline constexpr unsigned char kScanF1 = 59, kScanF11 = 133, kScanF12 = 134;

// The text of an extended key.
inline Text extendedKey(unsigned char scanCode) {
  return Text{'\0', static_cast<char>(scanCode)};
}

// Key texts the screens test.
inline const Text kKeyEnter = "\r";
inline const Text kKeyEsc = "\x1b";
inline const Text kKeyBackspace = "\b";
inline const Text kKeyUp = extendedKey(kScanUp);
inline const Text kKeyDown = extendedKey(kScanDown);
inline const Text kKeyLeft = extendedKey(kScanLeft);
inline const Text kKeyRight = extendedKey(kScanRight);

}  // namespace vm
