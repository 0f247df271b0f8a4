#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard.h"
#include "platform/screen_input.h"
#include "support/replay_harness.h"
#include "survey/survey_driver.h"

namespace vm {
namespace {

TEST(MenuKeys, DecisionTable) {
  struct Case {
    Real selection;
    Text key;
    Real expectedSelection;
    MenuAction expectedAction;
  };
  const Case cases[] = {
      {1, "3", 3, MenuAction::kRedraw},  // a digit only moves the highlight
      {2, "1", 1, MenuAction::kRedraw},
      {1, "4", 4, MenuAction::kRedraw},
      {1, kKeyDown, 2, MenuAction::kRedraw},
      {4, kKeyDown, 1, MenuAction::kRedraw},  // wraps at the bottom
      {1, kKeyUp, 4, MenuAction::kRedraw},    // wraps at the top
      {3, kKeyUp, 2, MenuAction::kRedraw},
      {2, kKeyEsc, 4, MenuAction::kRedraw},  // first Esc moves to item 4
      {4, kKeyEsc, 4, MenuAction::kEnd},     // second Esc ends
      {4, kKeyEnter, 4, MenuAction::kEnd},
      {1, kKeyEnter, 1, MenuAction::kActivate},
      {3, kKeyEnter, 3, MenuAction::kActivate},
      {2, "P", 2, MenuAction::kRedraw},  // the plain letter is no arrow
      {2, "H", 2, MenuAction::kRedraw},
      {2, kKeyLeft, 2, MenuAction::kRedraw},
      {2, kKeyRight, 2, MenuAction::kRedraw},
      {2, std::string("\0;", 2), 2, MenuAction::kRedraw},  // F1
      {3, "5", 3, MenuAction::kRedraw},
  };
  for (const auto& c : cases) {
    const MenuDecision d = decideMenuKey(c.selection, c.key);
    EXPECT_EQ(d.selection, c.expectedSelection) << "selection " << c.selection << " key " << c.key;
    EXPECT_EQ(d.action, c.expectedAction) << "selection " << c.selection << " key " << c.key;
  }
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

using test::cells;
using test::kIntroKeys;
using test::runScript;
using test::TempDir;

// The colour code of each item's first cell, items 1 to 4.
std::string highlight(const test::ReplayResult& r, const std::string& shot) {
  std::string out;
  for (int row = 9; row <= 12; ++row) out += cells(r.colors(shot, row), 10, 1);
  return out;
}

TEST(MainMenu, TextsAndTheMovingHighlight) {
  TempDir dir;
  const auto r = runScript(dir, kIntroKeys +
                                    "{shot first}{Up}{shot up}{Down}{shot down}3{shot three}"
                                    "x{shot letter}{F1}{shot f1}{Left}{Right}{shot lr}"
                                    "{Esc}{shot esc}{Down}{shot wrap}");
  ASSERT_EQ(r.status, 3);
  EXPECT_EQ(cells(r.row("first", 7), 5, 8), "Valitse:");
  EXPECT_EQ(cells(r.colors("first", 7), 5, 8), "bbbbbbbb");
  EXPECT_EQ(cells(r.row("first", 9), 10, 16), "1. Aloita kysely");
  EXPECT_EQ(cells(r.row("first", 10), 10, 47), "2. Lue vastauksia ryhmiteltynä pelaajien mukaan");
  EXPECT_EQ(cells(r.row("first", 11), 10, 48), "3. Lue vastauksia ryhmiteltynä kysymysten mukaan");
  EXPECT_EQ(cells(r.row("first", 12), 10, 20), "4. Poistu ohjelmasta");
  EXPECT_EQ(highlight(r, "first"), "b333");
  EXPECT_EQ(highlight(r, "up"), "333b");     // wraps from 1 to 4
  EXPECT_EQ(highlight(r, "down"), "b333");   // and from 4 back to 1
  EXPECT_EQ(highlight(r, "three"), "33b3");  // a digit only moves the highlight
  EXPECT_EQ(highlight(r, "letter"), "33b3");
  EXPECT_EQ(highlight(r, "f1"), "33b3");
  EXPECT_EQ(highlight(r, "lr"), "33b3");
  EXPECT_EQ(highlight(r, "esc"), "333b");  // the first Esc moves to item 4 only
  EXPECT_EQ(highlight(r, "wrap"), "b333");
}

TEST(MainMenu, ItemFourEndsTheProgram) {
  for (const std::string keys : {"{Esc}{Esc}", "4{Enter}", "{Up}{Enter}", "{Down}{Esc}{Esc}"}) {
    TempDir dir;
    EXPECT_EQ(runScript(dir, kIntroKeys + keys).status, 0) << keys;
  }
  // Keys typed ahead are handled in order: Up and Enter together end it.
  TempDir dir;
  EXPECT_EQ(runScript(dir, kIntroKeys + "{Up}{now}{Enter}").status, 0);
}

TEST(MainMenu, ATapOnAnItemsRowTypesItsDigitAndEnter) {
  test::SurveyDriver d;
  // The keys of a tap in the middle of rows 8 to 13, the heading's row below
  // the prompt first.
  std::vector<std::vector<Text>> taps;
  d.onWait = [&] {
    const TapMap& t = d.program().screen.framebuffer().input.taps;
    for (int row = 8; row <= 13; ++row)
      taps.push_back(keysOfTap(t, kScreenWidth / 2, (row - 1) * kCellHeight + kCellHeight / 2));
  };
  EXPECT_FALSE(d.run(runMainMenu));
  ASSERT_EQ(taps.size(), 6u);
  EXPECT_TRUE(taps[0].empty());
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(taps[k], (std::vector<Text>{Text(1, '0' + k), kKeyEnter})) << k;
  EXPECT_TRUE(taps[5].empty());
}

}  // namespace
}  // namespace vm
