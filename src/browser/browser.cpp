#include "browser/browser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "store/answer_file.h"

namespace vm {

namespace {

// Player numbers are counted as the screens count, in single precision:
// exact up to 2^24. A file of more records could not be browsed to its end,
// so it is not shown at all.
constexpr uint64_t kBrowsableRecords = uint64_t(1) << 24;

Real records(const SurveyState& s) {
  return static_cast<Real>(s.recordCount);
}

constexpr Real kBlinkSeconds = 0.4f;
constexpr int kItemsPerPage = 5;
constexpr Real kLastPage = kQuestionCount / kItemsPerPage;
constexpr Real kLastQuestion = kQuestionCount;
constexpr int kPlayerRows = 10;

// The chooser's prompt, on row 7 from column 10.
constexpr std::string_view kChooserPrompt = "Valitse pelaaja:"_cp;
constexpr std::string_view kChooserPromptEnglish = "Choose a player:"_cp;
constexpr int kChooserPromptRow = 7;
constexpr int kChooserPromptColumn = 10;

// "  1." to "100.": the question number right-aligned in three columns and a
// full stop, the start of each caption on the answer pages.
const Table<Text, kQuestionCount> QuestionLabels = [] {
  Table<Text, kQuestionCount> labels;
  for (size_t n = 1; n <= kQuestionCount; ++n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%3zu.", n);
    labels[n] = buf;
  }
  return labels;
}();

// A navigation arrow: three one-pixel lines from its tip, the shaft 5 pixels
// long and the barbs 3 pixels back and 2 up and down. `back` is +1 for an
// arrow pointing left, -1 for one pointing right.
struct Arrow {
  Real tipX;
  Real tipY;
  Real back;
};
struct ArrowPair {
  Arrow left;
  Arrow right;
};
constexpr ArrowPair kChooserArrows{{40, 135, 1}, {200, 135, -1}};
constexpr int kChooserNameRow = 9;
constexpr ArrowPair kQuestionArrows{{1, 103, 1}, {620, 103, -1}};

// Takes one clock reading and changes the colour when it is due; the seconds
// until the next change. The reading goes to `reading` when given.
Real updateBlink(Program& program, Real* reading = nullptr);
// Draws both arrows, each in blinkColor when its direction is open and in the
// background colour 0 when it is not.
void drawArrows(Program& program, const ArrowPair& arrows, bool leftOpen, bool rightOpen);

// The work of one key press in the chooser: reads the name of playerNumber
// and prints it; false on a failure of the file.
bool showChooserName(Program& program);
// The work of one key press in the view by question: the heading and the
// rows of shownQuestion from firstPlayer on; false on a failure of the file
// (the rows before the failing one are drawn).
bool drawQuestionView(Program& program);

// "Ei vastauksia!" until a key: the browser's one failure screen.
void showNoAnswers(Program& program);

enum class ViewEnd { kMenu, kFailed };
enum class ChooserEnd { kOpen, kMenu, kFailed };

// A tap on an arrow, or near it, is its key.
TapArea tapArrow(const Arrow& a, const Text& key) {
  constexpr int kReach = 16;
  const int middle = static_cast<int>(a.tipX + 2.5f * a.back);
  const int y = static_cast<int>(a.tipY);
  return {middle - kReach, y - kReach, 2 * kReach, 2 * kReach, {key}};
}

void drawArrow(Screen& scr, const Arrow& a) {
  scr.drawLine(a.tipX, a.tipY, a.tipX + 5 * a.back, a.tipY);
  scr.drawLine(a.tipX, a.tipY, a.tipX + 3 * a.back, a.tipY - 2);
  scr.drawLine(a.tipX, a.tipY, a.tipX + 3 * a.back, a.tipY + 2);
}

// What a view of answers that others change knows of its looks at them.
struct RoomLooks {
  Real keyAt;     // the last key, or the view's start
  Real answerAt;  // the room's last answer to the view
};

// The view's start: the count has just read the answers.
std::optional<RoomLooks> roomLooksFrom(Program& p) {
  if (!p.store->changesElsewhere()) return std::nullopt;
  const Real now = p.clock.secondsSinceMidnight();
  return RoomLooks{now, now};
}

// Counts the answers again while the arrows go on blinking; a key gives the
// request up at once. True when the count changed: the state holds the new
// one.
bool lookAgain(Program& p, const ArrowPair& arrows, bool leftOpen, bool rightOpen,
               RoomLooks& looks) {
  auto& s = p.state;
  // The request's ticks come between its own steps, where nothing may be
  // thrown through; what the backend throws is thrown after it.
  std::exception_ptr thrown;
  const RecordCount counted = p.store->recount([&] {
    try {
      updateBlink(p);
      drawArrows(p, arrows, leftOpen, rightOpen);
      return p.keyboard.keyCame();
    } catch (...) {
      thrown = std::current_exception();
      return true;
    }
  });
  if (thrown) std::rethrow_exception(thrown);
  looks.answerAt = p.clock.secondsSinceMidnight();
  // A look that failed changes nothing: the view shows what it showed, and
  // the next key reads the room as ever.
  if (counted.result != StoreOutcome::kDone || counted.recordCount > kBrowsableRecords ||
      counted.recordCount == s.recordCount)
    return false;
  s.lineCount = counted.lineCount;
  s.recordCount = counted.recordCount;
  return true;
}

// The wait of a navigation screen: the arrows blink until a key arrives.
// Between the polls the program sleeps until the next change of colour is
// due or a key comes, so the loop does not keep a core busy. On answers that
// others change (`looks`), the view looks at them again now and then; the
// empty text when their count changed, which the view then shows.
Text waitWithArrows(Program& p, const ArrowPair& arrows, bool leftOpen, bool rightOpen,
                    std::optional<RoomLooks>& looks) {
  for (;;) {
    Real now = 0;
    Real untilChange = updateBlink(p, &now);
    drawArrows(p, arrows, leftOpen, rightOpen);
    Text key = p.keyboard.pollKey();
    if (!key.empty()) {
      if (looks) looks->keyAt = p.clock.secondsSinceMidnight();
      return key;
    }
    if (looks) {
      const RoomLookPlan plan =
          decideRoomLook({p.backend.hidden(), secondsBetween(looks->keyAt, now),
                          secondsBetween(looks->answerAt, now)});
      if (plan.now) {
        if (lookAgain(p, arrows, leftOpen, rightOpen, *looks)) return {};
        continue;
      }
      untilChange = std::min(untilChange, plan.wait);
    }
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
  scr.moveCursor(kChooserPromptRow, kChooserPromptColumn);
  scr.printLine(p.say(kChooserPrompt, kChooserPromptEnglish));
  // A tap on the name's row opens the player shown; on an arrow, it turns.
  scr.setTaps({{},
               {tapArrow(kChooserArrows.left, kKeyLeft), tapArrow(kChooserArrows.right, kKeyRight),
                tapRow(kChooserNameRow, {kKeyEnter})}});
  std::optional<RoomLooks> looks = roomLooksFrom(p);
  for (;;) {
    if (!showChooserName(p)) return ChooserEnd::kFailed;
    if (looks) looks->answerAt = p.clock.secondsSinceMidnight();
    Text key =
        waitWithArrows(p, kChooserArrows, s.playerNumber > 1, s.playerNumber < records(s), looks);
    if (key.empty()) {
      // Others' surveys came (or went): the player shown stays, unless it
      // is gone.
      s.playerNumber = std::max<Real>(1, std::min(s.playerNumber, records(s)));
      continue;
    }
    s.lastKey = std::move(key);
    const ChooserDecision d = decideChooserKey(s.playerNumber, records(s), s.lastKey);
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
    scr.setColor(palette::kLightRed);
    scr.moveCursor(7 + 2 * j, 1);
    scr.printLine(pageItems[j].caption);
    scr.setColor(palette::kYellow);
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
    if (!p.store->readRecord(static_cast<uint64_t>(s.playerNumber), s.playerAnswers.items))
      return ViewEnd::kFailed;
    s.answerPage = 1;
    showPlayerAnswers(p);
  }
}

ViewEnd browseByQuestion(Program& p) {
  auto& s = p.state;
  s.blinkTime = p.clock.secondsSinceMidnight();
  s.firstPlayer = 1;
  s.shownQuestion = 1;
  std::optional<RoomLooks> looks = roomLooksFrom(p);
  for (;;) {
    if (!drawQuestionView(p)) return ViewEnd::kFailed;
    if (looks) looks->answerAt = p.clock.secondsSinceMidnight();
    Text key = waitWithArrows(p, kQuestionArrows, s.shownQuestion > 1,
                              s.shownQuestion < kLastQuestion, looks);
    if (key.empty()) {
      // Others' surveys came (or went): the same question from the same
      // first row, as far as the players reach.
      s.firstPlayer = std::max<Real>(1, std::min(s.firstPlayer, records(s) - (kPlayerRows - 1)));
      continue;
    }
    s.lastKey = std::move(key);
    const QuestionViewDecision d =
        decideQuestionViewKey(s.shownQuestion, s.firstPlayer, records(s), s.lastKey);
    s.shownQuestion = d.shownQuestion;
    s.firstPlayer = d.firstPlayer;
    if (d.action == QuestionViewAction::kLeave) return ViewEnd::kMenu;
  }
}

}  // namespace

ChooserDecision decideChooserKey(Real playerNumber, Real recordCount, const Text& key) {
  if (key == kKeyRight && playerNumber < recordCount) playerNumber = playerNumber + 1;
  if (key == kKeyLeft && playerNumber > 1) playerNumber = playerNumber - 1;
  if (key == kKeyEsc) return {playerNumber, ChooserAction::kLeave};
  if (key == kKeyEnter) return {playerNumber, ChooserAction::kOpen};
  return {playerNumber, ChooserAction::kRedraw};
}

Text chooserNote(const Program& p, const TextGrid& grid) {
  const SurveyState& s = p.state;
  const std::string_view prompt = p.say(kChooserPrompt, kChooserPromptEnglish);
  const std::string_view row(
      &grid.cells[static_cast<size_t>((kChooserPromptRow - 1) * kTextColumns)], kTextColumns);
  const std::string_view before = row.substr(0, kChooserPromptColumn - 1);
  const std::string_view from = row.substr(kChooserPromptColumn - 1);
  if (before.find_first_not_of(' ') != std::string_view::npos ||
      from.substr(0, prompt.size()) != prompt ||
      from.find_first_not_of(' ', prompt.size()) != std::string_view::npos)
    return {};
  if (!(s.playerNumber >= 1) || s.playerNumber > records(s)) return {};
  char buf[64];
  std::snprintf(
      buf, sizeof buf, "%s %.0f / %llu", p.language == Language::kEnglish ? "player" : "pelaaja",
      static_cast<double>(s.playerNumber), static_cast<unsigned long long>(s.recordCount));
  return buf;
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
    return {blink.color == palette::kLightCyan ? Real(palette::kCyan) : Real(palette::kLightCyan),
            reading};
  return blink;
}

Real secondsToBlink(Blink blink, Real reading) {
  const Real left = kBlinkSeconds - secondsBetween(blink.time, reading);
  return left > 0 ? left : 0;
}

RoomLookPlan decideRoomLook(const RoomLookMoment& m) {
  if (m.hidden) return {false, static_cast<Real>(kNoDeadline)};
  const Real due = kRoomLookSeconds - std::min(m.sinceKey, m.sinceAnswer);
  if (!(due > 0)) return {true, 0};
  return {false, due};
}

namespace {

Real updateBlink(Program& p, Real* readingOut) {
  auto& s = p.state;
  const Real reading = p.clock.secondsSinceMidnight();
  if (readingOut) *readingOut = reading;
  const Blink b = nextBlink({s.blinkColor, s.blinkTime}, reading);
  s.blinkColor = b.color;
  s.blinkTime = b.time;
  return secondsToBlink(b, reading);
}

void drawArrows(Program& p, const ArrowPair& arrows, bool leftOpen, bool rightOpen) {
  auto& scr = p.screen;
  scr.setColor(leftOpen ? p.state.blinkColor : Real(palette::kBlack));
  drawArrow(scr, arrows.left);
  scr.setColor(rightOpen ? p.state.blinkColor : Real(palette::kBlack));
  drawArrow(scr, arrows.right);
}

bool showChooserName(Program& p) {
  auto& s = p.state;
  auto& scr = p.screen;
  if (!p.store->readRecordLine(static_cast<uint64_t>(s.playerNumber), 1, s.playerName))
    return false;
  scr.setColor(palette::kYellow);
  scr.moveCursor(kChooserNameRow, 12);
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
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(7, 2);
  scr.printNumberField(s.shownQuestion);
  scr.moveCursor(7, 5);
  scr.printText(". ");
  scr.printLine(s.shownQuestionText);

  // The file is closed again before the rows are waited on.
  const Real rows = records(s) - s.firstPlayer + 1;
  const uint64_t shown =
      rows < 1 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(rows), kPlayerRows);
  int i = 0;
  return p.store->readLineOfRecords(static_cast<uint64_t>(s.firstPlayer), shown,
                                    static_cast<int>(s.shownQuestion),
                                    [&](const Text& name, const Text& answer) {
                                      s.playerName = name;
                                      s.playerAnswer = answer;
                                      ++i;
                                      scr.setColor(palette::kLightRed);
                                      scr.moveCursor(7 + i, 1);
                                      scr.printText(s.playerName);
                                      scr.printText(": ");
                                      scr.setColor(palette::kYellow);
                                      scr.printLine(s.playerAnswer);
                                    });
}

void showNoAnswers(Program& p) {
  auto& s = p.state;
  // Every reader closed its file before returning; nothing is open here.
  s.recordCount = 0;
  s.lastKey = showFailureMessage(p, p.say("Ei vastauksia!"_cp, "No answers!"_cp));
}

}  // namespace

void enterBrowser(Program& p, Real view) {
  auto& s = p.state;
  if (view != kViewByPlayer && view != kViewByQuestion) return;
  ViewEnd end = ViewEnd::kFailed;
  try {
    const RecordCount counted = p.store->open();
    s.lineCount = counted.lineCount;
    s.recordCount = counted.recordCount;
    if (counted.result == StoreOutcome::kDone && s.recordCount <= kBrowsableRecords) {
      s.blinkColor = palette::kLightCyan;
      end = view == kViewByPlayer ? browseByPlayer(p) : browseByQuestion(p);
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out building a screen: a failure of the browser like any
    // other; the unwinding has closed the file.
  }
  if (end == ViewEnd::kFailed) showNoAnswers(p);
}

}  // namespace vm
