#include "results/completion.h"

#include <array>
#include <string_view>

#include "game/letter_statistics.h"
#include "platform/messages.h"
#include "results/analysis.h"
#include "store/answer_file.h"

namespace vm {

namespace {

// The stored form of each counter's letter, in counter order.
const std::array<std::string_view, kLetterCount> kLetterNames = {
    "a"_cp, "b"_cp, "c"_cp, "d"_cp, "e"_cp, "f"_cp, "g"_cp, "h"_cp, "i"_cp, "j"_cp,
    "k"_cp, "l"_cp, "m"_cp, "n"_cp, "o"_cp, "p"_cp, "q"_cp, "r"_cp, "s"_cp, "t"_cp,
    "u"_cp, "v"_cp, "w"_cp, "x"_cp, "y"_cp, "z"_cp, "å"_cp, "ä"_cp, "ö"_cp};

// The analysis is "prepared" for at least this long after the texts appear.
constexpr Real kAnalysisDelaySeconds = 5;

}  // namespace

void findMostUsedLetter(SurveyState& s) {
  // One pass gives what a scan over every possible count value would: the
  // largest count, and with >= the last letter holding it.
  Real best = 0;
  size_t bestIndex = 0;
  for (size_t i = 1; i <= kLetterCount; ++i) {
    if (s.letterCount[i] > 0 && s.letterCount[i] >= best) {
      best = s.letterCount[i];
      bestIndex = i;
    }
  }
  if (bestIndex != 0) s.mostUsedLetter = Text(kLetterNames[bestIndex - 1]);
}

void completeSurvey(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  scr.clearContentBand();
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(7, 10);
  scr.printLine(p.say("Testi suoritettu!"_cp, "Test completed!"_cp));
  scr.moveCursor(9, 10);
  scr.printLine(p.say("Odota hetki. Tietokone valmistelee analyysiä"_cp,
                      "Please wait. The computer is preparing an analysis"_cp));
  scr.moveCursor(10, 10);
  scr.printLine(
      p.say("antamiesi vastauksien pohjalta..."_cp, "based on the answers you gave..."_cp));
  // On screen before the save, which may take a while on a large file or
  // behind another program's save.
  scr.present();
  s.analysisWaitStart = p.clock.secondsSinceMidnight();

  s.questionNumber = 0;
  findMostUsedLetter(s);
  s.answerTotalLength = s.totalCharacters;
  resetLetterCounts(s);

  std::string why;
  if (!p.store->save(s.AnswerTable.items, &why)) {
    if (p.reportFailure) p.reportFailure(fillIn(message("the answers were not saved: %s"), {why}));
    // Said at once, while the player can still connect it with the save. The
    // answers are still in memory, so the analysis follows the key all the
    // same; the wait below still counts from the completion texts, so a slow
    // reader of the message sees the analysis right after the key.
    showFailureMessage(p, p.say("Tallentaminen ei onnistunut!"_cp, "Saving failed!"_cp));
  }

  // Keys typed meanwhile stay waiting; the analysis throws them away.
  p.clock.waitUntilMoreThan(s.analysisWaitStart, kAnalysisDelaySeconds);
  showAnalysis(p);
  // The screens are as they always were; a room that takes no more surveys
  // is said beside them once the analysis is left, as this survey and
  // every later one will only wait on this device.
  if (p.store->roomFull())
    p.notice =
        Text(p.say("Huone on täynnä: sen palvelin ei ota enempää vastauksia.\n"
                   "Vastauksesi odottavat tällä laitteella, kunnes huoneen\n"
                   "ylläpitäjä tekee uuden huoneen tai nostaa sen rajaa."_cp,
                   "The room is full: its server takes no more answers.\n"
                   "Your answers wait on this device until the room's host\n"
                   "makes a new room or raises its limit."_cp));
}

}  // namespace vm
