#pragma once
#include "game/program.h"

namespace vm {

// Which item a key leaves highlighted, and what Enter or Esc then does.
enum class MenuAction { kRedraw, kActivate, kEnd };
struct MenuDecision {
  Real selection;
  MenuAction action;
};
MenuDecision decideMenuKey(Real selection, const Text& key);

// The hub: draws the menu and handles keys; returns only when the program ends.
void runMainMenu(Program& program);

}  // namespace vm
