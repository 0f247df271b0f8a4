/*
 * Turns presses and typed text into key texts by two routes: mapKeyDown serves the keys with a
 * text of their own, and mapText converts typed characters to code page bytes. KeyMapper::feed
 * joins the two and remembers whether the last press already gave something, so that the text
 * event following it is swallowed. Events must therefore arrive in the order they happened.
 */
#include "platform/key_mapping.h"

#include "platform/keyboard.h"

namespace vm {

namespace {

// The scan code of a navigation key, also as printed on the keypad.
int navigationScanCode(KeyName name, bool numLock) {
  // The dedicated navigation keys work whatever Num Lock says, so they are settled before it is
  // looked at.
  switch (name) {
    case KeyName::kUp:
      return kScanUp;
    case KeyName::kDown:
      return kScanDown;
    case KeyName::kLeft:
      return kScanLeft;
    case KeyName::kRight:
      return kScanRight;
    case KeyName::kHome:
      return kScanHome;
    case KeyName::kEnd:
      return kScanEnd;
    case KeyName::kPageUp:
      return kScanPageUp;
    case KeyName::kPageDown:
      return kScanPageDown;
    case KeyName::kInsert:
      return kScanInsert;
    case KeyName::kDelete:
      return kScanDelete;
    default:
      break;
  }
  if (numLock) return -1;  // the keypad types digits, through text input
  switch (name) {
    case KeyName::kKeypad8:
      return kScanUp;
    case KeyName::kKeypad2:
      return kScanDown;
    case KeyName::kKeypad4:
      return kScanLeft;
    case KeyName::kKeypad6:
      return kScanRight;
    case KeyName::kKeypad7:
      return kScanHome;
    case KeyName::kKeypad1:
      return kScanEnd;
    case KeyName::kKeypad9:
      return kScanPageUp;
    case KeyName::kKeypad3:
      return kScanPageDown;
    case KeyName::kKeypad0:
      return kScanInsert;
    case KeyName::kKeypadPeriod:
      return kScanDelete;
    default:
      return -1;
  }
}

}  // namespace

KeyOutcome mapKeyDown(const KeyDown& key) {
  KeyOutcome out;
  const auto give = [&](Text t) { out.keys.push_back(std::move(t)); };
  switch (key.name) {
    case KeyName::kEnter:
    case KeyName::kKeypadEnter:
      if (key.alt)
        out.toggleFullscreen = true;
      else
        give("\r");
      return out;
    case KeyName::kEscape:
      give("\x1b");
      return out;
    case KeyName::kBackspace:
      give("\b");
      return out;
    case KeyName::kTab:
      give("\t");
      return out;
    case KeyName::kLetter:
      // Ctrl+A to Ctrl+Z become the codes 1 to 26, so Ctrl+C gives 'c' - 'a' + 1 = 3. Any other
      // letter press gives nothing here and is left to text input.
      if (key.ctrl && !key.alt && key.letter >= 'a' && key.letter <= 'z')
        give(Text(1, static_cast<char>(key.letter - 'a' + 1)));
      return out;
    case KeyName::kF11:
      // Full screen on and off, as in most programs of the desktop.
      out.toggleFullscreen = true;
      return out;
    case KeyName::kF12:
      give(extendedKey(kScanF12));
      return out;
    default:
      break;
  }
  if (key.name >= KeyName::kF1 && key.name <= KeyName::kF10) {
    // Relies on kF1 to kF10 standing in sequence in KeyName: F5 is 4 past F1 and gives scan code
    // 59 + 4 = 63.
    const int n = static_cast<int>(key.name) - static_cast<int>(KeyName::kF1);
    give(extendedKey(static_cast<unsigned char>(kScanF1 + n)));
    return out;
  }
  const int scan = navigationScanCode(key.name, key.numLock);
  if (scan >= 0) give(extendedKey(static_cast<unsigned char>(scan)));
  return out;
}

std::vector<Text> mapText(std::string_view utf8) {
  std::vector<Text> keys;
  size_t i = 0;
  while (i < utf8.size()) {
    // On success decodeUtf8 has to move i past the character, since the loop itself does not.
    const auto cp = decodeUtf8(utf8, i);
    if (!cp) {
      ++i;  // a broken sequence: skip its first byte and read on
      continue;
    }
    if (*cp < 0x20 || *cp == 0x7F) continue;
    if (const auto byte = cp850FromUnicode(*cp)) keys.push_back(Text(1, static_cast<char>(*byte)));
  }
  return keys;
}

KeyOutcome KeyMapper::feed(const KeyEvent& event) {
  switch (event.kind) {
    case KeyEvent::Kind::kDown: {
      KeyOutcome out = mapKeyDown(event.down);
      // A full-screen toggle counts as well, so text arriving after it is dropped too.
      pressGaveKey_ = !out.keys.empty() || out.toggleFullscreen;
      return out;
    }
    case KeyEvent::Kind::kUp:
      pressGaveKey_ = false;
      return {};
    case KeyEvent::Kind::kText:
      if (pressGaveKey_) {
        // Only one text event is dropped per press; the next one is typed as usual.
        pressGaveKey_ = false;
        return {};
      }
      return {mapText(event.text), false};
  }
  return {};
}

}  // namespace vm
