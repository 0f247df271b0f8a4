/*
 * Reads a key script in one pass from left to right and turns it into a list of key and shot
 * events, each with its line number. Plain characters become one-byte keys in code page 850, and
 * braces hold named keys, byte values, timings and shots. A timing is not an event: it is kept
 * aside until the next key takes it. The first bad token ends the parse with an error and no
 * events.
 */
#include "replay/script.h"

#include <cctype>
#include <charconv>
#include <map>

#include "platform/cp850.h"
#include "platform/keyboard.h"

namespace vm::replay {

namespace {

// Built on the first call and kept. std::less<> allows a lookup by string_view without making a
// string.
const std::map<std::string, std::string, std::less<>>& namedKeys() {
  static const std::map<std::string, std::string, std::less<>> keys = [] {
    std::map<std::string, std::string, std::less<>> m = {
        {"Enter", kKeyEnter},
        {"Esc", kKeyEsc},
        {"Bksp", kKeyBackspace},
        {"Tab", "\t"},
        {"Space", " "},
        {"Up", kKeyUp},
        {"Down", kKeyDown},
        {"Left", kKeyLeft},
        {"Right", kKeyRight},
        {"Home", extendedKey(kScanHome)},
        {"End", extendedKey(kScanEnd)},
        {"PgUp", extendedKey(kScanPageUp)},
        {"PgDn", extendedKey(kScanPageDown)},
        {"Ins", extendedKey(kScanInsert)},
        {"Del", extendedKey(kScanDelete)},
        {"F11", extendedKey(kScanF11)},
        {"F12", extendedKey(kScanF12)},
    };
    for (int i = 1; i <= 10; ++i) {
      // Appended rather than "F" + to_string: GCC 12 at -O3 sees a bogus
      // overlap in the insert that operator+ does for a temporary on the right.
      std::string name = "F";
      name += std::to_string(i);
      // F1 to F10 have consecutive scan codes: i = 1 gives kScanF1 and i = 10 gives kScanF1 + 9.
      // F11 and F12 do not follow on, so they stand in the table.
      m[name] = extendedKey(static_cast<unsigned char>(kScanF1 - 1 + i));
    }
    return m;
  }();
  return keys;
}

std::optional<int> hexByte(std::string_view s) {
  if (s.empty() || s.size() > 2) return std::nullopt;
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> seconds(std::string_view s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a number; !(v >= 0) refuses NaN along with negatives.
  if (ec != std::errc() || p != s.data() + s.size() || !(v >= 0) || v > 1e6) return std::nullopt;
  return v;
}

// Shot names become file names in the shots folder, so they stay plain.
bool validShotName(std::string_view s) {
  // Refusing a leading dot rules out "." and ".."; the loop below lets no slash through. The cast
  // there is needed because isalnum is undefined for negative char values.
  if (s.empty() || s.size() > 200 || s[0] == '.') return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
      return false;
  return true;
}

}  // namespace

ParsedScript parseScript(std::string_view src) {
  ParsedScript out;
  // Set by {wait} and {now}, used by addKey for one key and then put back to the default.
  ScriptEvent::Timing pending = ScriptEvent::Timing::kWhenWaiting;
  double pendingWait = 0;
  int line = 1;
  bool lineStart = true;
  auto fail = [&](std::string token) {
    // Events already read are dropped, so a caller never gets both events and an error.
    out.events.clear();
    out.error = ScriptError{line, std::move(token)};
    return out;
  };
  auto addKey = [&](std::string key) {
    ScriptEvent e;
    e.key = std::move(key);
    e.timing = pending;
    e.waitSeconds = pendingWait;
    e.line = line;
    out.events.push_back(std::move(e));
    pending = ScriptEvent::Timing::kWhenWaiting;
    pendingWait = 0;
  };
  size_t i = 0;
  while (i < src.size()) {
    const char c = src[i];
    // A # is a comment only as the very first character of a line; after anything else, even a
    // tab, it is a key. The newline is left for the branch below, which counts it.
    if (lineStart && c == '#') {
      while (i < src.size() && src[i] != '\n') ++i;
      continue;
    }
    lineStart = false;
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
      continue;
    }
    // A space is not skipped here, so spaces in a script are read as keys.
    if (c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '{') {
      const size_t close = src.find('}', i);
      const size_t newline = src.find('\n', i);
      // A token must close on its own line; otherwise the error shows the rest of that line. An
      // opening brace as a key is written {0x7B}.
      if (close == std::string_view::npos || close > newline)
        return fail(std::string(src.substr(i, std::min(newline, src.size()) - i)));
      const std::string_view token = src.substr(i + 1, close - i - 1);
      const std::string whole(src.substr(i, close - i + 1));
      // Moved past the token before it is examined, so no branch below has to do it.
      i = close + 1;
      // Names are matched first and exactly, so {enter} is refused.
      if (auto it = namedKeys().find(token); it != namedKeys().end()) {
        addKey(it->second);
      } else if (token.starts_with("0x")) {
        auto v = hexByte(token.substr(2));
        if (!v) return fail(whole);
        addKey(std::string(1, static_cast<char>(*v)));
      } else if (token.starts_with("ext ")) {
        auto v = hexByte(token.substr(4));
        if (!v) return fail(whole);
        addKey(extendedKey(static_cast<unsigned char>(*v)));
      } else if (token.starts_with("wait ")) {
        auto v = seconds(token.substr(5));
        if (!v) return fail(whole);
        pending = ScriptEvent::Timing::kAfterWait;
        pendingWait = *v;
      } else if (token == "now") {
        // A wait set just before keeps its seconds, but the driver reads them only for kAfterWait.
        pending = ScriptEvent::Timing::kNow;
      } else if (token.starts_with("shot ")) {
        std::string name(token.substr(5));
        if (!validShotName(name)) return fail(whole);
        // Leaves the pending timing alone: in {wait 2}{shot a}x the wait still belongs to x.
        ScriptEvent e;
        e.kind = ScriptEvent::Kind::kShot;
        e.shotName = std::move(name);
        e.line = line;
        out.events.push_back(std::move(e));
      } else {
        return fail(whole);
      }
      continue;
    }
    size_t start = i;
    // Moves i past the whole character, which may be several bytes: ä is two bytes in UTF-8 and
    // becomes the single byte 0x84. A character that code page 850 lacks is an error.
    auto cp = decodeUtf8(src, i);
    if (!cp) return fail(std::string(src.substr(start, 1)));
    auto byte = cp850FromUnicode(*cp);
    if (!byte) return fail(std::string(src.substr(start, i - start)));
    addKey(std::string(1, static_cast<char>(*byte)));
  }
  return out;
}

}  // namespace vm::replay
