#pragma once
// The answer browser: the stored records read back by player and by question.
// The answer file is only read, and only while a screen is being built: it is
// opened, read from the start and closed again for every key, never held open
// while a screen waits.
#include "game/program.h"
#include "store/line_reader.h"

namespace vm {

// Menu items 2 and 3: counts the stored records and opens the view by player
// (selection 2) or by question (selection 3). Any other selection returns at
// once. Every way out leads back to the main menu.
void enterBrowser(Program& program, Real selection);

// What a key does in the player chooser.
enum class ChooserAction { kRedraw, kOpen, kLeave };
struct ChooserDecision {
  Real playerNumber;
  ChooserAction action;
};
ChooserDecision decideChooserKey(Real playerNumber, Real recordCount, const Text& key);

// What a key does on a player's answer pages.
enum class PageAction { kRedraw, kBack };
struct PageDecision {
  Real answerPage;
  PageAction action;
};
PageDecision decidePageKey(Real answerPage, const Text& key);

// What a key does in the view by question.
enum class QuestionViewAction { kRedraw, kLeave };
struct QuestionViewDecision {
  Real shownQuestion;
  Real firstPlayer;
  QuestionViewAction action;
};
QuestionViewDecision decideQuestionViewKey(Real shownQuestion, Real firstPlayer, Real recordCount,
                                           const Text& key);

// The arrows' colour after a clock reading: it swaps between 11 and 3 once
// more than 0.4 s have passed since the last change (across midnight too).
struct Blink {
  Real color;
  Real time;
};
Blink nextBlink(Blink blink, Real reading);
// How long after `reading` the next change is due (0 when it is already).
Real secondsToBlink(Blink blink, Real reading);

// "  1." to "100.": the question number right-aligned in three columns and a
// full stop, the start of each caption on the answer pages.
extern const Table<Text, kQuestionCount> QuestionLabels;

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
inline constexpr ArrowPair kChooserArrows{{40, 135, 1}, {200, 135, -1}};
inline constexpr ArrowPair kQuestionArrows{{1, 103, 1}, {620, 103, -1}};

// Takes one clock reading and changes the colour when it is due; the seconds
// until the next change.
Real updateBlink(Program& program);
// Draws both arrows, each in blinkColor when its direction is open and in the
// background colour 0 when it is not.
void drawArrows(Program& program, const ArrowPair& arrows, bool leftOpen, bool rightOpen);

// Reads and throws away k records (k x 100 lines); false when the file ends
// first or cannot be read.
bool skipRecords(LineReader& reader, Real k);
// Line 1 of record p into playerName; false on any failure of the file.
bool readPlayerName(Program& program, Real p);
// The 100 lines of record p into playerAnswers; false on any failure.
bool readPlayerRecord(Program& program, Real p);

// The work of one key press in the chooser: reads the name of playerNumber
// and prints it; false on a failure of the file.
bool showChooserName(Program& program);
// The work of one key press in the view by question: the heading and the
// rows of shownQuestion from firstPlayer on; false on a failure of the file
// (the rows before the failing one are drawn).
bool drawQuestionView(Program& program);

// "Ei vastauksia!" until a key: the browser's one failure screen.
void showNoAnswers(Program& program);

}  // namespace vm
