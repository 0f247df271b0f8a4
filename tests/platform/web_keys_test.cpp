#include "platform/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

struct Case {
  const char* key;
  const char* code;
  bool ctrl, alt, meta;
  std::vector<Text> keys;
  bool taken;
  bool fullscreen;
};

TEST(WebKeys, KeyboardEventsBecomeTheProgramsKeys) {
  const Text up{'\0', 'H'}, f1{'\0', 59}, f12{'\0', char(134)};
  const Text del{'\0', 83}, pgdn{'\0', 81};
  const Case cases[] = {
      // Named keys, and the keypad's Enter as the other one.
      {"Enter", "Enter", false, false, false, {"\r"}, true, false},
      {"Enter", "NumpadEnter", false, false, false, {"\r"}, true, false},
      {"Escape", "Escape", false, false, false, {"\x1b"}, true, false},
      {"Backspace", "Backspace", false, false, false, {"\b"}, true, false},
      {"Tab", "Tab", false, false, false, {"\t"}, true, false},
      {"ArrowUp", "ArrowUp", false, false, false, {up}, true, false},
      {"ArrowUp", "Numpad8", false, false, false, {up}, true, false},
      {"PageDown", "PageDown", false, false, false, {pgdn}, true, false},
      {"Delete", "NumpadDecimal", false, false, false, {del}, true, false},
      {"F1", "F1", false, false, false, {f1}, true, false},
      // F11 is the page's full screen, as Alt+Enter, and as in the window.
      {"F11", "F11", false, false, false, {}, true, true},
      {"F12", "F12", false, false, false, {f12}, true, false},
      // Alt+Enter is full screen; AltGr (Ctrl+Alt) with Enter is not.
      {"Enter", "Enter", false, true, false, {}, true, true},
      {"Enter", "Enter", true, true, false, {"\r"}, true, false},
      // Characters as the layout made them, in code page 850.
      {"a", "KeyA", false, false, false, {"a"}, true, false},
      {" ", "Space", false, false, false, {" "}, true, false},
      {"/", "Slash", false, false, false, {"/"}, true, false},
      {"ä", "Quote", false, false, false, {"\x84"}, true, false},
      {"Ö", "Semicolon", false, false, false, {"\x99"}, true, false},
      {"å", "BracketLeft", false, false, false, {"\x86"}, true, false},
      {"é", "KeyE", false, false, false, {"\x82"}, true, false},
      {"@", "Digit2", true, true, false, {"@"}, true, false},  // AltGr on Windows
      // Characters that code page 850 lacks are dropped, but the press is
      // still the game's.
      {"€", "KeyE", true, true, false, {}, true, false},
      {"ł", "KeyL", false, false, false, {}, true, false},
      // The browser's own shortcuts and keys without a character.
      {"r", "KeyR", true, false, false, {}, false, false},
      {"c", "KeyC", false, false, true, {}, false, false},
      {"Dead", "Equal", false, false, false, {}, false, false},
      {"Shift", "ShiftLeft", false, false, false, {}, false, false},
      {"Unidentified", "", false, false, false, {}, false, false},
      {"", "", false, false, false, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    const WebKeyOutcome out = mapWebKey({c.key, c.code, c.ctrl, c.alt, c.meta});
    EXPECT_EQ(out.keys, c.keys);
    EXPECT_EQ(out.taken, c.taken);
    EXPECT_EQ(out.toggleFullscreen, c.fullscreen);
  }
}

}  // namespace
}  // namespace vm
