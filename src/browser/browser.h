#pragma once
// The answer browser: the stored records read back by player and by question.
// The answer file is only read, and only while a screen is being built: it is
// opened, read from the start and closed again for every key, never held open
// while a screen waits.
#include "game/program.h"

namespace vm {

// The two views, by the numbers of the menu items that have always led to
// them.
inline constexpr Real kViewByPlayer = 2;
inline constexpr Real kViewByQuestion = 3;

// Counts the stored records and opens the view by player (kViewByPlayer) or
// by question (kViewByQuestion). Any other view returns at once. Every way
// out leads back to the main menu.
void enterBrowser(Program& program, Real view);

// What a key does in the player chooser.
enum class ChooserAction { kRedraw, kOpen, kLeave };
struct ChooserDecision {
  Real playerNumber;
  ChooserAction action;
};
ChooserDecision decideChooserKey(Real playerNumber, Real recordCount, const Text& key);

// What the chooser tells a reader beside the name it shows, which the
// picture leaves to the arrows: "pelaaja N / M" ("player N / M") while
// `grid` shows the chooser of `program`; empty on any other screen.
Text chooserNote(const Program& program, const TextGrid& grid);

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

// An open view of answers that others change meanwhile (a shared room) looks
// at them again now and then, so that a survey saved elsewhere shows up
// without a key; each look is a request that costs no body while nothing
// changed. Never more often than this, counted from the room's last answer
// to the view and from the last key (while keys come, each already reads
// the room).
inline constexpr Real kRoomLookSeconds = 2;
struct RoomLookMoment {
  bool hidden;       // nobody can see the view (a hidden tab)
  Real sinceKey;     // seconds since the last key, or since the view opened
  Real sinceAnswer;  // seconds since the room last answered the view
};
struct RoomLookPlan {
  bool now;   // look at the room now
  Real wait;  // else seconds until a look is due; kNoDeadline while hidden
};
RoomLookPlan decideRoomLook(const RoomLookMoment& moment);

}  // namespace vm
