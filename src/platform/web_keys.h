#pragma once
// How a browser's key presses become the program's key texts. Pure: the page
// hands over the fields of a KeyboardEvent, and nothing here knows a browser.
#include <string_view>
#include <vector>

#include "platform/cp850.h"

namespace vm {

// The fields of one "keydown" that matter.
struct WebKeyDown {
  std::string_view key;   // KeyboardEvent.key: "Enter", "ArrowUp", "ä", "Dead", ...
  std::string_view code;  // KeyboardEvent.code: tells the keypad's Enter from the other
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  // The focus is on one of the page's own controls (a button reached by
  // Tab), not on the game.
  bool onPageControl = false;
};

struct WebKeyOutcome {
  std::vector<Text> keys;
  // The press belongs to the game: the page must not also act on it (scroll
  // on an arrow, go back on Backspace, find on "/").
  bool taken = false;
  bool toggleFullscreen = false;
};

// The browser has composed dead keys and applied the player's layout already:
// a character arrives as the key itself ("ä", or "é" after the dead acute).
// Only the keys the game reads are taken: characters, Enter, Esc, Backspace
// and the arrows, with F11 and Alt+Enter for full screen. The rest (Tab,
// F5, F12, Home, ...) and every key while a control of the page has the
// focus are left to the browser, and so are Ctrl and the system key with a
// character, the browser's own shortcuts (reload, copy, close); Ctrl+Alt is
// AltGr on Windows.
WebKeyOutcome mapWebKey(const WebKeyDown& key);

}  // namespace vm
