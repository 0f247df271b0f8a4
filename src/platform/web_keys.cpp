#include "platform/web_keys.h"

#include <array>
#include <utility>

#include "platform/key_mapping.h"

namespace vm {

namespace {

constexpr std::array<std::pair<std::string_view, KeyName>, 27> kNamedKeys = {{
    {"Enter", KeyName::kEnter},
    {"Escape", KeyName::kEscape},
    {"Backspace", KeyName::kBackspace},
    {"Tab", KeyName::kTab},
    {"ArrowUp", KeyName::kUp},
    {"ArrowDown", KeyName::kDown},
    {"ArrowLeft", KeyName::kLeft},
    {"ArrowRight", KeyName::kRight},
    {"Home", KeyName::kHome},
    {"End", KeyName::kEnd},
    {"PageUp", KeyName::kPageUp},
    {"PageDown", KeyName::kPageDown},
    {"Insert", KeyName::kInsert},
    {"Delete", KeyName::kDelete},
    {"F1", KeyName::kF1},
    {"F2", KeyName::kF2},
    {"F3", KeyName::kF3},
    {"F4", KeyName::kF4},
    {"F5", KeyName::kF5},
    {"F6", KeyName::kF6},
    {"F7", KeyName::kF7},
    {"F8", KeyName::kF8},
    {"F9", KeyName::kF9},
    {"F10", KeyName::kF10},
    {"F11", KeyName::kF11},
    {"F12", KeyName::kF12},
    {"Esc", KeyName::kEscape},
}};

// One Unicode character: named keys ("Shift", "Dead", "Unidentified") are
// longer.
bool isOneCharacter(std::string_view key) {
  size_t i = 0;
  return !key.empty() && decodeUtf8(key, i) && i == key.size();
}

}  // namespace

WebKeyOutcome mapWebKey(const WebKeyDown& key) {
  WebKeyOutcome out;
  for (const auto& [name, keyName] : kNamedKeys) {
    if (key.key != name) continue;
    KeyDown down;
    down.name =
        keyName == KeyName::kEnter && key.code == "NumpadEnter" ? KeyName::kKeypadEnter : keyName;
    down.alt = key.alt && !key.ctrl;
    KeyOutcome mapped = mapKeyDown(down);
    out.keys = std::move(mapped.keys);
    out.toggleFullscreen = mapped.toggleFullscreen;
    out.taken = true;
    return out;
  }
  if (!isOneCharacter(key.key)) return out;
  const bool altGr = key.ctrl && key.alt;
  if ((key.ctrl || key.meta) && !altGr) return out;
  out.keys = mapText(key.key);
  out.taken = true;
  return out;
}

}  // namespace vm
