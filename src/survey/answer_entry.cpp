#include "survey/answer_entry.h"

#include "game/letter_statistics.h"

namespace vm {

namespace {

void drawHeaderAndQuestion(Program& p) {
  auto& scr = p.screen;
  scr.setColor(palette::kYellow);
  scr.moveCursor(7, 8);
  scr.printText(p.say("Kysymys numero"_cp, "Question number"_cp));
  scr.printNumber(p.state.questionNumber);
  scr.printLine("/ 100"_cp);
  scr.setColor(palette::kLightGreen);
  scr.moveCursor(10, 5);
  scr.printLine(p.state.currentQuestion);
}

// Drawn over itself rather than cleared: the blanks behind the underscore
// erase the one left by a longer answer after a Backspace.
void drawAnswerLine(Program& p) {
  auto& scr = p.screen;
  scr.setColor(palette::kYellow);
  scr.moveCursor(12, 7);
  scr.printText(p.state.typedAnswer);
  scr.setColor(palette::kLightRed);
  scr.printLine("_  "_cp);
  scr.showTypedLine(p.state.typedAnswer);
}

// True when the player confirms the abort with a second Esc. Any other key
// is left in lastKey, for the editor to apply.
bool confirmAbort(Program& p) {
  auto& scr = p.screen;
  scr.clearContentBand();
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(7, 15);
  scr.printLine(p.say("Aiotko tosiaan keskeyttää kyselyn?"_cp,
                      "Do you really mean to abandon the survey?"_cp));
  scr.moveCursor(8, 15);
  scr.printLine(
      p.say("Paina Esc, jos haluat keskeyttää."_cp, "Press Esc if you want to abandon it."_cp));
  scr.moveCursor(9, 15);
  scr.printLine(p.say("Muulla näppäimellä testiä jatketaan."_cp,
                      "Any other key carries on with the test."_cp));
  p.state.lastKey = p.keyboard.waitKey();
  return p.state.lastKey == kKeyEsc;
}

}  // namespace

EditResult applyEditingRules(const Text& answer, const Text& key, Real maxAnswerLength) {
  EditResult r{answer, false};
  const bool oneByte = key.size() == 1;
  const unsigned char byte = oneByte ? static_cast<unsigned char>(key[0]) : 0;
  const bool roomLeft = static_cast<Real>(r.answer.size()) < maxAnswerLength;
  if (key == kKeyEnter && !r.answer.empty()) {
    r.accepted = true;
    return r;
  }
  if (key == kKeyBackspace && !r.answer.empty()) r.answer.pop_back();
  // The bytes above the space up to 0xA5, accented letters included, are
  // typed as they come; control bytes and the bytes from 0xA6 up are dropped.
  if (oneByte && byte >= 0x21 && byte <= 0xA5 && roomLeft) r.answer.push_back(key[0]);
  if (key == " " && roomLeft) r.answer.push_back(' ');
  return r;
}

QuestionOutcome askQuestion(Program& p) {
  auto& s = p.state;
  p.screen.clearContentBand();
  s.typedAnswer.clear();
  if (s.resumeFlag != 0)
    s.resumeFlag = 0;
  else
    s.questionNumber = s.questionNumber + 1;
  drawHeaderAndQuestion(p);
  s.maxAnswerLength = s.questionNumber == 1 ? 8 : 68;
  for (;;) {
    drawAnswerLine(p);
    s.lastKey = p.keyboard.waitKey();
    if (s.lastKey == kKeyEsc) {
      if (confirmAbort(p)) return QuestionOutcome::abandoned;
      // The key that dismissed the dialog is applied to the answer, which
      // comes back on screen only if that key does not accept it.
      p.screen.clearContentBand();
      drawHeaderAndQuestion(p);
    }
    EditResult edit = applyEditingRules(s.typedAnswer, s.lastKey, s.maxAnswerLength);
    s.typedAnswer = std::move(edit.answer);
    if (edit.accepted) break;
  }
  countLetters(s, s.typedAnswer);
  return QuestionOutcome::answered;
}

}  // namespace vm
