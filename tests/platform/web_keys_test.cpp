#include "platform/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

struct Case {
  const char* key;
  const char* code;
  bool ctrl, alt, meta, onPageControl;
  std::vector<Text> keys;
  bool taken;
  bool fullscreen;
};

TEST(WebKeys, KeyboardEventsBecomeTheProgramsKeys) {
  const Text up{'\0', 'H'}, left{'\0', 'K'};
  const Case cases[] = {
      // Named keys, and the keypad's Enter as the other one.
      {"Enter", "Enter", false, false, false, false, {"\r"}, true, false},
      {"Enter", "NumpadEnter", false, false, false, false, {"\r"}, true, false},
      {"Escape", "Escape", false, false, false, false, {"\x1b"}, true, false},
      {"Backspace", "Backspace", false, false, false, false, {"\b"}, true, false},
      {"ArrowUp", "ArrowUp", false, false, false, false, {up}, true, false},
      {"ArrowUp", "Numpad8", false, false, false, false, {up}, true, false},
      {"ArrowLeft", "ArrowLeft", false, false, false, false, {left}, true, false},
      // F11 is the page's full screen, as Alt+Enter, and as in the window.
      {"F11", "F11", false, false, false, false, {}, true, true},
      // Keys the game does not read stay the browser's: Tab moves the focus,
      // F5 reloads, F12 opens its tools, Home and the others scroll.
      {"Tab", "Tab", false, false, false, false, {}, false, false},
      {"F1", "F1", false, false, false, false, {}, false, false},
      {"F5", "F5", false, false, false, false, {}, false, false},
      {"F12", "F12", false, false, false, false, {}, false, false},
      {"PageDown", "PageDown", false, false, false, false, {}, false, false},
      {"Delete", "NumpadDecimal", false, false, false, false, {}, false, false},
      {"Home", "Home", false, false, false, false, {}, false, false},
      // With a control of the page in focus, even the game's keys are the
      // page's: Enter and space press a button.
      {"Enter", "Enter", false, false, false, true, {}, false, false},
      {" ", "Space", false, false, false, true, {}, false, false},
      {"ArrowDown", "ArrowDown", false, false, false, true, {}, false, false},
      {"a", "KeyA", false, false, false, true, {}, false, false},
      // Alt+Enter is full screen; AltGr (Ctrl+Alt) with Enter is not.
      {"Enter", "Enter", false, true, false, false, {}, true, true},
      {"Enter", "Enter", true, true, false, false, {"\r"}, true, false},
      // Characters as the layout made them, in code page 850.
      {"a", "KeyA", false, false, false, false, {"a"}, true, false},
      {" ", "Space", false, false, false, false, {" "}, true, false},
      {"/", "Slash", false, false, false, false, {"/"}, true, false},
      {"ä", "Quote", false, false, false, false, {"\x84"}, true, false},
      {"Ö", "Semicolon", false, false, false, false, {"\x99"}, true, false},
      {"å", "BracketLeft", false, false, false, false, {"\x86"}, true, false},
      {"é", "KeyE", false, false, false, false, {"\x82"}, true, false},
      {"@", "Digit2", true, true, false, false, {"@"}, true, false},  // AltGr on Windows
      // Characters that code page 850 lacks are dropped, but the press is
      // still the game's.
      {"€", "KeyE", true, true, false, false, {}, true, false},
      {"ł", "KeyL", false, false, false, false, {}, true, false},
      // The browser's own shortcuts and keys without a character.
      {"r", "KeyR", true, false, false, false, {}, false, false},
      {"c", "KeyC", false, false, true, false, {}, false, false},
      {"Dead", "Equal", false, false, false, false, {}, false, false},
      {"Shift", "ShiftLeft", false, false, false, false, {}, false, false},
      {"Unidentified", "", false, false, false, false, {}, false, false},
      {"", "", false, false, false, false, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    const WebKeyOutcome out = mapWebKey({c.key, c.code, c.ctrl, c.alt, c.meta, c.onPageControl});
    EXPECT_EQ(out.keys, c.keys);
    EXPECT_EQ(out.taken, c.taken);
    EXPECT_EQ(out.toggleFullscreen, c.fullscreen);
  }
}

}  // namespace
}  // namespace vm
