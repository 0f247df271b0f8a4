#include "shell/main_menu.h"

#include "browser/browser.h"
#include "results/completion.h"
#include "survey/survey_sequence.h"

namespace vm {

namespace {

constexpr std::string_view kItems[4] = {
    "1. Aloita kysely"_cp,
    "2. Lue vastauksia ryhmiteltynä pelaajien mukaan"_cp,
    "3. Lue vastauksia ryhmiteltynä kysymysten mukaan"_cp,
    "4. Poistu ohjelmasta"_cp,
};

}  // namespace

MenuDecision decideMenuKey(Real sel, const Text& key) {
  if (key == "1") sel = 1;
  if (key == "2") sel = 2;
  if (key == "3") sel = 3;
  if (key == "4") sel = 4;
  if (key == kKeyDown) sel = sel + 1;
  if (key == kKeyUp) sel = sel - 1;
  if (sel == 0) sel = 4;
  if (sel == 5) sel = 1;
  if (key == kKeyEsc) {
    if (sel == 4) return {sel, MenuAction::kEnd};
    sel = 4;
  }
  if (key != kKeyEnter) return {sel, MenuAction::kRedraw};
  return {sel, sel == 4 ? MenuAction::kEnd : MenuAction::kActivate};
}

void runMainMenu(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  for (;;) {
    // Every return to the menu enters here: the band is cleared and the menu
    // drawn afresh with the kept selection.
    scr.clearContentBand();
    scr.setColor(palette::kLightCyan);
    scr.moveCursor(7, 5);
    scr.printLine("Valitse:"_cp);
    for (;;) {
      for (int k = 1; k <= 4; ++k) {
        scr.setColor(s.menuSelection == k ? palette::kLightCyan : palette::kCyan);
        scr.moveCursor(8 + k, 10);
        scr.printLine(kItems[k - 1]);
      }
      s.lastKey = p.keyboard.waitKey();
      const MenuDecision d = decideMenuKey(s.menuSelection, s.lastKey);
      s.menuSelection = d.selection;
      if (d.action == MenuAction::kEnd) endProgram(p);
      if (d.action == MenuAction::kRedraw) continue;
      if (s.menuSelection == 1) {
        if (startSurvey(p) == SurveyOutcome::kAnswered) completeSurvey(p);
      } else {
        enterBrowser(p, s.menuSelection);
      }
      break;
    }
  }
}

}  // namespace vm
