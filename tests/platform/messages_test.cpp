#include "platform/messages.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(FillIn, PutsTheValuesInOrderOrByTheirNumber) {
  const struct {
    std::string_view pattern;
    std::string expected;
  } cases[] = {
      {"no player %s in %s", "no player 4 in a.dat"},
      // A translation may take the values in another order.
      {"tiedostossa %2$s on %1$s rivi", "tiedostossa a.dat on 4 rivi"},
      {"%1$s, %1$s", "4, 4"},
      {"100 %% %s", "100 % 4"},
      // A value is put in as it is, even when it looks like a placeholder.
      {"%s", "4"},
      {"%s %s %s", "4 a.dat "},
      {"%3$s|%0$s|%9$s", "||"},
      {"trailing %", "trailing %"},
      {"%d %1$d", "%d %1$d"},
  };
  for (const auto& c : cases) EXPECT_EQ(fillIn(c.pattern, {"4", "a.dat"}), c.expected) << c.pattern;
  EXPECT_EQ(fillIn("%s and %s", {"%s", "%2$s"}), "%s and %2$s");
}

// Without a catalogue (the tests, the replay runner, the browser) every
// message is its English text, with the English plural.
TEST(Message, WithoutACatalogueTheEnglishText) {
  EXPECT_STREQ(message("nothing removed"), "nothing removed");
  EXPECT_STREQ(messageFor(1, "%s player", "%s players"), "%s player");
  EXPECT_STREQ(messageFor(0, "%s player", "%s players"), "%s players");
  EXPECT_STREQ(messageFor(2, "%s player", "%s players"), "%s players");
}

}  // namespace
}  // namespace vm
