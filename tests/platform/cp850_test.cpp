#include "platform/cp850.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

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

}  // namespace
}  // namespace vm
