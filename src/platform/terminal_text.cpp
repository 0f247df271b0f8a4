/*
 * Walks the text from front to back, copying printable characters and escaping the rest byte by
 * byte. Each step consumes at least one byte, so the loop ends.
 */
#include "platform/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace vm {

namespace {

// The length of the valid UTF-8 character at the start of `s` (no overlong
// form, no surrogate, nothing above U+10FFFF); 0 when there is none.
size_t utf8Length(std::string_view s, char32_t& c) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // The size is checked before the loop, which would otherwise read past a cut-off character.
  if (n == 0 || lead > 0xF4 || s.size() < n) return 0;
  // Keeps the lead byte's payload bits: for n = 3 the mask is 0x0F, so 0xE2 gives 2.
  c = lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = c << 6 | (b(i) & 0x3F);
  }
  // Indexed by length: C0 80 decodes to 0, below 0x80, so it is refused as overlong.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

void appendByteEscape(std::string& out, unsigned char byte) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02x", byte);
  out += hex;
}

}  // namespace

std::string escapedLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(text[0]);
      text.remove_prefix(1);
      continue;
    }
    char32_t c = 0;
    const size_t n = byte < 0x80 ? 0 : utf8Length(text, c);
    if (n > 0 && c >= 0xA0) {  // U+0080..U+009F are the C1 controls
      out.append(text.substr(0, n));
      text.remove_prefix(n);
      continue;
    }
    // A valid C1 character is escaped whole (U+0085 gives \xc2\x85); an invalid byte goes alone,
    // and decoding resumes right after it.
    const size_t bytes = n > 0 ? n : 1;
    for (size_t i = 0; i < bytes; ++i) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b == '\n')
        out += "\\n";
      else if (b == '\r')
        out += "\\r";
      else if (b == '\t')
        out += "\\t";
      else
        appendByteEscape(out, b);
    }
    text.remove_prefix(bytes);
  }
  return out;
}

}  // namespace vm
