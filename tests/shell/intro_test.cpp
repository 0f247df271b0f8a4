/*
 * Runs the opening screens up to the first menu on a headless backend and checks their text,
 * colours and pixels. The first test calls runIntro itself, with an observer that takes texts at
 * set moments of virtual time. The others give runScript a string of keys and named shots, then
 * look up each shot by its name. The stars depend on a seed or the time of day, so the tests that
 * compare whole pictures set one or the other.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/headless/headless_backend.h"
#include "platform/headless/shot.h"
#include "platform/memory_file_system.h"
#include "shell/intro.h"
#include "support/golden.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::cells;
using test::kIntroKeys;
using test::runScript;
using test::TempDir;

// Takes the screen's text at chosen moments of virtual time, since the
// presentation lines are shown during pauses, not while waiting for a key.
class Snapshots : public HeadlessBackend::Observer {
 public:
  explicit Snapshots(std::set<uint64_t> at) : at_(std::move(at)) {}
  // More than 300 empty polls in a row count as a wait for a key, which Enter then ends.
  // keysWaiting() keeps a second Enter from piling up behind an unread one.
  void onEmptyPoll(HeadlessBackend& b) override {
    if (b.emptyPollsInARow() > 300 && !b.keysWaiting()) b.pushKey("\r");
  }
  void onClockReading(HeadlessBackend& b) override {
    // erase() returns 1 once per moment, so several readings in the same millisecond give one
    // text. A moment the clock jumps over gives none, and the test's count of three fails.
    if (at_.erase(b.elapsedMs())) texts.push_back(readBackScreen(*b.screen()));
  }
  std::vector<std::string> texts;

 private:
  std::set<uint64_t> at_;
};

TEST(Intro, PresentationLinesAppearOneAfterTheOther) {
  HeadlessBackend backend;
  Snapshots snaps({1000, 4000, 7000});
  backend.setObserver(&snaps);
  MemoryFileSystem files;
  auto printer = makeFailingPrinter();
  Program p(backend, files, *printer);
  p.screen.openDisplay();
  runIntro(p);
  ASSERT_EQ(snaps.texts.size(), 3u);
  const std::string first = "Yleisön pyynnöistä huolimatta";
  const std::string second = "Kaislaranta OY AB";
  const std::string third = "esittelee teille uuden tuikepelin...";
  // Start column and width count cells, not bytes: this line has 29 characters in 32 bytes.
  EXPECT_EQ(cells(test::textRow(snaps.texts[0], 5), 25, 29), first);
  EXPECT_EQ(cells(test::textRow(snaps.texts[0], 7), 27, 17), std::string(17, ' '));
  EXPECT_EQ(cells(test::textRow(snaps.texts[1], 7), 27, 17), second);
  EXPECT_EQ(cells(test::textRow(snaps.texts[1], 9), 20, 36), std::string(36, ' '));
  EXPECT_EQ(cells(test::textRow(snaps.texts[2], 9), 20, 36), third);
  // The colour codes lie 31 rows below their text, with '.' for the spaces between the words.
  EXPECT_EQ(cells(test::textRow(snaps.texts[2], 5 + 31), 25, 29), "aaaaaaa.aaaaaaaaaa.aaaaaaaaaa");
}

TEST(Intro, TitleWelcomeAndTheFrameThatStays) {
  TempDir dir;
  // A key typed during the pauses is thrown away by the flush before the
  // title's wait, so the title still shows.
  const auto r = runScript(dir, "{now}x{shot title}{Enter}{shot welcome}{Enter}{shot menu}");
  ASSERT_EQ(r.status, 3);
  EXPECT_EQ(cells(r.row("title", 7), 25, 15), "VISAMESTARI!!!!");
  EXPECT_EQ(cells(r.colors("title", 7), 25, 15), std::string(15, 'e'));
  EXPECT_EQ(cells(r.row("welcome", 7), 15, 29), "Tervetuloa kysymysten pariin!");
  EXPECT_EQ(cells(r.row("welcome", 7), 44, 37), std::string(37, ' '));
  EXPECT_EQ(cells(r.row("welcome", 9), 10, 53),
            "Ohjelmassa olisi tarkoitus, että vastaat kysymyksiin,");
  EXPECT_EQ(cells(r.row("welcome", 13), 10, 51),
            "Älä katsele kysymyksiä ennenkuin teet kyselyn itse!");
  EXPECT_EQ(cells(r.colors("welcome", 13), 10, 3), "bbb");

  const Framebuffer menu = r.pixels("menu");
  for (int x = 0; x < 640; ++x) {
    ASSERT_EQ(menu.at(x, 50), 11) << x;
    ASSERT_EQ(menu.at(x, 300), 11) << x;
  }
  // Blue and stars outside the lines, black inside, the decoration in cyan.
  std::set<int> outside, inside;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (y < 50 || y > 300) outside.insert(menu.at(x, y));
      // Takes the strips y 51 to 60 and 285 to 299, which leaves out the menu's own text between
      // them.
      if (y > 50 && y < 300 && (y < 61 || y > 284)) inside.insert(menu.at(x, y));
    }
  EXPECT_EQ(outside, (std::set<int>{1, 9}));
  EXPECT_EQ(inside, (std::set<int>{0, 3}));
  for (auto [x, y] : {std::pair{10, 55}, {300, 55}, {100, 60}, {0, 295}, {600, 285}, {50, 290}})
    EXPECT_EQ(menu.at(x, y), 3) << x << "," << y;
  // The pixel right of (300, 55), which is cyan above, fixes where the decoration ends.
  EXPECT_EQ(menu.at(301, 55), 0);
}

// The second Enter is already waiting when the title reads the first. It must survive to pass the
// welcome screen, unlike a key typed during the pauses.
TEST(Intro, TwoKeysTogetherOnTheTitleGoStraightToTheMenu) {
  TempDir dir;
  const auto r = runScript(dir, "{Enter}{now}{Enter}{shot menu}");
  ASSERT_EQ(r.status, 3);
  EXPECT_EQ(cells(r.row("menu", 7), 5, 8), "Valitse:");
}

TEST(Intro, StarsDependOnTheTimeOfDay) {
  TempDir dir;
  replay::Options morning, evening;
  morning.startSeconds = 8 * 3600;
  evening.startSeconds = 20 * 3600 + 0.37;
  const auto a = runScript(dir, "{shot a}", morning);
  const auto b = runScript(dir, "{shot b}", evening);
  EXPECT_NE(a.pixels("a").pixels, b.pixels("b").pixels);
  // The same seed gives the same picture.
  replay::Options seeded;
  seeded.seed = 7;
  const auto c = runScript(dir, "{shot c}", seeded);
  // Only the start time differs from the run before, so equal pictures show that a given seed
  // overrides the clock.
  seeded.startSeconds = 3;
  const auto d = runScript(dir, "{shot d}", seeded);
  EXPECT_EQ(c.pixels("c").pixels, d.pixels("d").pixels);
}

TEST(Intro, FirstMenuScreenMatchesItsGolden) {
  TempDir dir;
  replay::Options o;
  o.seed = 1;
  const auto r = runScript(dir, kIntroKeys + "{shot menu}", o);
  ASSERT_EQ(r.status, 3);
  // An empty result means a match; otherwise the returned text shows up in the failure.
  EXPECT_EQ(test::compareWithGolden(r, "menu", "first_menu"), "");
}

}  // namespace
}  // namespace vm
