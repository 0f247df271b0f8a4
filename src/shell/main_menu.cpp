#include "shell/main_menu.h"

#include <iterator>
#include <utility>

#include "browser/browser.h"
#include "results/completion.h"
#include "survey/survey_sequence.h"

namespace vm {

namespace {

void survey(Program& p) {
  if (startSurvey(p) == SurveyOutcome::kAnswered) completeSurvey(p);
}

void byPlayer(Program& p) {
  enterBrowser(p, kViewByPlayer);
}

void byQuestion(Program& p) {
  enterBrowser(p, kViewByQuestion);
}

// The menu, one row per item in its order: the text, and what Enter on it
// runs. An item's digit is its place; the last item ends the program, and
// Esc leads to it.
struct MenuItem {
  std::string_view text;
  std::string_view english;
  void (*run)(Program&);
};
constexpr MenuItem kItems[] = {
    {"1. Aloita kysely"_cp, "1. Start the survey"_cp, survey},
    {"2. Lue vastauksia ryhmiteltynä pelaajien mukaan"_cp,
     "2. Read the answers grouped by player"_cp, byPlayer},
    {"3. Lue vastauksia ryhmiteltynä kysymysten mukaan"_cp,
     "3. Read the answers grouped by question"_cp, byQuestion},
    {"4. Poistu ohjelmasta"_cp, "4. Leave the program"_cp, nullptr},
};
constexpr int kItemCount = static_cast<int>(std::size(kItems));
constexpr int kEndItem = kItemCount;

}  // namespace

MenuDecision decideMenuKey(Real sel, const Text& key) {
  if (key.size() == 1 && key[0] >= '1' && key[0] < '1' + kItemCount) sel = key[0] - '0';
  if (key == kKeyDown) sel = sel + 1;
  if (key == kKeyUp) sel = sel - 1;
  if (sel == 0) sel = kItemCount;
  if (sel == kItemCount + 1) sel = 1;
  if (key == kKeyEsc) {
    if (sel == kEndItem) return {sel, MenuAction::kEnd};
    sel = kEndItem;
  }
  if (key != kKeyEnter) return {sel, MenuAction::kRedraw};
  return {sel, sel == kEndItem ? MenuAction::kEnd : MenuAction::kActivate};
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
    scr.printLine(p.say("Valitse:"_cp, "Choose:"_cp));
    // A tap on an item's row chooses it, as its digit and Enter do.
    TapMap taps;
    for (int k = 1; k <= kItemCount; ++k)
      taps.areas.push_back(tapRow(8 + k, {Text(1, static_cast<char>('0' + k)), kKeyEnter}));
    scr.setTaps(std::move(taps));
    for (;;) {
      for (int k = 1; k <= kItemCount; ++k) {
        scr.setColor(s.menuSelection == k ? palette::kLightCyan : palette::kCyan);
        scr.moveCursor(8 + k, 10);
        scr.printLine(p.say(kItems[k - 1].text, kItems[k - 1].english));
      }
      if (!p.notice.empty()) {
        // Over the menu, which the player knows how to go on from.
        p.screen.present();
        p.backend.notice(std::exchange(p.notice, Text()));
      }
      s.lastKey = p.keyboard.waitKey();
      const MenuDecision d = decideMenuKey(s.menuSelection, s.lastKey);
      s.menuSelection = d.selection;
      if (d.action == MenuAction::kEnd) endProgram(p);
      if (d.action == MenuAction::kRedraw) continue;
      kItems[static_cast<int>(s.menuSelection) - 1].run(p);
      break;
    }
  }
}

}  // namespace vm

namespace vm {

ReaderWords readerWords(const Program& p, const TextGrid& grid) {
  return {chooserNote(p, grid), std::string(p.say("Valittuna: "_cp, "Chosen: "_cp))};
}

}  // namespace vm
