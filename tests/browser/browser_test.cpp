/*
 * Tests the answer browser at three depths: its decisions as plain functions over tables of cases,
 * whole scripted runs from the intro through the menu into a view, and sessions that enter a view
 * directly over files in memory. A scripted run needs its answer file written first; the named
 * shots it takes are then compared with pieces of text built from the same record pattern as the
 * file. The arrows are pixels rather than text, so their cells are masked in those comparisons and
 * their colours sampled separately. The sessions keep one program across several runs and advance
 * a virtual clock by empty polls, which makes blinking, midnight and the looks for other players'
 * answers testable without real waiting.
 */
#include "browser/browser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "platform/headless/shot.h"
#include "platform/keyboard.h"
#include "platform/memory_file_system.h"
#include "store/answer_file.h"
#include "support/band.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"
#include "survey/question_table.h"
#include "survey/survey_driver.h"

namespace vm {
namespace {

using test::answerFileBytes;
using test::kIntroKeys;
using test::MaskedCells;
using test::Piece;
using test::ReplayResult;
using test::runScript;
using test::TempDir;
using test::utf8Cells;

// A key with no meaning of its own in the views: they redraw and nothing moves. The sessions put
// empty polls before it to let time pass, and on the failure screen it is the key that leads on.
const Text kX = "x";

// ---------------------------------------------------------------- decisions

// The chooser's note for a reader: only where the chooser of the state is
// shown (the real chooser's news are in tests/shell/screen_reading_test.cpp).
TEST(ChooserNote, OnlyOnTheChooserOfTheState) {
  // Row and column count from 1 as on the screen, so row 7, column 10 lands at index 6 *
  // kTextColumns + 9. The copy does not check the length, so the text has to fit in the grid and
  // take one byte per cell.
  const auto gridWith = [](int row, int column, const std::string& text) {
    TextGrid g;
    std::copy(text.begin(), text.end(), g.cells.begin() + (row - 1) * kTextColumns + (column - 1));
    return g;
  };
  struct Case {
    const char* what;
    TextGrid grid;
    Real player;
    uint64_t records;
    Language language;
    std::string note;
  };
  constexpr auto fi = Language::kFinnish;
  const TextGrid chooser = gridWith(7, 10, "Valitse pelaaja:");
  // A note needs the whole prompt in the state's own language, at its own cell and with nothing
  // after it, and a player between 1 and the record count. Each case with an empty note breaks
  // just one of these conditions, except the blank screen, which has no prompt at all.
  const Case cases[] = {
      {"the chooser", chooser, 2, 3, fi, "pelaaja 2 / 3"},
      {"the last of many", chooser, 20000, 20000, fi, "pelaaja 20000 / 20000"},
      {"in English", gridWith(7, 10, "Choose a player:"), 1, 2, Language::kEnglish, "player 1 / 2"},
      {"the Finnish prompt in English", chooser, 1, 2, Language::kEnglish, ""},
      {"another screen", gridWith(7, 10, "Ei vastauksia!"), 2, 3, fi, ""},
      {"a blank screen", TextGrid{}, 1, 3, fi, ""},
      {"the prompt elsewhere", gridWith(8, 10, "Valitse pelaaja:"), 1, 3, fi, ""},
      {"the prompt in another column", gridWith(7, 11, "Valitse pelaaja:"), 1, 3, fi, ""},
      {"more text after it", gridWith(7, 10, "Valitse pelaaja: x"), 1, 3, fi, ""},
      {"no player chosen yet", chooser, 0, 3, fi, ""},
      {"a player beyond the records", chooser, 4, 3, fi, ""},
  };
  for (const Case& c : cases) {
    // A new driver for each case, so that no player, count or language set by an earlier case can
    // carry over.
    test::SurveyDriver d;
    d.state().playerNumber = c.player;
    d.state().recordCount = c.records;
    d.program().language = c.language;
    EXPECT_EQ(chooserNote(d.program(), c.grid), c.note) << c.what;
  }
}

TEST(DecideChooserKey, ArrowsMoveWithinTheRecordsEnterOpensEscLeaves) {
  struct Case {
    Real player, records;
    Text key;
    Real expectedPlayer;
    ChooserAction expectedAction;
  };
  // K and M are the second bytes of the left and right arrow keys under DOS, and a lone NUL is the
  // first, so these cases would catch a decision that looks at half a key. With 0 records the
  // player stays 1 and does not drop to 0.
  const Case cases[] = {
      {1, 3, kKeyRight, 2, ChooserAction::kRedraw},
      {3, 3, kKeyRight, 3, ChooserAction::kRedraw},  // no wrap at the last player
      {2, 3, kKeyLeft, 1, ChooserAction::kRedraw},
      {1, 3, kKeyLeft, 1, ChooserAction::kRedraw},  // nor at the first
      {1, 1, kKeyRight, 1, ChooserAction::kRedraw},
      {1, 0, kKeyRight, 1, ChooserAction::kRedraw},  // a file shorter than a record
      {2, 3, kKeyEnter, 2, ChooserAction::kOpen},
      {2, 3, kKeyEsc, 2, ChooserAction::kLeave},
      {1, 3, "M", 1, ChooserAction::kRedraw},  // plain letters are no arrows
      {2, 3, "K", 2, ChooserAction::kRedraw},
      {1, 3, kKeyDown, 1, ChooserAction::kRedraw},
      {2, 3, kKeyUp, 2, ChooserAction::kRedraw},
      {1, 3, Text(1, '\0'), 1, ChooserAction::kRedraw},
  };
  for (const auto& c : cases) {
    const auto d = decideChooserKey(c.player, c.records, c.key);
    EXPECT_EQ(d.playerNumber, c.expectedPlayer) << c.player << "/" << c.records << " " << c.key;
    EXPECT_EQ(d.action, c.expectedAction) << c.player << "/" << c.records << " " << c.key;
  }
}

TEST(DecidePageKey, DownAndRightGoOnUpAndLeftGoBackWithinTwentyPages) {
  struct Case {
    Real page;
    Text key;
    Real expectedPage;
    PageAction expectedAction;
  };
  // Twenty pages of five answers cover the hundred questions, the last page holding 96 to 100.
  // Unlike in the chooser, Up and Down move here as well, and Enter leaves just as Esc does.
  const Case cases[] = {
      {1, kKeyDown, 2, PageAction::kRedraw},    {1, kKeyRight, 2, PageAction::kRedraw},
      {19, kKeyDown, 20, PageAction::kRedraw},  {20, kKeyDown, 20, PageAction::kRedraw},
      {20, kKeyRight, 20, PageAction::kRedraw}, {5, kKeyUp, 4, PageAction::kRedraw},
      {5, kKeyLeft, 4, PageAction::kRedraw},    {1, kKeyUp, 1, PageAction::kRedraw},
      {1, kKeyLeft, 1, PageAction::kRedraw},    {7, kKeyEnter, 7, PageAction::kBack},
      {7, kKeyEsc, 7, PageAction::kBack},       {7, "P", 7, PageAction::kRedraw},
      {7, "H", 7, PageAction::kRedraw},         {7, "M", 7, PageAction::kRedraw},
      {7, "K", 7, PageAction::kRedraw},         {7, kX, 7, PageAction::kRedraw},
  };
  for (const auto& c : cases) {
    const auto d = decidePageKey(c.page, c.key);
    EXPECT_EQ(d.answerPage, c.expectedPage) << "page " << c.page << " key " << c.key;
    EXPECT_EQ(d.action, c.expectedAction) << "page " << c.page << " key " << c.key;
  }
}

TEST(DecideQuestionViewKey, QuestionsStepWithinOneToHundredPlayersScrollOnlyPastTen) {
  struct Case {
    Real question, first, records;
    Text key;
    Real expectedQuestion, expectedFirst;
    QuestionViewAction expectedAction;
  };
  const auto R = QuestionViewAction::kRedraw;
  // The window shows ten players, so its first player goes no further than the records less 9: 2
  // of 11 records, 3 of 12. With ten or fewer, even with none, it stays at 1. Enter opens nothing
  // here and only redraws.
  const Case cases[] = {
      {1, 1, 3, kKeyRight, 2, 1, R},  {100, 1, 3, kKeyRight, 100, 1, R},
      {1, 1, 3, kKeyLeft, 1, 1, R},   {50, 1, 3, kKeyLeft, 49, 1, R},
      {1, 1, 10, kKeyDown, 1, 1, R},  // ten records fill the window: no scrolling
      {1, 1, 3, kKeyDown, 1, 1, R},   {1, 1, 11, kKeyDown, 1, 2, R},
      {1, 2, 11, kKeyDown, 1, 2, R},  // the last window shows players 2 to 11
      {1, 2, 11, kKeyUp, 1, 1, R},    {1, 1, 11, kKeyUp, 1, 1, R},
      {4, 3, 12, kKeyRight, 5, 3, R},  // a new question keeps the window
      {4, 3, 12, kKeyUp, 4, 2, R},     // and scrolling keeps the question
      {4, 1, 0, kKeyDown, 4, 1, R},   {4, 3, 12, kKeyEsc, 4, 3, QuestionViewAction::kLeave},
      {4, 3, 12, kKeyEnter, 4, 3, R}, {4, 3, 12, "P", 4, 3, R},
      {4, 3, 12, "M", 4, 3, R},
  };
  for (const auto& c : cases) {
    const auto d = decideQuestionViewKey(c.question, c.first, c.records, c.key);
    std::string where = test::numbered("q", int(c.question));
    where += test::numbered(" first ", int(c.first));
    where += test::numbered(" of ", int(c.records));
    where += " key " + c.key;
    EXPECT_EQ(d.shownQuestion, c.expectedQuestion) << where;
    EXPECT_EQ(d.firstPlayer, c.expectedFirst) << where;
    EXPECT_EQ(d.action, c.expectedAction) << where;
  }
}

TEST(NextBlink, SwapsOnlyAfterMoreThanFourTenthsAlsoAcrossMidnight) {
  // `left`: how long after the reading the next swap is due, which the wait
  // sleeps through.
  struct Case {
    Real color, time, reading;
    Real expectedColor, expectedTime, left;
  };
  // A swap takes the reading itself as the new start, not the old start plus 0.4: 100 read at
  // 100.5 gives 100.5, and the next swap is due at 100.9. Without a swap both colour and time come
  // back as they were. Across midnight a day is added: 0.4 + 86400 - 86399.9 is 0.5 s.
  const Case cases[] = {
      {11, 100, 100.3f, 11, 100, 0.1f},
      {11, 100, 100.5f, 3, 100.5f, 0.4f},
      {3, 100, 100.5f, 11, 100.5f, 0.4f},
      {11, 10, 10.25f, 11, 10, 0.15f},
      {11, 10, 10.5f, 3, 10.5f, 0.4f},
      {11, 10, 10.4f, 11, 10, 0},                // due, but not yet more than 0.4 s
      {11, 86399.9f, 0.4f, 3, 0.4f, 0.4f},       // 0.5 s, across midnight's fall-back to 0
      {11, 86399.9f, 0.2f, 11, 86399.9f, 0.1f},  // only 0.3 s
      {3, 86399.5f, 86399.8f, 3, 86399.5f, 0.1f},
  };
  for (const auto& c : cases) {
    // The time left is asked of the returned blink, not of the one passed in, so right after a
    // swap it is the full 0.4 s and otherwise the rest of the running phase.
    const Blink b = nextBlink({c.color, c.time}, c.reading);
    EXPECT_EQ(b.color, c.expectedColor) << c.time << " -> " << c.reading;
    EXPECT_EQ(b.time, c.expectedTime) << c.time << " -> " << c.reading;
    // Readings near a day's end are kept to 1/128 s in single precision.
    EXPECT_NEAR(secondsToBlink(b, c.reading), c.left, 0.01) << c.time << " -> " << c.reading;
  }
}

TEST(DecideRoomLook, EveryTwoSecondsAfterTheLastAnswerAndTheLastKeyNeverWhileHidden) {
  struct Case {
    const char* what;
    bool hidden;
    Real sinceKey, sinceAnswer;
    bool now;
    Real wait;
  };
  const Real never = static_cast<Real>(kNoDeadline);
  // The wait is 2 s less the smaller of the two times: a key 0.3 s ago leaves 1.7, and 1 s against
  // 0.2 s leaves 1.8. Being hidden outweighs both, however long it has been quiet.
  const Case cases[] = {
      {"quiet for long", false, 30, 5, true, 0},
      {"the answer just 2 s ago", false, 30, 2, true, 0},
      {"the answer 0.5 s ago", false, 30, 0.5f, false, 1.5f},
      {"a key 0.3 s ago", false, 0.3f, 30, false, 1.7f},
      {"the later of the two counts", false, 1, 0.2f, false, 1.8f},
      {"at the view's start", false, 0, 0, false, 2},
      {"a hidden tab", true, 30, 30, false, never},
      {"a hidden tab that was typed in", true, 0.1f, 0.1f, false, never},
  };
  for (const Case& c : cases) {
    const RoomLookPlan plan = decideRoomLook({c.hidden, c.sinceKey, c.sinceAnswer});
    EXPECT_EQ(plan.now, c.now) << c.what;
    // The value for no deadline is handed through as it is and must match exactly; the other waits
    // come from a subtraction in single precision and need the tolerance.
    if (c.wait == never)
      EXPECT_EQ(plan.wait, never) << c.what;
    else
      EXPECT_NEAR(plan.wait, c.wait, 1e-4) << c.what;
  }
}

// ------------------------------------------------------------ replay helpers

std::string utf8(const Text& cp850) {
  return utf8FromCp850(cp850);
}

// Filled on the first call and shared by all later ones, since the expected screens ask for
// question texts over and over. It is const, so no test can change the texts for another.
const SurveyState& questions() {
  static const SurveyState s = [] {
    SurveyState st;
    fillQuestionTable(st);
    return st;
  }();
  return s;
}

// The table is indexed by the question number itself, from 1, with no shift. Its texts are in code
// page 850, while the screens read back as UTF-8, hence the conversion.
std::string questionText(int n) {
  return utf8(questions().QuestionTable[static_cast<size_t>(n)]);
}

// Answer q of record r as answerFileBytes writes it.
std::string answerOf(int r, int q) {
  // Question 1 is the player's name, so record 2 gives "p2" for it and "a2q2" for question 2. Each
  // answer names its record and question, so a row taken from the wrong place in the file cannot
  // pass.
  return q == 1 ? "p" + std::to_string(r) : "a" + std::to_string(r) + "q" + std::to_string(q);
}

// Begins with the keys of the intro, so it fits only the start of a script. A script that is
// already back in the menu cuts them off with substr(kIntroKeys.size()).
std::string menuItem(int item) {
  return kIntroKeys + std::to_string(item) + "{Enter}";
}

std::string repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

// The fixed seed makes each run repeatable. In these tests a script that leaves through the menu
// ends with status 0, while one whose keys run out in an open view ends with status 3, which is
// expected there and no failure.
ReplayResult run(const TempDir& dir, const std::string& script,
                 replay::Options options = test::withSeed(1)) {
  return runScript(dir, script, options);
}

// The cells of the arrows on their text row, which read back as no glyph.
const MaskedCells kChooserArrowCells{9, {6, 25, 26}};
// Row 7 and columns 1, 77 and 78 follow from the pixels sampled in questionArrows, with cells 8
// wide and 16 high: x 1 to 6 is column 1, x 615 to 620 is columns 77 and 78, and y 103 is row 7.
// If the arrows move, both places must change.
const MaskedCells kQuestionArrowCells{7, {1, 77, 78}};

// The one colour of an arrow's tip and the far ends of its three lines, -1
// when they differ. `back` is +1 for an arrow pointing left.
int arrowColor(const Framebuffer& fb, int tipX, int tipY, int back) {
  // For a tip at 40, 135 that points left, the points are the tip, 45, 135 at the end of the
  // shaft, and 43, 133 and 43, 137 at the ends of the head. A half-drawn or half-erased arrow has
  // mixed colours and gives -1, which is neither lit nor dark.
  const int points[4][2] = {{tipX, tipY},
                            {tipX + 5 * back, tipY},
                            {tipX + 3 * back, tipY - 2},
                            {tipX + 3 * back, tipY + 2}};
  const int c = fb.at(points[0][0], points[0][1]);
  for (const auto& p : points)
    if (fb.at(p[0], p[1]) != c) return -1;
  return c;
}

// Colours, not flags: 11 or 3 for an open arrow in either phase of its blink, 0 for a closed one,
// -1 for one that is not of a single colour.
struct ArrowState {
  int left, right;
};
ArrowState chooserArrows(const ReplayResult& r, const std::string& shot) {
  const auto fb = r.pixels(shot);
  return {arrowColor(fb, 40, 135, 1), arrowColor(fb, 200, 135, -1)};
}
ArrowState questionArrows(const ReplayResult& r, const std::string& shot) {
  const auto fb = r.pixels(shot);
  return {arrowColor(fb, 1, 103, 1), arrowColor(fb, 620, 103, -1)};
}

// Either phase counts, because a shot falls at no particular moment of the blink. Tests that only
// care whether an arrow is open stay independent of the timing this way.
bool lit(int color) {
  return color == 11 || color == 3;
}

// The prompt's colour is a parameter because the chooser draws it in whatever colour was used
// last: '3' when entered from the menu, 'e' after coming back from the answer pages. The name is
// 'e' in both cases.
std::vector<Piece> chooser(const std::string& name, char promptColor) {
  return {{7, 10, "Valitse pelaaja:", promptColor}, {9, 12, name, 'e'}};
}

// Page 2 starts at question 5 * 1 + 1 = 6. Each question takes two rows, its text on 7, 9 and so
// on to 15, its answer on the row below. The number is padded to three places, so "  6." and
// "100." both take four cells and the texts line up.
std::vector<Piece> answerPage(int record, int page) {
  std::vector<Piece> pieces;
  for (int j = 0; j < 5; ++j) {
    const int n = 5 * (page - 1) + 1 + j;
    char label[8];
    std::snprintf(label, sizeof label, "%3d.", n);
    pieces.push_back({7 + 2 * j, 1, label + questionText(n), 'c'});
    pieces.push_back({8 + 2 * j, 6, answerOf(record, n), 'e'});
  }
  return pieces;
}

// Here a blank stands between the number and the text and the heading starts in column 2, since
// column 1 belongs to the left arrow. On the answer pages the text follows the point directly.
std::vector<Piece> questionHeading(int question) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", question);
  return {{7, 2, number + std::string(". ") + questionText(question), 'b'}};
}

// Rows of the view by question: the players from `first` on, `count` rows.
std::vector<Piece> questionView(int question, int first, int count) {
  auto pieces = questionHeading(question);
  for (int i = 0; i < count; ++i) {
    const std::string name = answerOf(first + i, 1);
    pieces.push_back({8 + i, 1, name + ":", 'c'});
    // The answer follows the name, its colon and one blank, so its column depends on the name:
    // "p10" takes columns 1 to 3, the colon 4, and the answer starts at 1 + 3 + 2 = 6.
    pieces.push_back(
        {8 + i, 1 + static_cast<int>(name.size()) + 2, answerOf(first + i, question), 'e'});
  }
  return pieces;
}

const std::vector<Piece> kNoAnswers = {{7, 10, "Ei vastauksia!", 'b'}};

// The browser's views use rows 7 and 9 too, so these two texts show that the view has been left
// and the menu drawn again over it.
void expectMenu(const ReplayResult& r, const std::string& shot) {
  EXPECT_EQ(test::cells(r.row(shot, 7), 5, 8), "Valitse:") << shot;
  EXPECT_EQ(test::cells(r.row(shot, 9), 10, 16), "1. Aloita kysely") << shot;
}

// --------------------------------------------------------- failure screens

TEST(BrowserReplay, MissingFileShowsTheFailureScreenInBothViewsAndAKeyLeadsToTheMenu) {
  for (int item : {2, 3}) {
    TempDir dir;
    const auto r = run(dir, menuItem(item) + "{shot fail}x{shot menu}{Esc}{Esc}");
    ASSERT_EQ(r.status, 0) << "item " << item;
    // The comparison skips the arrow cells, so an arrow wrongly drawn on the failure screen would
    // go unseen here; the colour checks that follow cover it.
    expectBand(r, "fail", kNoAnswers, kQuestionArrowCells);
    // No arrows on the failure screen: the cells read back as blank.
    EXPECT_EQ(questionArrows(r, "fail").left, 0);
    EXPECT_EQ(questionArrows(r, "fail").right, 0);
    expectMenu(r, "menu");
    EXPECT_FALSE(test::fileExists(dir.file(kAnswerFileName))) << "the browser never writes";
  }
}

// An empty file opens but holds no record. The chooser needs a name to offer and fails; the view
// by question just has no rows to draw and still steps from question to question. A missing file,
// in contrast, fails in both.
TEST(BrowserReplay, EmptyFileFailsTheChooserButShowsTheBareHeadingByQuestion) {
  TempDir dir;
  test::writeFile(dir.file(kAnswerFileName), "");
  auto r = run(dir, menuItem(2) + "{shot fail}x{Esc}{Esc}");
  ASSERT_EQ(r.status, 0);
  expectBand(r, "fail", kNoAnswers, kChooserArrowCells);

  r = run(dir, menuItem(3) + "{shot q1}{Right}{shot q2}{Down}{shot q2b}{Esc}{shot menu}{Esc}{Esc}");
  ASSERT_EQ(r.status, 0);
  expectBand(r, "q1", questionHeading(1), kQuestionArrowCells);
  EXPECT_EQ(questionArrows(r, "q1").left, 0);
  EXPECT_TRUE(lit(questionArrows(r, "q1").right));
  expectBand(r, "q2", questionHeading(2), kQuestionArrowCells);
  EXPECT_TRUE(lit(questionArrows(r, "q2").left));
  expectBand(r, "q2b", questionHeading(2), kQuestionArrowCells);
  expectMenu(r, "menu");
  EXPECT_EQ(test::readFile(dir.file(kAnswerFileName)), "");
}

// ------------------------------------------------------------ the chooser

TEST(BrowserReplay, ChooserArrowsFollowThePlayerWithoutWrapping) {
  TempDir dir;
  test::writeFile(dir.file(kAnswerFileName), answerFileBytes(3));
  // The plain letters are typed where the arrow they could be mistaken for would visibly move: M
  // at player 1, where Right leads to 2, and K at player 3, where Left leads to 2.
  const auto r = run(dir, menuItem(2) +
                              "{shot p1}{Left}{shot p1b}M{shot p1c}{Right}{shot p2}{Right}{shot p3}"
                              "{Right}{shot p3b}K{shot p3c}{Esc}{shot menu}{Esc}{Esc}");
  ASSERT_EQ(r.status, 0);
  struct Expect {
    std::string shot;
    int player;
    bool leftOpen, rightOpen;
  };
  const Expect expects[] = {{"p1", 1, false, true},  {"p1b", 1, false, true},
                            {"p1c", 1, false, true}, {"p2", 2, true, true},
                            {"p3", 3, true, false},  {"p3b", 3, true, false},
                            {"p3c", 3, true, false}};
  for (const auto& e : expects) {
    expectBand(r, e.shot, chooser(answerOf(e.player, 1), '3'), kChooserArrowCells);
    const auto a = chooserArrows(r, e.shot);
    EXPECT_EQ(lit(a.left), e.leftOpen) << e.shot << " left colour " << a.left;
    EXPECT_EQ(lit(a.right), e.rightOpen) << e.shot << " right colour " << a.right;
    // A mixed colour of -1 is not lit either, so the check above would accept an arrow only partly
    // erased. A closed arrow must therefore be exactly 0.
    if (!e.leftOpen) {
      EXPECT_EQ(a.left, 0) << e.shot;
    }
    if (!e.rightOpen) {
      EXPECT_EQ(a.right, 0) << e.shot;
    }
  }
  expectMenu(r, "menu");
}

TEST(BrowserReplay, ShorterNameLeavesNoRemnantOfTheLongerOne) {
  TempDir dir;
  // "Li" covers two of the eight cells of "Pitkanen", so the other six must be cleared by the
  // redraw. The final line end is the empty line that closes an answer file.
  test::writeFile(dir.file(kAnswerFileName),
                  test::taggedRecord("Pitkanen") + test::taggedRecord("Li") + "\r\n");
  const auto r = run(dir, menuItem(2) + "{shot long}{Right}{shot short}{Left}{shot again}");
  EXPECT_EQ(r.status, 3);
  expectBand(r, "long", chooser("Pitkanen", '3'), kChooserArrowCells);
  expectBand(r, "short", chooser("Li", '3'), kChooserArrowCells);
  expectBand(r, "again", chooser("Pitkanen", '3'), kChooserArrowCells);
}

TEST(BrowserReplay, OneRecordKeepsBothArrowsDarkAndEnterOpensPageOne) {
  TempDir dir;
  test::writeFile(dir.file(kAnswerFileName), answerFileBytes(1));
  const auto r = run(dir, menuItem(2) + "{Left}{Right}{shot c}{Enter}{shot page}");
  EXPECT_EQ(r.status, 3);
  expectBand(r, "c", chooser("p1", '3'), kChooserArrowCells);
  EXPECT_EQ(chooserArrows(r, "c").left, 0);
  EXPECT_EQ(chooserArrows(r, "c").right, 0);
  // Row 0 with no columns masks nothing: the answer pages have no arrows, so every cell of the
  // band is compared.
  expectBand(r, "page", answerPage(1, 1), {0, {}});
}

// ------------------------------------------------------------ answer pages

TEST(BrowserReplay, PagesStopAtOneAndTwentyAndLeadBackToTheChooserThenTheMenu) {
  TempDir dir;
  test::writeFile(dir.file(kAnswerFileName), answerFileBytes(3));
  // The walk uses player 2, so that a page of the first record by mistake would show. Up and Left
  // are tried at page 1 and Down and Right at page 20, which nineteen Downs reach from page 1. Esc
  // leaves the pages of player 2 and Enter those of player 3; both must lead back to the chooser
  // with the same player.
  const std::string script =
      menuItem(2) + "{Right}{Enter}{Up}{Left}{shot page1}{Right}{shot page2}{Down}{shot page3}" +
      "{Up}{Left}{shot page1b}PM{shot page1c}" + repeat("{Down}", 19) + "{shot page20}" +
      "{Down}{Right}{shot page20b}{Left}{shot page19}H{shot page19b}" +
      "{Esc}{shot back}{Right}{shot p3}{Enter}{shot p3page1}{Enter}{shot back2}" +
      "{Esc}{shot menu}{Esc}{Esc}";
  const auto r = run(dir, script);
  ASSERT_EQ(r.status, 0);
  const MaskedCells noArrows;
  expectBand(r, "page1", answerPage(2, 1), noArrows);
  expectBand(r, "page2", answerPage(2, 2), noArrows);
  expectBand(r, "page3", answerPage(2, 3), noArrows);
  expectBand(r, "page1b", answerPage(2, 1), noArrows);
  expectBand(r, "page1c", answerPage(2, 1), noArrows);
  expectBand(r, "page20", answerPage(2, 20), noArrows);
  expectBand(r, "page20b", answerPage(2, 20), noArrows);
  expectBand(r, "page19", answerPage(2, 19), noArrows);
  expectBand(r, "page19b", answerPage(2, 19), noArrows);
  // Back in the chooser: the prompt takes the pages' last colour, yellow, and
  // the same player is offered.
  expectBand(r, "back", chooser("p2", 'e'), kChooserArrowCells);
  expectBand(r, "p3", chooser("p3", 'e'), kChooserArrowCells);
  expectBand(r, "p3page1", answerPage(3, 1), noArrows);
  expectBand(r, "back2", chooser("p3", 'e'), kChooserArrowCells);
  expectMenu(r, "menu");
}

// ------------------------------------------------------ the view by question

TEST(BrowserReplay, QuestionViewWithFewRecordsShowsThemAllAndDoesNotScroll) {
  // Three records leave part of the window empty and ten just fill it, the largest count at which
  // Down must not scroll.
  for (int records : {3, 10}) {
    TempDir dir;
    test::writeFile(dir.file(kAnswerFileName), answerFileBytes(records));
    const auto r = run(dir, menuItem(3) +
                                "{shot q1}{Down}{shot down}{Up}{Left}{shot up}xPM{Enter}{shot keys}"
                                "{Right}{shot q2}{Esc}{shot menu}{Esc}{Esc}");
    ASSERT_EQ(r.status, 0) << records;
    // On entry every row shows the name twice: answer 1 is the name.
    for (const char* shot : {"q1", "down", "up", "keys"}) {
      expectBand(r, shot, questionView(1, 1, records), kQuestionArrowCells);
      EXPECT_EQ(questionArrows(r, shot).left, 0) << shot;
      EXPECT_TRUE(lit(questionArrows(r, shot).right)) << shot;
    }
    expectBand(r, "q2", questionView(2, 1, records), kQuestionArrowCells);
    EXPECT_TRUE(lit(questionArrows(r, "q2").left));
    EXPECT_TRUE(lit(questionArrows(r, "q2").right));
    expectMenu(r, "menu");
  }
}

TEST(BrowserReplay, QuestionViewScrollsAWindowOfTenThatTheQuestionKeepsAndStopsAtTheEnds) {
  TempDir dir;
  test::writeFile(dir.file(kAnswerFileName), answerFileBytes(11));
  // The frame is shot in the menu with 3 typed but Enter not yet pressed, which is why menuItem
  // cannot be used. Ten players take rows 8 to 17, so row 18 is the first that the view must leave
  // as the menu drew it.
  auto r = run(dir, kIntroKeys +
                        "3{shot frame}{Enter}{shot w1}{Down}{shot w2}{Down}{shot w2b}"
                        "{Up}{shot w1b}{Up}{shot w1c}");
  EXPECT_EQ(r.status, 3);
  // Ten rows and not one more: the frame below the band stays as it was.
  for (int row : {1, 4, 18, 19, 30}) {
    EXPECT_EQ(r.row("w1", row), r.row("frame", row)) << row;
    EXPECT_EQ(r.colors("w1", row), r.colors("frame", row)) << row;
  }
  expectBand(r, "w1", questionView(1, 1, 10), kQuestionArrowCells);
  expectBand(r, "w2", questionView(1, 2, 10), kQuestionArrowCells);
  expectBand(r, "w2b", questionView(1, 2, 10), kQuestionArrowCells);
  expectBand(r, "w1b", questionView(1, 1, 10), kQuestionArrowCells);
  expectBand(r, "w1c", questionView(1, 1, 10), kQuestionArrowCells);

  test::writeFile(dir.file(kAnswerFileName), answerFileBytes(12));
  // With twelve records the first player goes from 1 to 2 to 3, and the third Down changes
  // nothing, since players 3 to 12 are the last full window.
  r = run(dir, menuItem(3) + "{Down}{Down}{Down}{shot w3}{Right}{shot q2}{Left}{shot q1}");
  EXPECT_EQ(r.status, 3);
  expectBand(r, "w3", questionView(1, 3, 10), kQuestionArrowCells);
  expectBand(r, "q2", questionView(2, 3, 10), kQuestionArrowCells);
  expectBand(r, "q1", questionView(1, 3, 10), kQuestionArrowCells);
}

TEST(BrowserReplay, QuestionNumberIsRightAlignedAndTheLastQuestionClosesTheRightArrow) {
  TempDir dir;
  test::writeFile(dir.file(kAnswerFileName), answerFileBytes(2));
  // Six Rights lead from question 1 to 7, and 93 more to 100. One further Right must stay there,
  // and the Left after it gives 99, which shows that the extra key was not counted on the quiet.
  const auto r = run(dir, menuItem(3) + repeat("{Right}", 6) + "{shot q7}" + repeat("{Right}", 93) +
                              "{shot q100}{Right}{shot q100b}{Left}{shot q99}");
  EXPECT_EQ(r.status, 3);
  expectBand(r, "q7", questionView(7, 1, 2), kQuestionArrowCells);
  EXPECT_EQ(test::cells(r.row("q7", 7), 2, 4), "  7.");
  expectBand(r, "q100", questionView(100, 1, 2), kQuestionArrowCells);
  EXPECT_EQ(test::cells(r.row("q100", 7), 2, 4), "100.");
  expectBand(r, "q100b", questionView(100, 1, 2), kQuestionArrowCells);
  for (const char* shot : {"q100", "q100b"}) {
    EXPECT_TRUE(lit(questionArrows(r, shot).left)) << shot;
    EXPECT_EQ(questionArrows(r, shot).right, 0) << shot;
  }
  expectBand(r, "q99", questionView(99, 1, 2), kQuestionArrowCells);
  EXPECT_TRUE(lit(questionArrows(r, "q99").right));
}

// ---------------------------------------------------------------- blinking

TEST(BrowserReplay, OpenArrowsBlinkBetweenElevenAndThreeWhileClosedOnesStayDark) {
  TempDir dir;
  test::writeFile(dir.file(kAnswerFileName), answerFileBytes(3));
  // Player 2 (both arrows open) and question 2 (both open), each looked at
  // after a series of waits; a plain letter redraws without moving.
  std::string script = menuItem(2) + "{Right}";
  // Each wait of 0.5 s is longer than the 0.4 s of a blink, so the colour changes between shots.
  // Which phase a shot meets is left open; only the two colours together are checked.
  for (int i = 0; i < 6; ++i) script += "{wait 0.5}x{shot c" + std::to_string(i) + "}";
  script += "{Esc}" + menuItem(3).substr(kIntroKeys.size()) + "{Right}";
  for (int i = 0; i < 6; ++i) script += "{wait 0.5}x{shot q" + std::to_string(i) + "}";
  const auto r = run(dir, script);
  EXPECT_EQ(r.status, 3);
  std::set<int> chooserColors, questionColors;
  for (int i = 0; i < 6; ++i) {
    const auto c = chooserArrows(r, "c" + std::to_string(i));
    EXPECT_EQ(c.left, c.right) << "the two arrows blink together";
    chooserColors.insert(c.left);
    const auto q = questionArrows(r, "q" + std::to_string(i));
    EXPECT_EQ(q.left, q.right);
    questionColors.insert(q.left);
  }
  // The sets must be equal, not just contain both colours: a single 0 or -1 in any of the six
  // shots, from an arrow gone dark or half drawn, makes them differ.
  EXPECT_EQ(chooserColors, (std::set<int>{3, 11}));
  EXPECT_EQ(questionColors, (std::set<int>{3, 11}));
}

// A program without the intro and the menu: the browser entered directly,
// over files in memory, with keys handed over while it waits.
struct Session {
  explicit Session(double startSeconds = kNoonSeconds) : session(files, startSeconds) {}
  // Has to stand before the session: members are built in the order they are declared and
  // destroyed in reverse, and the session works on these files throughout its life.
  MemoryFileSystem files;
  fuzz::BrowserSession session;
  // Rows count from 1. The loop steps past r - 1 line ends, so r must be a row the screen really
  // has.
  std::string row(int r) const {
    const std::string screen = readBackScreen(session.screen());
    size_t at = 0;
    for (int i = 1; i < r; ++i) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
  }
};

TEST(BrowserSession, BlinkingGoesOnAcrossMidnight) {
  // The view starts 0.2 s before midnight; the arrows are looked at after
  // more and more empty polls (each pass of the wait takes 2 ms).
  std::set<int> afterMidnight;
  // 300 polls are 0.6 s, so even the first look falls after midnight. Steps of 100 polls are 0.2
  // s, half a blink phase, so the thirteen looks cannot all meet the same colour while the
  // blinking goes on.
  for (uint32_t polls = 300; polls <= 1500; polls += 100) {
    Session s(86399.8);
    s.files.files[kAnswerFileName] = answerFileBytes(3);
    // Right comes first because the arrow looked at is the left one, which is dark at player 1.
    // The number beside a key is the count of empty polls before it arrives.
    s.session.run(2, {{kKeyRight, 1}, {kX, polls}});
    ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
    ASSERT_EQ(s.session.keysTaken(), 2u);
    afterMidnight.insert(arrowColor(s.session.screen(), 40, 135, 1));
  }
  EXPECT_EQ(afterMidnight, (std::set<int>{3, 11}));
}

// ------------------------------------------- answers that others change

// The answers of a shared room, as far as a view sees them: its looks are
// counted with the virtual time of each, and `onLook` may change the file
// first, as another player's save does. `hangs` makes a look wait for its
// giveUp, as a request to a server that does not answer.
class SharedAnswers : public LocalAnswerStore {
 public:
  SharedAnswers(FileSystem& files, HeadlessBackend& backend)
      : LocalAnswerStore(files), backend_(backend) {}
  bool changesElsewhere() override { return true; }
  // The order matters: the time is noted first, so onLook is told 1 for the first look, and the
  // file is changed before it is counted, so the same look already reports the change. Clearing
  // lookMs also starts that numbering again.
  RecordCount recount(const std::function<bool()>& giveUp) override {
    lookMs.push_back(backend_.elapsedMs());
    if (onLook) onLook(lookMs.size());
    if (hangs) {
      // The limit keeps a view that never gives up from hanging the test: the look then fails by
      // itself and givenUp stays 0, which the test notices.
      for (int tick = 0; tick < 100000; ++tick)
        if (giveUp()) {
          ++givenUp;
          return {StoreOutcome::kFailed};
        }
      return {StoreOutcome::kFailed};
    }
    return count();
  }

  std::vector<uint64_t> lookMs;
  std::function<void(size_t look)> onLook;
  bool hangs = false;
  int givenUp = 0;

 private:
  HeadlessBackend& backend_;
};

struct SharedSession : Session {
  explicit SharedSession(int records, double startSeconds = kNoonSeconds) : Session(startSeconds) {
    files.files[kAnswerFileName] = answerFileBytes(records);
    // The store is replaced after the session is built and before its first run. It reads through
    // the program's own file system, so changes made to `files` reach it.
    auto store = std::make_unique<SharedAnswers>(session.program().files, backend());
    // Taken before the move, since the program owns the store afterwards. The pointer stays good
    // only as long as the program keeps this store.
    answers = store.get();
    session.program().store = std::move(store);
  }
  HeadlessBackend& backend() { return static_cast<HeadlessBackend&>(session.program().backend); }
  SharedAnswers* answers;
};

// Each pass of a view's wait takes 2 ms of virtual time (a clock reading and
// an empty poll): 1,000 empty polls are about 2 s.
TEST(BrowserSession, AnOpenViewShowsOthersSurveysWithoutAKeyAndKeepsItsPlace) {
  {
    SCOPED_TRACE("the chooser");
    // Right arrives after 2,000 polls, about 4 s, and the first look comes at about 2 s. If the
    // look did not update the count, Right would stay at player 1 of 1 and the name would still be
    // "p1".
    SharedSession s(1);
    s.answers->onLook = [&](size_t look) {
      if (look == 1) s.files.files[kAnswerFileName] = answerFileBytes(2);
    };
    // Right can only go on once the second player is counted.
    s.session.run(2, {{kKeyRight, 2000}, {kX, 1}});
    ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
    ASSERT_EQ(s.session.keysTaken(), 2u);
    EXPECT_EQ(s.session.program().state.recordCount, 2);
    EXPECT_EQ(test::cells(s.row(9), 12, 2), "p2");
    EXPECT_TRUE(lit(arrowColor(s.session.screen(), 40, 135, 1)));
  }
  {
    SCOPED_TRACE("the chooser, before any key");
    SharedSession s(2);
    s.answers->onLook = [&](size_t look) {
      if (look == 1) s.files.files[kAnswerFileName] = answerFileBytes(3);
    };
    // Right leads to player 2 of 2, where the right arrow is closed. The 4 s that follow hold the
    // look that finds the third player, and the arrow must light without another move.
    s.session.run(2, {{kKeyRight, 1}, {kX, 2000}});
    ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
    // The player shown stays, and now has one after it.
    EXPECT_EQ(test::cells(s.row(9), 12, 2), "p2");
    EXPECT_TRUE(lit(arrowColor(s.session.screen(), 200, 135, -1)));
  }
  // Scrolled to players 3 to 12 at question 2: a thirteenth player keeps
  // the window where it is; a player fewer moves it up to the last full
  // window, players 2 to 11.
  struct Case {
    int records;
    int first;
  };
  // The last window starts at the records less 9: that is 4 for thirteen players, so 3 may stay,
  // but 2 for eleven, so 3 has to give way.
  for (const Case c : {Case{13, 3}, Case{11, 2}}) {
    SCOPED_TRACE(c.records);
    SharedSession s(12);
    s.answers->onLook = [&](size_t look) {
      if (look == 1) s.files.files[kAnswerFileName] = answerFileBytes(c.records);
    };
    // Two Downs and a Right give first player 3 and question 2. The 1,500 polls are about 3 s,
    // enough for the look at 2 s and too short for the next one at 4 s, hence exactly one look.
    s.session.run(3, {{kKeyDown, 1}, {kKeyDown, 1}, {kKeyRight, 1}, {kX, 1500}});
    ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
    ASSERT_EQ(s.answers->lookMs.size(), 1u);
    EXPECT_EQ(s.session.program().state.recordCount, c.records);
    EXPECT_EQ(s.session.program().state.firstPlayer, c.first);
    for (int i = 0; i < 10; ++i) {
      const std::string row = answerOf(c.first + i, 1) + ": " + answerOf(c.first + i, 2);
      EXPECT_EQ(test::cells(s.row(8 + i), 1, static_cast<int>(row.size())), row);
    }
  }
}

TEST(BrowserSession, AViewLooksAtTheRoomEveryTwoSecondsOnlyWhileItIsSeen) {
  // A minute after midnight the clock's single precision is finer than a
  // millisecond.
  SharedSession s(3, 60);
  // Some 30 s of an open view; the keys come now and then, each followed
  // by a quiet stretch.
  s.session.run(3, {{kKeyRight, 1}, {kX, 4000}, {kKeyRight, 200}, {kX, 11000}});
  ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
  const std::vector<uint64_t>& at = s.answers->lookMs;
  const uint64_t spent = s.backend().elapsedMs();
  ASSERT_GE(at.size(), 5u) << spent << " ms";
  // An upper bound from the time spent: some 30,400 ms allow 15 + 1 = 16 looks. It is not an exact
  // count, because each key puts the next look off.
  EXPECT_LE(at.size(), spent / 2000 + 1) << spent << " ms";
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 2000u) << i;

  // A hidden tab looks no more; shown again, it looks within 2 s.
  s.answers->lookMs.clear();
  s.backend().setHidden(true);
  // 10,000 polls are about 20 s, in which a visible view would look several times. The times were
  // cleared before, so one look would be enough to fail.
  s.session.run(3, {{kX, 1}, {kX, 10000}});
  ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
  EXPECT_TRUE(s.answers->lookMs.empty());
  s.backend().setHidden(false);
  // About 2.2 s: just past the 2 s to the first look after entering the view and well short of a
  // second.
  s.session.run(3, {{kX, 1}, {kX, 1100}});
  EXPECT_EQ(s.answers->lookMs.size(), 1u);
}

TEST(BrowserSession, AKeyGivesUpALookThatHangsAndActsAtOnce) {
  // The look starts after about 1,000 polls and Right comes after 1,200, so it arrives while the
  // look is still waiting. The key must both end the look and be acted on: player 2 on the screen
  // shows that it was not swallowed, and that the failed look did not bring up the failure screen.
  SharedSession s(2);
  s.answers->hangs = true;
  // The key comes while the look waits for its answer.
  s.session.run(2, {{kKeyRight, 1200}, {kX, 1}});
  ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
  ASSERT_EQ(s.session.keysTaken(), 2u);
  EXPECT_EQ(s.answers->givenUp, 1);
  EXPECT_EQ(test::cells(s.row(9), 12, 2), "p2");
}

// ------------------------------------------------------ a cut last record

// Record 1..n-1 whole, then the first 99 lines of record n: counted as n.
std::string cutFile(int records) {
  std::string bytes = answerFileBytes(records);
  bytes.resize(bytes.size() - 2);                           // the closing empty line
  // The search starts at size - 3 to pass over the line end that closes the last line, at size -
  // 2, and finds the one before it. Keeping that one leaves 99 full lines of the last record: two
  // records give 199 lines. The file must use CR LF.
  bytes.resize(bytes.rfind("\r\n", bytes.size() - 3) + 2);  // and the record's last line
  return bytes;
}

TEST(BrowserReplay, CutLastRecordFailsOnEnterInTheChooserAndInsideTheWindowByQuestion) {
  TempDir dir;
  ASSERT_EQ(fuzz::referenceLines(cutFile(2)).size(), 199u);
  test::writeFile(dir.file(kAnswerFileName), cutFile(2));
  // Player 1 opens normally although the file is cut further on, so only the record asked for has
  // to be whole. The key after the failure leads to the menu and not back to the chooser.
  auto r = run(dir, menuItem(2) +
                        "{Right}{shot p2}{Left}{Enter}{shot ok}{Esc}{Right}{Enter}"
                        "{shot fail}x{shot menu}{Esc}{Esc}");
  ASSERT_EQ(r.status, 0);
  // The name of the cut record is there; only its whole record is not.
  expectBand(r, "p2", chooser("p2", '3'), kChooserArrowCells);
  expectBand(r, "ok", answerPage(1, 1), {0, {}});
  expectBand(r, "fail", kNoAnswers, kChooserArrowCells);
  expectMenu(r, "menu");

  // Twelve records of which the last is cut: the first two windows do not
  // reach it; the third does.
  test::writeFile(dir.file(kAnswerFileName), cutFile(12));
  r = run(dir, menuItem(3) +
                   "{shot w1}{Down}{shot w2}{Right}{shot w2q2}{Down}{shot fail}x"
                   "{shot menu}{Esc}{Esc}");
  ASSERT_EQ(r.status, 0);
  expectBand(r, "w1", questionView(1, 1, 10), kQuestionArrowCells);
  expectBand(r, "w2", questionView(1, 2, 10), kQuestionArrowCells);
  expectBand(r, "w2q2", questionView(2, 2, 10), kQuestionArrowCells);
  expectBand(r, "fail", kNoAnswers, kQuestionArrowCells);
  expectMenu(r, "menu");
}

TEST(BrowserSession, AfterAFailureASecondVisitWithACorrectedFileWorks) {
  // One session for both visits, so the program's state from the failed visit is still there when
  // the second begins.
  Session s;
  s.files.files[kAnswerFileName] = cutFile(2);
  s.session.run(2, {{kKeyRight, 1}, {kKeyEnter, 1}, {kX, 1}});
  ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
  ASSERT_TRUE(s.session.returned());
  EXPECT_EQ(test::cells(s.row(7), 10, 14), "Ei vastauksia!");
  // The failure resets the count, although two records had been counted on entry; the second visit
  // must count the corrected file afresh.
  EXPECT_EQ(s.session.program().state.recordCount, 0);

  s.files.files[kAnswerFileName] = answerFileBytes(2);
  s.session.run(2, {{kKeyRight, 1}, {kKeyEnter, 1}});
  ASSERT_TRUE(s.session.fault().empty()) << s.session.fault();
  EXPECT_FALSE(s.session.returned()) << "waits on the answer page";
  EXPECT_EQ(s.session.program().state.recordCount, 2);
  EXPECT_EQ(test::cells(s.row(8), 6, 2), "p2");
  EXPECT_EQ(test::cells(s.row(10), 6, 4), "a2q2");
}

// ------------------------------------------------------------ hostile files

TEST(BrowserReplay, HugeLineWrapsDownToTheLastRowAndNoFurther) {
  TempDir dir;
  const std::string huge(10 * 1024 * 1024, 'A');
  std::string bytes = answerFileBytes(1);
  // The name grows from 2 bytes to 10 MiB while the other 99 lines stay as they were, so the file
  // still holds one record.
  bytes.replace(0, 2, huge);  // the name "p1"
  test::writeFile(dir.file(kAnswerFileName), bytes);
  const auto r = run(dir, menuItem(2) + "{shot c}{Esc}" + menuItem(3).substr(kIntroKeys.size()) +
                              "{shot q}{Esc}{Esc}{Esc}");
  ASSERT_EQ(r.status, 0);
  // Too long for the rest of row 9, the name starts on row 10 and fills the
  // screen to its last cell; by question it starts at row 8.
  EXPECT_EQ(test::cells(r.row("c", 9), 12, 13), std::string(13, ' '));
  for (int row = 10; row <= 30; ++row) {
    EXPECT_EQ(r.row("c", row), std::string(80, 'A')) << row;
    EXPECT_EQ(r.colors("c", row), std::string(80, 'e')) << row;
  }
  // The name's colour 'c' down to the last cell shows that neither the colon's row nor the answer
  // in 'e', which are drawn after the name, came back to the top or scrolled the screen.
  for (int row = 8; row <= 30; ++row) {
    EXPECT_EQ(r.row("q", row), std::string(80, 'A')) << row;
    EXPECT_EQ(r.colors("q", row), std::string(80, 'c')) << row;
  }
  EXPECT_EQ(r.shot("q").size(), 61u);
}

TEST(BrowserReplay, ControlBytesShowTheirGlyphsAndAnEndOfFileByteIsJustAByte) {
  TempDir dir;
  std::string bytes = answerFileBytes(2);
  // NUL, a smiley, the end-of-file byte, Esc, DEL and 0xFF in the name;
  // another 0x1A behind the closing line.
  bytes.replace(0, 2, std::string("\0\x01\x1A\x1B\x7F\xFF", 6));
  bytes += "\x1A";
  test::writeFile(dir.file(kAnswerFileName), bytes);
  const auto r = run(dir, menuItem(2) + "{shot c}{Right}{shot c2}{Esc}" +
                              menuItem(3).substr(kIntroKeys.size()) + "{shot q}{Esc}{Esc}{Esc}");
  ASSERT_EQ(r.status, 0);
  // NUL and 0xFF have blank glyphs, so they read back as blanks with no colour, yet each still
  // takes its cell: the six bytes show as one blank, four signs and one blank.
  EXPECT_EQ(test::cells(r.row("c", 9), 12, 8), " ☺→←⌂   ");
  EXPECT_EQ(test::cells(r.colors("c", 9), 12, 8), ".eeee...");
  expectBand(r, "c2", chooser("p2", '3'), kChooserArrowCells);
  // At question 1 the answer is the name again, so all six bytes appear twice. The colon in the
  // seventh cell shows that the blank 0xFF before it was counted in the name's length.
  EXPECT_EQ(test::cells(r.row("q", 8), 1, 16), " ☺→←⌂ :  ☺→←⌂   ");
  EXPECT_EQ(test::cells(r.row("q", 9), 1, 8), "p2: p2  ");
}

TEST(BrowserReplay, LineEndsOfOtherSystemsGiveTheSameRecords) {
  const struct {
    const char* name;
    std::string lineEnd;
  } cases[] = {{"LF", "\n"}, {"CR", "\r"}};
  for (const auto& c : cases) {
    TempDir dir;
    test::writeFile(dir.file(kAnswerFileName), answerFileBytes(3, c.lineEnd));
    const auto r = run(dir, menuItem(2) +
                                "{Right}{Right}{shot p3}{Enter}{Down}{shot page2}{Esc}"
                                "{Esc}" +
                                menuItem(3).substr(kIntroKeys.size()) + "{Right}{shot q2}");
    EXPECT_EQ(r.status, 3) << c.name;
    expectBand(r, "p3", chooser("p3", '3'), kChooserArrowCells);
    expectBand(r, "page2", answerPage(3, 2), {0, {}});
    expectBand(r, "q2", questionView(2, 1, 3), kQuestionArrowCells);
  }
}

}  // namespace
}  // namespace vm
