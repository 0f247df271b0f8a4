#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include "support/replay_harness.h"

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
      {1, "3", 3, MenuAction::kRedraw},          // a digit only moves the highlight
      {2, "1", 1, MenuAction::kRedraw},
      {1, "4", 4, MenuAction::kRedraw},
      {1, kKeyDown, 2, MenuAction::kRedraw},
      {4, kKeyDown, 1, MenuAction::kRedraw},     // wraps at the bottom
      {1, kKeyUp, 4, MenuAction::kRedraw},       // wraps at the top
      {3, kKeyUp, 2, MenuAction::kRedraw},
      {2, kKeyEsc, 4, MenuAction::kRedraw},      // first Esc moves to item 4
      {4, kKeyEsc, 4, MenuAction::kEnd},         // second Esc ends
      {4, kKeyEnter, 4, MenuAction::kEnd},
      {1, kKeyEnter, 1, MenuAction::kActivate},
      {3, kKeyEnter, 3, MenuAction::kActivate},
      {2, "P", 2, MenuAction::kRedraw},          // the plain letter is no arrow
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
