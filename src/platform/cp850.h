#pragma once
// Code page 850 is the program's only text encoding. Source files stay UTF-8;
// the _cp literal converts at compile time, so every text inside the program
// is already the bytes that go to the screen, the answer file and the printer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

using Text = std::string;  // a byte string of code page 850

// Unicode code points of the code page 850 bytes 0x80..0xFF.
inline constexpr std::array<char32_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// The pictures that the PC font shows for the control codes 0x00..0x1F and 0x7F.
inline constexpr std::array<char32_t, 32> kCp437Controls = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
inline constexpr char32_t kCp437House = 0x2302;

// The code page 850 byte of a Unicode character, if the code page has it.
constexpr std::optional<uint8_t> cp850FromUnicode(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  for (size_t i = 0; i < kCp850High.size(); ++i)
    if (kCp850High[i] == c) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

constexpr char32_t unicodeFromCp850(uint8_t b) {
  return b < 0x80 ? char32_t(b) : kCp850High[b - 0x80];
}

// Every byte as a character that shows: the control codes 0x00..0x1F and 0x7F,
// which an answer never holds but an edited file may, as the Unicode pictures
// of control codes (0x01 "␁", 0x09 "␉", 0x7F "␡"); every other byte as above.
// Each of the 256 bytes gets a character of its own, so text taken out of the
// program this way keeps every byte and can be turned back into the same
// bytes. (The PC font's own pictures would not do: its pictures of 0x14 and
// 0x15 are the "¶" and "§" of 0xF4 and 0xF5.)
constexpr char32_t visibleUnicodeFromCp850(uint8_t b) {
  if (b < 0x20) return 0x2400 + b;
  if (b == 0x7F) return 0x2421;
  return unicodeFromCp850(b);
}

// A character's UTF-8, written as 4 bytes at once: `size` (1 to 3) of them
// count, and the next write goes over the rest.
struct Utf8Piece {
  char bytes[3];
  uint8_t size;
};
static_assert(sizeof(Utf8Piece) == 4);

constexpr Utf8Piece utf8PieceOf(char32_t c) {
  if (c < 0x80) return {{static_cast<char>(c), 0, 0}, 1};
  if (c < 0x800)
    return {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))},
          3};
}

// The UTF-8 of visibleUnicodeFromCp850 for every byte: text leaves the
// program through this table, one lookup a byte.
inline constexpr std::array<Utf8Piece, 256> kVisibleUtf8 = [] {
  std::array<Utf8Piece, 256> t{};
  for (int b = 0; b < 256; ++b)
    t[b] = utf8PieceOf(visibleUnicodeFromCp850(static_cast<uint8_t>(b)));
  return t;
}();

// Decodes one UTF-8 sequence at s[i], advancing i; nullopt on a malformed one.
constexpr std::optional<char32_t> decodeUtf8(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return ++i, char32_t(c);
  int len = (c >= 0xF0 && c < 0xF8) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC2 && c < 0xE0) ? 2 : 0;
  if (len == 0 || c >= 0xF8 || i + len > s.size()) return std::nullopt;
  char32_t cp = c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  i += len;
  return cp;
}

// UTF-8 to code page 850; nullopt when a character is missing from the code page.
std::optional<Text> cp850FromUtf8(std::string_view utf8);
// Code page 850 to UTF-8.
std::string utf8FromCp850(std::string_view cp850);
// Code page 850 to UTF-8 through visibleUnicodeFromCp850, appended to `out`.
void appendVisibleUtf8(std::string& out, std::string_view cp850);
std::string utf8FromCodePoint(char32_t c);

namespace detail {
template <size_t N>
struct Utf8Literal {
  char chars[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
};
template <size_t N>
struct Cp850Bytes {
  char data[N]{};
  size_t size = 0;
};
template <size_t N>
consteval Cp850Bytes<N> toCp850(const Utf8Literal<N>& lit) {
  Cp850Bytes<N> out;
  std::string_view s(lit.chars, N - 1);
  size_t i = 0;
  while (i < s.size()) {
    auto cp = decodeUtf8(s, i);
    if (!cp) throw "malformed UTF-8 in a text literal";
    auto byte = cp850FromUnicode(*cp);
    if (!byte) throw "a character of a text literal is missing from code page 850";
    out.data[out.size++] = static_cast<char>(*byte);
  }
  return out;
}
template <Utf8Literal L>
struct Cp850Holder {
  static constexpr Cp850Bytes value = toCp850(L);
};
}  // namespace detail

// "Käytit"_cp is the code page 850 byte string of the literal, made at compile time.
#if defined(__clang__) && __clang_major__ < 15
// clang 14 crashes whenever it prints such a literal in a diagnostic (even a
// note that it never shows) unless the operator takes the characters as a
// pack, the form that it also understands; the bytes are the same.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
template <typename Char, Char... chars>
constexpr std::string_view operator""_cp() {
  using Holder = detail::Cp850Holder<detail::Utf8Literal<sizeof...(chars) + 1>({chars..., 0})>;
  return {Holder::value.data, Holder::value.size};
}
#pragma clang diagnostic pop
#else
template <detail::Utf8Literal L>
constexpr std::string_view operator""_cp() {
  return {detail::Cp850Holder<L>::value.data, detail::Cp850Holder<L>::value.size};
}
#endif

}  // namespace vm
