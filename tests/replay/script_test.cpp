/*
 * Feeds script texts to parseScript and checks the events it makes of them: which key bytes each
 * token stands for, how layout, comments, waits and shots are treated, and which line and token an
 * error names. A parse gives either events or an error, so the tests look at the error before they
 * touch the events.
 */
#include "replay/script.h"

#include <gtest/gtest.h>

namespace vm::replay {
namespace {

// An extended key is two bytes, a zero and the scan code: ext(72) is '\0' and 'H'. The zero is
// made with an explicit length because a literal "\0" would convert to an empty string.
std::string ext(int scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}

TEST(Script, TokensBecomeKeyTexts) {
  struct Case {
    std::string script;
    std::string key;
  };
  // Characters arrive as UTF-8 and become single code page 850 bytes. {0x..} gives one raw byte,
  // so {0x00} is a lone zero, while {ext ..} puts a zero before its hexadecimal scan code: {ext
  // 3B} is 59, the same key as {F1}.
  const Case cases[] = {
      {"a", "a"},
      {" ", " "},
      {"ä", "\x84"},
      {"Å", "\x8F"},
      {"é", "\x82"},
      {"{Enter}", "\r"},
      {"{Esc}", "\x1b"},
      {"{Bksp}", "\b"},
      {"{Tab}", "\t"},
      {"{Space}", " "},
      {"{Up}", ext(72)},
      {"{Down}", ext(80)},
      {"{Left}", ext(75)},
      {"{Right}", ext(77)},
      {"{Home}", ext(71)},
      {"{End}", ext(79)},
      {"{PgUp}", ext(73)},
      {"{PgDn}", ext(81)},
      {"{Ins}", ext(82)},
      {"{Del}", ext(83)},
      {"{F1}", ext(59)},
      {"{F10}", ext(68)},
      {"{F11}", ext(133)},
      {"{F12}", ext(134)},
      {"{0x7F}", "\x7f"},
      {"{0xa6}", "\xa6"},
      {"{0x00}", std::string(1, '\0')},
      {"{ext 3B}", ext(0x3B)},
  };
  for (const Case& c : cases) {
    const ParsedScript p = parseScript(c.script);
    ASSERT_FALSE(p.error) << c.script;
    ASSERT_EQ(p.events.size(), 1u) << c.script;
    EXPECT_EQ(p.events[0].key, c.key) << c.script;
  }
}

TEST(Script, LayoutCommentsTimingAndShots) {
  const ParsedScript p = parseScript(
      "# a comment line {Esc} is ignored\n"
      "ab\n"
      "\t{wait 0.5}c{now}d\n"
      "{shot menu-1}#\n");
  ASSERT_FALSE(p.error);
  ASSERT_EQ(p.events.size(), 6u);
  EXPECT_EQ(p.events[0].key, "a");
  EXPECT_EQ(p.events[0].line, 2);
  EXPECT_EQ(p.events[2].key, "c");
  EXPECT_EQ(p.events[2].timing, ScriptEvent::Timing::kAfterWait);
  EXPECT_DOUBLE_EQ(p.events[2].waitSeconds, 0.5);
  EXPECT_EQ(p.events[3].timing, ScriptEvent::Timing::kNow);
  EXPECT_EQ(p.events[1].timing, ScriptEvent::Timing::kWhenWaiting);
  EXPECT_EQ(p.events[4].kind, ScriptEvent::Kind::kShot);
  EXPECT_EQ(p.events[4].shotName, "menu-1");
  EXPECT_EQ(p.events[5].key, "#");  // only a line's first # starts a comment
}

TEST(Script, ErrorsNameTheLineAndTheToken) {
  struct Case {
    std::string script;
    int line;
    std::string token;
  };
  // Lines count from 1, and the token is given as it was written: with its braces, up to the end
  // of the text if the brace is never closed, or as the whole UTF-8 character that code page 850
  // lacks. A shot's name must be there and must not hold a path.
  const Case cases[] = {
      {"ab\n{Foo}", 2, "{Foo}"}, {"{0xZZ}", 1, "{0xZZ}"},
      {"{0x123}", 1, "{0x123}"}, {"x\ny\n€", 3, "€"},
      {"{Enter", 1, "{Enter"},   {"{wait -1}", 1, "{wait -1}"},
      {"{wait}", 1, "{wait}"},   {"{shot ../escape}", 1, "{shot ../escape}"},
      {"{shot }", 1, "{shot }"}, {"\xff", 1, "\xff"},
  };
  for (const Case& c : cases) {
    const ParsedScript p = parseScript(c.script);
    // The error is dereferenced next, so a script that parses after all has to stop the test here.
    ASSERT_TRUE(p.error) << c.script;
    EXPECT_EQ(p.error->line, c.line) << c.script;
    EXPECT_EQ(p.error->token, c.token) << c.script;
  }
}

}  // namespace
}  // namespace vm::replay
