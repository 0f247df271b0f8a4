/*
 * While a failure message waits, a tap anywhere counts as Enter; endProgram leaves by throwing
 * ProgramEnd, which unwinds the screens.
 */
#include "game/program.h"

namespace vm {

Text showFailureMessage(Program& p, std::string_view text) {
  auto& scr = p.screen;
  scr.clearContentBand();
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(7, 10);
  scr.printLine(text);
  scr.setTaps(tapAnywhere(kKeyEnter));
  return p.keyboard.waitKey();
}

void endProgram(Program&) {
  throw ProgramEnd{};
}

}  // namespace vm
