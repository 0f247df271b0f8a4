#pragma once
// How the window's keyboard events become the program's key texts. Pure: the
// window translates its own events into these few terms and hands them over.
#include <string_view>
#include <vector>

#include "platform/cp850.h"

namespace vm {

// The keys that give a key text of their own; every other key (letters,
// digits, punctuation) is typed through text input instead.
enum class KeyName {
  kOther,
  kLetter,  // a..z, for Ctrl+letter; `letter` says which
  kEnter,
  kKeypadEnter,
  kEscape,
  kBackspace,
  kTab,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  // The numeric keypad's 0..9 and decimal point: digits while Num Lock is on
  // (they arrive as text then), the navigation keys printed on them when off.
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadPeriod,
};

struct KeyDown {
  KeyName name = KeyName::kOther;
  char letter = 0;  // 'a'..'z' when name is kLetter
  bool ctrl = false;
  bool alt = false;  // either Alt key; AltGr is not Alt
  bool numLock = false;
};

// One keyboard event of the window: a key going down (a repeat of a held key
// counts as a new press), a key going up, or typed text (UTF-8, possibly
// several characters, already composed from dead keys by the system).
struct KeyEvent {
  enum class Kind { kDown, kUp, kText };
  Kind kind = Kind::kDown;
  KeyDown down;
  std::string_view text;
};

struct KeyOutcome {
  std::vector<Text> keys;
  bool toggleFullscreen = false;
};

// The key text of a key going down, if it has one of its own.
KeyOutcome mapKeyDown(const KeyDown& key);
// The code page 850 keys of typed text; characters the code page lacks, and
// control characters (their keys give them already), are dropped.
std::vector<Text> mapText(std::string_view utf8);

// Feeds events in their order and makes sure that one press gives at most one
// key text: text that follows a key which already gave its own key text
// (Ctrl+letter, Enter, ...) belongs to that press and is dropped.
class KeyMapper {
 public:
  KeyOutcome feed(const KeyEvent& event);

 private:
  bool pressGaveKey_ = false;
};

}  // namespace vm
