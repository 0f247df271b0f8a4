#include "shell/run_program.h"

#include "shell/intro.h"
#include "shell/main_menu.h"
#include "survey/question_table.h"

namespace vm {

int runProgram(Program& p) {
  try {
    fillQuestionTable(p.state, p.language);
    p.screen.clearScreen();
    p.screen.openDisplay();
    const Real seed = p.clock.secondsSinceMidnight();
    if (p.fixedSeed)
      p.random.seedWith(*p.fixedSeed);
    else
      p.random.seedRandom(seed);
    p.state.menuSelection = 1;
    runIntro(p);
    runMainMenu(p);
  } catch (const ProgramEnd&) {
    // endProgram, the window's close button or a signal: files are closed by
    // the unwinding; the display goes back to what it was.
  }
  p.screen.closeDisplay();
  return 0;
}

}  // namespace vm
