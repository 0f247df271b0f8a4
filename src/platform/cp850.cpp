/*
 * Converts text between UTF-8 and code page 850 at run time: the way in gives up at the first
 * character it cannot map, while both ways out have a character for every byte.
 */
#include "platform/cp850.h"

#include <cstring>

namespace vm {

std::optional<Text> cp850FromUtf8(std::string_view utf8) {
  Text out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    auto cp = decodeUtf8(utf8, i);
    if (!cp) return std::nullopt;
    auto byte = cp850FromUnicode(*cp);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::string utf8FromCodePoint(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // For example, 0x2500 becomes E2 94 80.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

void appendVisibleUtf8(std::string& out, std::string_view cp850) {
  // Four bytes written for each, of which the piece's size count.
  const size_t at = out.size();
  // A piece counts for at most 3 bytes but is written as 4, so the last write needs one spare
  // byte: with two 3-byte pieces it covers offsets 3 to 6 of 7.
  out.resize(at + 3 * cp850.size() + 1);
  char* p = out.data() + at;
  for (char ch : cp850) {
    const Utf8Piece& piece = kVisibleUtf8[static_cast<uint8_t>(ch)];
    std::memcpy(p, &piece, sizeof piece);
    p += piece.size;
  }
  // Drops the unused room and the last piece's uncounted bytes.
  out.resize(static_cast<size_t>(p - out.data()));
}

std::string utf8FromCp850(std::string_view cp850) {
  std::string out;
  out.reserve(cp850.size() * 2);
  // Control codes go out unchanged here, so a line feed still ends a line.
  for (char ch : cp850) out += utf8FromCodePoint(unicodeFromCp850(static_cast<uint8_t>(ch)));
  return out;
}

}  // namespace vm
