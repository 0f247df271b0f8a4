/*
 * Plays the opening once, before the menu: timed text lines, a diagonal wipe, a star field with a
 * framed title, then a welcome page. Everything goes through the Program passed in, and each
 * picture is painted over the one before, so the drawing order matters. The stars draw from
 * p.random, which runProgram seeds beforehand. The title and the welcome page each wait for a key.
 */
#include "shell/intro.h"

namespace vm {

namespace {

struct Segment {
  int x1, y1, x2, y2;
};

// All lie between y 50 and y 300, the frame lines of the title band.
constexpr Segment kDecoration[] = {
    {10, 55, 300, 55},    {500, 55, 600, 55},  {100, 60, 400, 60},  {0, 295, 100, 295},
    {200, 295, 450, 295}, {50, 290, 300, 290}, {30, 285, 220, 285}, {300, 285, 600, 285},
};

constexpr std::string_view kWelcome[] = {
    "Ohjelmassa olisi tarkoitus, että vastaat kysymyksiin,"_cp,
    "joita esitetään ruudulla. Kysymyksiin voit vastata"_cp,
    "miten vain haluat. Kysymyksiä on yhteensä 100, joten"_cp,
    "kannattaa varata aikaa vähintään puoli tuntia."_cp,
    "Älä katsele kysymyksiä ennenkuin teet kyselyn itse!"_cp,
};
// Paired by index with kWelcome; the loop in runIntro reads five lines of either.
constexpr std::string_view kWelcomeEn[] = {
    "The idea of this program is that you answer the questions"_cp,
    "shown on the screen. You may answer the questions any way"_cp,
    "you like. There are 100 questions in all, so it is worth"_cp,
    "setting aside at least half an hour."_cp,
    "Do not peek at the questions before you take the survey!"_cp,
};

// How long the two drawing steps take on a screen that a person watches.
constexpr double kWipeSeconds = 1.5;
constexpr double kStarSeconds = 1.5;

}  // namespace

void runIntro(Program& p) {
  auto& scr = p.screen;
  scr.setColor(palette::kLightGreen);
  scr.moveCursor(5, 25);
  scr.printLine(p.say("Yleisön pyynnöistä huolimatta"_cp, "Despite popular demand"_cp));
  p.clock.pauseSeconds(3);
  scr.moveCursor(7, 27);
  scr.printLine("Kaislaranta OY AB"_cp);
  p.clock.pauseSeconds(2);
  scr.moveCursor(9, 20);
  scr.printLine(
      p.say("esittelee teille uuden tuikepelin..."_cp, "presents to you a new twinkle game..."_cp));
  p.clock.pauseSeconds(3);

  // The position is summed in single precision, as every number here is.
  for (Real pos = 200; pos <= 600; pos += 0.3f) {
    // Joins (pos, 1) to (1, pos), so the diagonal moves away from the upper left corner.
    scr.drawLine(pos, 1, 1, pos, 0);
    p.backend.paceAnimation((pos - 200) / 400.0, kWipeSeconds);
  }
  scr.clearScreen();
  p.clock.pauseSeconds(1);

  scr.fillBox(0, 0, 640, 480, palette::kBlue);
  scr.setColor(palette::kLightBlue);
  for (int i = 0; i < 10000; ++i) {
    // x is drawn before y in its own statement, so a fixed seed gives the same stars.
    const Real x = floorOf(p.random.nextRandom() * 640);
    const Real y = floorOf(p.random.nextRandom() * 480);
    scr.plotPoint(x, y);
    // Paced once per 50 stars: the first call passes 0.005, the last 1.0.
    if (i % 50 == 49) p.backend.paceAnimation((i + 1) / 10000.0, kStarSeconds);
  }
  scr.setColor(palette::kLightCyan);
  scr.drawLine(0, 50, 640, 50);
  scr.drawLine(0, 300, 640, 300);
  // The fill stops at the light cyan lines, so they must be drawn first; the decoration comes
  // after, or it would be painted over.
  scr.floodFill(100, 100, palette::kBlack, palette::kLightCyan);
  scr.setColor(palette::kCyan);
  for (const auto& d : kDecoration) scr.drawLine(d.x1, d.y1, d.x2, d.y2);
  scr.setColor(palette::kYellow);
  scr.moveCursor(7, 25);
  scr.printLine("VISAMESTARI!!!!"_cp);

  // Drops keys pressed during the animation, which would otherwise skip the title.
  p.keyboard.flushKeys();
  scr.setTaps(tapAnywhere(kKeyEnter));
  p.keyboard.waitKey();

  scr.clearContentBand();
  scr.setColor(palette::kLightCyan);
  scr.moveCursor(7, 15);
  scr.printLine(p.say("Tervetuloa kysymysten pariin!"_cp, "Welcome to the questions!"_cp));
  for (int i = 0; i < 5; ++i) {
    scr.moveCursor(9 + i, 10);
    scr.printLine(p.say(kWelcome[i], kWelcomeEn[i]));
  }
  scr.setTaps(tapAnywhere(kKeyEnter));
  p.keyboard.waitKey();
}

}  // namespace vm
