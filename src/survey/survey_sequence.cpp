#include "survey/survey_sequence.h"

#include "game/letter_statistics.h"
#include "survey/answer_entry.h"

namespace vm {

SurveyOutcome startSurvey(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  if (s.questionNumber == 0) return runSurvey(p, 1);
  scr.clearContentBand();
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(7, 15);
  scr.printLine(p.say("Sinulla on kysely kesken."_cp, "You have a survey in progress."_cp));
  scr.moveCursor(8, 15);
  scr.printLine(p.say("Jos haluat jatkaa kesken olevaa kyselyä,"_cp,
                      "If you want to carry on with the survey in progress,"_cp));
  scr.moveCursor(9, 15);
  scr.printLine(p.say("paina Enter. Muulla näppäimellä kysely aloitetaan alusta."_cp,
                      "press Enter. Any other key starts the survey from the top."_cp));
  s.lastKey = p.keyboard.waitKey();
  if (s.lastKey == kKeyEnter) {
    // The next step shows the abandoned question under its own number again
    // instead of advancing.
    s.resumeFlag = 1;
    s.resumeQuestion = s.questionNumber;
    return runSurvey(p, s.resumeQuestion);
  }
  // The answers of the earlier attempt stay in the AnswerTable until the new
  // one overwrites them; only question 100 leads to saving, so none of them
  // can reach the answer file.
  s.questionNumber = 0;
  resetLetterCounts(s);
  return runSurvey(p, 1);
}

SurveyOutcome runSurvey(Program& p, Real first) {
  auto& s = p.state;
  for (Real k = first; k <= static_cast<Real>(kQuestionCount); k = k + 1) {
    const auto n = static_cast<size_t>(k);
    s.currentQuestion = s.QuestionTable[n];
    // An abandoned step unwinds by plain returns to the menu's loop, so
    // abandoning and continuing any number of times leaves nothing behind.
    if (askQuestion(p) == QuestionOutcome::abandoned) return SurveyOutcome::kAbandoned;
    s.AnswerTable[n] = s.typedAnswer;
  }
  return SurveyOutcome::kAnswered;
}

}  // namespace vm
