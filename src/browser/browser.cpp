#include "browser/browser.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "store/answer_file.h"

namespace vm {

namespace {

constexpr Real kBlinkSeconds = 0.4f;
constexpr Real kLastPage = 20;
constexpr Real kLastQuestion = 100;
constexpr int kItemsPerPage = 5;
constexpr int kPlayerRows = 10;

using Status = LineReader::Status;

enum class ViewEnd { kMenu, kFailed };
enum class ChooserEnd { kOpen, kMenu, kFailed };

std::unique_ptr<InputFile> openAnswerFile(Program& p) {
  OpenResult result;
  return p.files.openRead(kAnswerFileName, result);
}

void drawArrow(Screen& scr, const Arrow& a) {
  scr.drawLine(a.tipX, a.tipY, a.tipX + 5 * a.back, a.tipY);
  scr.drawLine(a.tipX, a.tipY, a.tipX + 3 * a.back, a.tipY - 2);
  scr.drawLine(a.tipX, a.tipY, a.tipX + 3 * a.back, a.tipY + 2);
}

// The wait of a navigation screen: the arrows blink until a key arrives.
// Between the polls the program sleeps until the next change of colour is
// due or a key comes, so the loop does not keep a core busy.
Text waitWithArrows(Program& p, const ArrowPair& arrows, bool leftOpen, bool rightOpen) {
  for (;;) {
    const Real untilChange = updateBlink(p);
    drawArrows(p, arrows, leftOpen, rightOpen);
    Text key = p.keyboard.pollKey();
    if (!key.empty()) return key;
    p.keyboard.sleepUntilKey(untilChange);
  }
}

// The chooser: the prompt once, then the name after every key.
ChooserEnd choosePlayer(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  scr.clearContentBand();
  // No colour of its own: the prompt keeps the one set last (the menu's, or
  // the answer pages').
  scr.moveCursor(7, 10);
  scr.printLine("Valitse pelaaja:"_cp);
  for (;;) {
    if (!showChooserName(p)) return ChooserEnd::kFailed;
    s.lastKey =
        waitWithArrows(p, kChooserArrows, s.playerNumber > 1, s.playerNumber < s.recordCount);
    const ChooserDecision d = decideChooserKey(s.playerNumber, s.recordCount, s.lastKey);
    s.playerNumber = d.playerNumber;
    if (d.action == ChooserAction::kOpen) return ChooserEnd::kOpen;
    if (d.action == ChooserAction::kLeave) return ChooserEnd::kMenu;
  }
}

void drawAnswerPage(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  scr.clearContentBand();
  struct Item {
    Text caption;
    Text answer;
  };
  Item pageItems[kItemsPerPage];
  for (int j = 0; j < kItemsPerPage; ++j) {
    const auto n = static_cast<size_t>(kItemsPerPage * (s.answerPage - 1) + 1 + j);
    pageItems[j] = {QuestionLabels[n] + s.QuestionTable[n], s.playerAnswers[n]};
  }
  for (int j = 0; j < kItemsPerPage; ++j) {
    scr.setColor(12);
    scr.moveCursor(7 + 2 * j, 1);
    scr.printLine(pageItems[j].caption);
    scr.setColor(14);
    scr.moveCursor(8 + 2 * j, 6);
    scr.printLine(pageItems[j].answer);
  }
}

// The pages are built from the record in memory; the file is not read here.
void showPlayerAnswers(Program& p) {
  auto& s = p.state;
  for (;;) {
    drawAnswerPage(p);
    s.lastKey = p.keyboard.waitKey();
    const PageDecision d = decidePageKey(s.answerPage, s.lastKey);
    s.answerPage = d.answerPage;
    if (d.action == PageAction::kBack) return;
  }
}

ViewEnd browseByPlayer(Program& p) {
  auto& s = p.state;
  s.playerNumber = 1;
  s.blinkTime = p.clock.secondsSinceMidnight();
  for (;;) {
    const ChooserEnd end = choosePlayer(p);
    if (end == ChooserEnd::kMenu) return ViewEnd::kMenu;
    if (end == ChooserEnd::kFailed) return ViewEnd::kFailed;
    if (!readPlayerRecord(p, s.playerNumber)) return ViewEnd::kFailed;
    s.answerPage = 1;
    showPlayerAnswers(p);
  }
}

ViewEnd browseByQuestion(Program& p) {
  auto& s = p.state;
  s.blinkTime = p.clock.secondsSinceMidnight();
  s.firstPlayer = 1;
  s.shownQuestion = 1;
  for (;;) {
    if (!drawQuestionView(p)) return ViewEnd::kFailed;
    s.lastKey =
        waitWithArrows(p, kQuestionArrows, s.shownQuestion > 1, s.shownQuestion < kLastQuestion);
    const QuestionViewDecision d =
        decideQuestionViewKey(s.shownQuestion, s.firstPlayer, s.recordCount, s.lastKey);
    s.shownQuestion = d.shownQuestion;
    s.firstPlayer = d.firstPlayer;
    if (d.action == QuestionViewAction::kLeave) return ViewEnd::kMenu;
  }
}

}  // namespace

const Table<Text, kQuestionCount> QuestionLabels = [] {
  Table<Text, kQuestionCount> labels;
  for (size_t n = 1; n <= kQuestionCount; ++n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3zu.", n);
    labels[n] = buf;
  }
  return labels;
}();

ChooserDecision decideChooserKey(Real playerNumber, Real recordCount, const Text& key) {
  if (key == kKeyRight && playerNumber < recordCount) playerNumber = playerNumber + 1;
  if (key == kKeyLeft && playerNumber > 1) playerNumber = playerNumber - 1;
  if (key == kKeyEsc) return {playerNumber, ChooserAction::kLeave};
  if (key == kKeyEnter) return {playerNumber, ChooserAction::kOpen};
  return {playerNumber, ChooserAction::kRedraw};
}

PageDecision decidePageKey(Real answerPage, const Text& key) {
  if ((key == kKeyDown || key == kKeyRight) && answerPage < kLastPage) answerPage = answerPage + 1;
  if ((key == kKeyUp || key == kKeyLeft) && answerPage > 1) answerPage = answerPage - 1;
  if (key == kKeyEnter || key == kKeyEsc) return {answerPage, PageAction::kBack};
  return {answerPage, PageAction::kRedraw};
}

QuestionViewDecision decideQuestionViewKey(Real shownQuestion, Real firstPlayer, Real recordCount,
                                           const Text& key) {
  if (key == kKeyRight && shownQuestion < kLastQuestion) shownQuestion = shownQuestion + 1;
  if (key == kKeyLeft && shownQuestion > 1) shownQuestion = shownQuestion - 1;
  if (recordCount > kPlayerRows) {
    if (key == kKeyDown && recordCount - (kPlayerRows - 1) > firstPlayer)
      firstPlayer = firstPlayer + 1;
    if (key == kKeyUp && firstPlayer > 1) firstPlayer = firstPlayer - 1;
  }
  if (key == kKeyEsc) return {shownQuestion, firstPlayer, QuestionViewAction::kLeave};
  return {shownQuestion, firstPlayer, QuestionViewAction::kRedraw};
}

Blink nextBlink(Blink blink, Real reading) {
  if (secondsBetween(blink.time, reading) > kBlinkSeconds)
    return {blink.color == 11 ? Real(3) : Real(11), reading};
  return blink;
}

Real secondsToBlink(Blink blink, Real reading) {
  const Real left = kBlinkSeconds - secondsBetween(blink.time, reading);
  return left > 0 ? left : 0;
}

Real updateBlink(Program& p) {
  auto& s = p.state;
  const Real reading = p.clock.secondsSinceMidnight();
  const Blink b = nextBlink({s.blinkColor, s.blinkTime}, reading);
  s.blinkColor = b.color;
  s.blinkTime = b.time;
  return secondsToBlink(b, reading);
}

void drawArrows(Program& p, const ArrowPair& arrows, bool leftOpen, bool rightOpen) {
  auto& scr = p.screen;
  scr.setColor(leftOpen ? p.state.blinkColor : 0);
  drawArrow(scr, arrows.left);
  scr.setColor(rightOpen ? p.state.blinkColor : 0);
  drawArrow(scr, arrows.right);
}

bool skipRecords(LineReader& reader, Real k) {
  if (!(k > 0)) return true;
  return reader.skipLines(static_cast<uint64_t>(k) * kLinesPerRecord) == Status::kLine;
}

bool readPlayerName(Program& p, Real number) {
  auto in = openAnswerFile(p);
  if (!in) return false;
  LineReader reader(*in);
  return skipRecords(reader, number - 1) && reader.readLine(p.state.playerName) == Status::kLine;
}

bool readPlayerRecord(Program& p, Real number) {
  auto in = openAnswerFile(p);
  if (!in) return false;
  LineReader reader(*in);
  if (!skipRecords(reader, number - 1)) return false;
  for (size_t n = 1; n <= kQuestionCount; ++n)
    if (reader.readLine(p.state.playerAnswers[n]) != Status::kLine) return false;
  return true;
}

bool showChooserName(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  if (!readPlayerName(p, s.playerNumber)) return false;
  scr.setColor(14);
  scr.moveCursor(9, 12);
  scr.printText(s.playerName);
  // The blanks wipe the rest of a longer name shown before.
  scr.printLine("        ");
  return true;
}

bool drawQuestionView(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  scr.clearContentBand();
  s.shownQuestionText = s.QuestionTable[static_cast<size_t>(s.shownQuestion)];
  scr.setColor(11);
  scr.moveCursor(7, 2);
  scr.printNumberField(s.shownQuestion);
  scr.moveCursor(7, 5);
  scr.printText(". ");
  scr.printLine(s.shownQuestionText);

  // The file is closed when this block ends, on every path, before the wait.
  auto in = openAnswerFile(p);
  if (!in) return false;
  LineReader reader(*in);
  if (!skipRecords(reader, s.firstPlayer - 1)) return false;
  const Real rows = s.recordCount - s.firstPlayer + 1;
  const auto question = static_cast<uint64_t>(s.shownQuestion);
  for (int i = 1; i <= rows; ++i) {
    if (reader.readLine(s.playerName) != Status::kLine) return false;
    if (question == 1) {
      s.playerAnswer = s.playerName;
    } else {
      // Only the last of lines 2..question is kept; the ones before it are
      // stepped over, which fails just where reading them would.
      if (reader.skipLines(question - 2) != Status::kLine) return false;
      if (reader.readLine(s.playerAnswer) != Status::kLine) return false;
    }
    if (reader.skipLines(kQuestionCount - question) != Status::kLine) return false;
    scr.setColor(12);
    scr.moveCursor(7 + i, 1);
    scr.printText(s.playerName);
    scr.printText(": ");
    scr.setColor(14);
    scr.printLine(s.playerAnswer);
    if (i > kPlayerRows - 1) break;
  }
  return true;
}

void showNoAnswers(Program& p) {
  auto& s = p.state;
  // Every reader closed its file before returning; nothing is open here.
  s.recordCount = 0;
  s.lastKey = showFailureMessage(p, "Ei vastauksia!"_cp);
}

void enterBrowser(Program& p, Real selection) {
  auto& s = p.state;
  if (selection != 2 && selection != 3) return;
  if (countRecords(p) != CountResult::kCounted) {
    showNoAnswers(p);
    return;
  }
  s.blinkColor = 11;
  const ViewEnd end = selection == 2 ? browseByPlayer(p) : browseByQuestion(p);
  if (end == ViewEnd::kFailed) showNoAnswers(p);
}

}  // namespace vm
