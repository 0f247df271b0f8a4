/*
 * Feeds hand-built sequences of window key events through a KeyMapper and compares the key texts
 * and full-screen toggle that come out with a table of expectations. Small builders make one event
 * each: a press, a release or a piece of text. Each table row gets a new mapper, so no state
 * carries over between rows, while the events of one row share a mapper and their order matters.
 * Results are gathered over the whole row, so a row fixes which keys come out and in what order,
 * not which event gave them.
 */
#include "platform/key_mapping.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace vm {
namespace {

// The modifiers default to off, so a row spells out only those it is about: `false, false, true`
// sets Num Lock alone.
KeyEvent down(KeyName name, bool ctrl = false, bool alt = false, bool numLock = false) {
  KeyEvent e;
  e.kind = KeyEvent::Kind::kDown;
  e.down.name = name;
  e.down.ctrl = ctrl;
  e.down.alt = alt;
  e.down.numLock = numLock;
  return e;
}

KeyEvent letter(char c, bool ctrl = false, bool alt = false) {
  KeyEvent e = down(KeyName::kLetter, ctrl, alt);
  e.down.letter = c;
  return e;
}

// A press known only as "other", used for digits, space and ä; the key expected there comes from
// the text() that follows.
KeyEvent other() {
  return down(KeyName::kOther);
}

// A release carries no key name, so the two releases after Enter and b look the same to the
// mapper.
KeyEvent up() {
  KeyEvent e;
  e.kind = KeyEvent::Kind::kUp;
  return e;
}

// One event may hold several characters or a broken UTF-8 sequence.
KeyEvent text(const char* utf8) {
  KeyEvent e;
  e.kind = KeyEvent::Kind::kText;
  e.text = utf8;
  return e;
}

// Ctrl with a letter is one byte, the letter's place in the alphabet: 1 for a, 26 for z.
Text ctrl(int code) {
  return Text(1, static_cast<char>(code));
}

// The leading zero byte keeps such a key apart from typed text: ext(72) ends in the byte of "H"
// but is not "H".
Text ext(int scanCode) {
  return Text{'\0', static_cast<char>(scanCode)};
}

// The events one typed key (or a few) produce, in the order the window
// delivers them, and the key texts the program must see.
TEST(KeyMapping, EventsBecomeKeyTexts) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> events;
    std::vector<Text> keys;
    bool toggleFullscreen = false;
  };
  // In "\xC3x" the byte C3 announces a two-byte character, but x cannot continue it, so only C3 is
  // lost and x remains a key.
  const Case cases[] = {
      {"letter: the press gives nothing, its text gives the key",
       {letter('a'), text("a"), up()},
       {"a"}},
      {"digit", {other(), text("7"), up()}, {"7"}},
      {"space", {other(), text(" "), up()}, {" "}},
      {"a with diaeresis", {other(), text("ä"), up()}, {Text("ä"_cp)}},
      {"o with diaeresis", {other(), text("ö"), up()}, {Text("ö"_cp)}},
      {"a with ring", {other(), text("å"), up()}, {Text("å"_cp)}},
      {"capitals",
       {other(), text("Ä"), other(), text("Ö"), other(), text("Å")},
       {Text("Ä"_cp), Text("Ö"_cp), Text("Å"_cp)}},
      {"dead acute then e: only the composed text counts",
       {other(), up(), letter('e'), text("é"), up()},
       {Text("é"_cp)}},
      {"a character code page 850 lacks is dropped", {other(), text("€"), up()}, {}},
      {"a text of several characters", {text("aé€b")}, {"a", Text("é"_cp), "b"}},
      {"a broken sequence loses only itself", {text("\xC3x")}, {"x"}},
      {"Enter", {down(KeyName::kEnter), up()}, {kKeyEnter}},
      {"keypad Enter", {down(KeyName::kKeypadEnter), up()}, {kKeyEnter}},
      {"Esc", {down(KeyName::kEscape), up()}, {kKeyEsc}},
      {"Backspace", {down(KeyName::kBackspace), up()}, {kKeyBackspace}},
      {"Tab, also if its text comes too", {down(KeyName::kTab), text("\t"), up()}, {"\t"}},
      {"Ctrl+A", {letter('a', true), up()}, {ctrl(1)}},
      {"Ctrl+Z with a text of its own", {letter('z', true), text("z"), up()}, {ctrl(26)}},
      {"Alt+letter is the letter", {letter('x', false, true), text("x"), up()}, {"x"}},
      {"Alt+Enter toggles the screen and gives no key",
       {down(KeyName::kEnter, false, true), up()},
       {},
       true},
      {"Alt+keypad Enter too", {down(KeyName::kKeypadEnter, false, true)}, {}, true},
      {"F11 toggles the screen like Alt+Enter and gives no key",
       {down(KeyName::kF11), up()},
       {},
       true},
      {"arrows",
       {down(KeyName::kUp), down(KeyName::kDown), down(KeyName::kLeft), down(KeyName::kRight)},
       {kKeyUp, kKeyDown, kKeyLeft, kKeyRight}},
      {"navigation keys",
       {down(KeyName::kHome), down(KeyName::kEnd), down(KeyName::kPageUp), down(KeyName::kPageDown),
        down(KeyName::kInsert), down(KeyName::kDelete)},
       {ext(71), ext(79), ext(73), ext(81), ext(82), ext(83)}},
      {"function keys",
       {down(KeyName::kF1), down(KeyName::kF2), down(KeyName::kF10), down(KeyName::kF12)},
       {ext(59), ext(60), ext(68), ext(134)}},
      {"keypad without Num Lock: the navigation printed on the keys",
       {down(KeyName::kKeypad8), down(KeyName::kKeypad2), down(KeyName::kKeypad4),
        down(KeyName::kKeypad6), down(KeyName::kKeypad7), down(KeyName::kKeypad1),
        down(KeyName::kKeypad9), down(KeyName::kKeypad3), down(KeyName::kKeypad0),
        down(KeyName::kKeypadPeriod)},
       {ext(72), ext(80), ext(75), ext(77), ext(71), ext(79), ext(73), ext(81), ext(82), ext(83)}},
      {"keypad with Num Lock types its digit once",
       {down(KeyName::kKeypad8, false, false, true), text("8"), up()},
       {"8"}},
      {"a held key repeats: each repeat is one press",
       {down(KeyName::kBackspace), down(KeyName::kBackspace), down(KeyName::kBackspace), up()},
       {kKeyBackspace, kKeyBackspace, kKeyBackspace}},
      {"a held letter repeats with its text",
       {letter('k'), text("k"), letter('k'), text("k")},
       {"k", "k"}},
      {"a key pressed before Enter is let go still types",
       {down(KeyName::kEnter), letter('b'), text("b"), up(), up()},
       {kKeyEnter, "b"}},
      {"an unknown key without text gives nothing", {other(), up()}, {}},
  };
  for (const Case& c : cases) {
    KeyMapper mapper;
    std::vector<Text> keys;
    bool toggled = false;
    for (const KeyEvent& e : c.events) {
      KeyOutcome out = mapper.feed(e);
      // One event can give no key or several: "aé€b" arrives as a single text and adds three.
      keys.insert(keys.end(), out.keys.begin(), out.keys.end());
      // Kept once set, since the release after Alt+Enter asks for no toggle and would otherwise
      // clear it.
      toggled = toggled || out.toggleFullscreen;
    }
    // A failed expectation does not end the loop, so the remaining rows still run; `what` tells
    // which row failed.
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(toggled, c.toggleFullscreen) << c.what;
  }
}

}  // namespace
}  // namespace vm
