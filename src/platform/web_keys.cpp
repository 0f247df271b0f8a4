#include "platform/web_keys.h"

#include <array>
#include <utility>

#include "platform/key_mapping.h"

namespace vm {

namespace {

// The named keys that the game reads (F11 is full screen, as in the window).
constexpr std::array<std::pair<std::string_view, KeyName>, 9> kNamedKeys = {{
    {"Enter", KeyName::kEnter},
    {"Escape", KeyName::kEscape},
    {"Esc", KeyName::kEscape},
    {"Backspace", KeyName::kBackspace},
    {"ArrowUp", KeyName::kUp},
    {"ArrowDown", KeyName::kDown},
    {"ArrowLeft", KeyName::kLeft},
    {"ArrowRight", KeyName::kRight},
    {"F11", KeyName::kF11},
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
  if (key.onPageControl) return out;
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
