#include "platform/cp850.h"

#include <gtest/gtest.h>

#include <set>

namespace vm {
namespace {

using namespace std::literals;

TEST(Cp850, LiteralsBecomeCodePageBytesAtCompileTime) {
  static_assert("ä"_cp == "\x84");
  static_assert("Käytit"_cp.size() == 6);
  EXPECT_EQ(std::string("äöåÄÖÅé"_cp), "\x84\x94\x86\x8E\x99\x8F\x82");
  EXPECT_EQ(std::string("Valitse:"_cp), "Valitse:");
}

TEST(Cp850, ConvertsBothWaysAndRefusesWhatTheCodePageLacks) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const auto back = cp850FromUtf8(utf8FromCp850(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
  EXPECT_EQ(utf8FromCp850("\x84\x94"), "äö");
  EXPECT_FALSE(cp850FromUtf8("€").has_value());
  EXPECT_FALSE(cp850FromUtf8("\xC3").has_value());  // cut UTF-8
}

// Text taken out of the program keeps every byte visible and apart from the
// others, control codes of an edited file included.
TEST(Cp850, VisibleTextGivesEveryByteACharacterOfItsOwn) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = visibleUnicodeFromCp850(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(c).second) << b;
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << b;  // no control character
    if (b >= 0x20 && b != 0x7F) {
      EXPECT_EQ(c, unicodeFromCp850(static_cast<uint8_t>(b))) << b;
    }
  }
  // Every byte through the table, all of them in a row as well.
  std::string all, expected;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
    expected += utf8FromCodePoint(visibleUnicodeFromCp850(static_cast<uint8_t>(b)));
  }
  std::string whole = "x";
  appendVisibleUtf8(whole, all);
  EXPECT_EQ(whole, "x" + expected);
  std::string out = "x";
  appendVisibleUtf8(out, "\x00\x01\x09\x14\x1F\x7F a\x84\x94\x86\xF4\xFF"sv);
  EXPECT_EQ(out, "x␀␁␉␔␟␡ aäöå¶\u00A0");
}

}  // namespace
}  // namespace vm
