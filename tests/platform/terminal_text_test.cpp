// Lines for the terminal: every control character and every byte that is no
// UTF-8 is written as an escape, the rest as it is.
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(TerminalText, EscapesControlsAndBytesThatAreNoUtf8) {
  using namespace std::literals;
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"plain 'text' \\ / ~", "plain 'text' \\ / ~"},
      {"vastaukset: äöå ÄÖÅ € 𝄞", "vastaukset: äöå ÄÖÅ € 𝄞"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
      {"nul\0end"sv, "nul\\x00end"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},         // U+009B, the one-byte CSI of C1
      {"\xc2\xa0", "\xc2\xa0"},  // U+00A0, the first after C1
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc3", "\\xc3"},                             // cut short
      {"\xc3(", "\\xc3("},                           // not followed by a continuation
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\x84kk\x94", "\\x84kk\\x94"},                // code page 850 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(escapedLine(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vm
