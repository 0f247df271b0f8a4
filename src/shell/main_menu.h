#pragma once
#include "game/program.h"
#include "platform/screen_text.h"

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

// What the program says to a reader of `grid` beyond its text, in its
// language: the word before the menu's highlighted item, and the chooser's
// position.
ReaderWords readerWords(const Program& program, const TextGrid& grid);

}  // namespace vm
