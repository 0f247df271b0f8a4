#include "results/completion.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/headless/shot.h"
#include "platform/memory_file_system.h"
#include "results/analysis.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::cells;
using test::kIntroKeys;
using test::runScript;
using test::TempDir;

TEST(FindMostUsedLetter, LargestCountWinsAndTiesGoToTheLaterLetter) {
  struct Case {
    std::vector<std::pair<size_t, Real>> counts;  // counter index, value
    std::string_view before;
    std::string_view expected;
  };
  const Case cases[] = {
      {{{1, 12}, {5, 12}, {2, 11}}, "", "e"},
      {{{26, 30}, {28, 30}, {29, 29}, {1, 3}}, "", "ä"_cp},
      {{{27, 5}, {28, 5}, {29, 5}}, "", "ö"_cp},
      {{{27, 7}}, "", "å"_cp},
      {{{1, 1}}, "ö"_cp, "a"},             // a new letter replaces the old one
      {{{1, 6740}, {26, 6739}}, "", "a"},  // the largest possible count
      {{}, "k", "k"},                      // no letter typed keeps the previous one
      {{}, "", ""},                        // ... or nothing on the first survey
      {{{20, 1}, {19, 1}, {21, 1}}, "z", "u"},
  };
  for (const auto& c : cases) {
    SurveyState s;
    s.mostUsedLetter = c.before;
    for (auto [index, value] : c.counts) s.letterCount[index] = value;
    findMostUsedLetter(s);
    EXPECT_EQ(s.mostUsedLetter, c.expected) << "previous \"" << c.before << "\"";
  }
}

// Runs completeSurvey on the headless backend and notes every moment the
// program waits for a key, answering each with the next scripted key.
class KeyWaits : public HeadlessBackend::Observer {
 public:
  struct Wait {
    uint64_t ms;
    std::string screen;
  };
  explicit KeyWaits(std::deque<Text> keys) : keys_(std::move(keys)) {}
  void onEmptyPoll(HeadlessBackend& b) override {
    if (b.emptyPollsInARow() != kWaitingPolls) return;
    waits.push_back({b.elapsedMs(), readBackScreen(*b.screen())});
    if (!keys_.empty()) {
      b.pushKey(keys_.front());
      keys_.pop_front();
    }
  }
  void onClockReading(HeadlessBackend& b) override {
    if (textsAtMs == 0) {
      textsAtMs = b.elapsedMs();
      texts = readBackScreen(*b.screen());
    }
  }
  std::vector<Wait> waits;
  uint64_t textsAtMs = 0;
  std::string texts;

 private:
  std::deque<Text> keys_;
};

bool showsPrompt(const std::string& screen) {
  return cells(test::textRow(screen, 17), 5, 40) == "Paina T, jos haluat tulostaa analyysisi.";
}

struct Rig {
  explicit Rig(double start, std::deque<Text> keys) : backend(start), waits(std::move(keys)) {
    backend.setObserver(&waits);
    program.screen.openDisplay();
    for (size_t n = 1; n <= kQuestionCount; ++n) program.state.AnswerTable[n] = "vastaus";
    program.state.AnswerTable[1] = "Maija";
    program.state.questionNumber = 100;
    program.state.totalCharacters = 5 + 99 * 7;
    program.state.letterCount[1] = 101;   // a
    program.state.letterCount[19] = 198;  // s
  }
  HeadlessBackend backend;
  KeyWaits waits;
  MemoryFileSystem files;
  std::unique_ptr<PrinterPort> printer = makeFailingPrinter();
  Program program{backend, files, *printer};
};

TEST(CompleteSurvey, TextsResetsAndTheRecordBeforeTheAnalysis) {
  Rig rig(kNoonSeconds, {"\x1b"});
  completeSurvey(rig.program);
  EXPECT_EQ(cells(test::textRow(rig.waits.texts, 7), 10, 17), "Testi suoritettu!");
  EXPECT_EQ(cells(test::textRow(rig.waits.texts, 9), 10, 44),
            "Odota hetki. Tietokone valmistelee analyysiä");
  EXPECT_EQ(cells(test::textRow(rig.waits.texts, 10), 10, 33), "antamiesi vastauksien pohjalta...");

  const auto& s = rig.program.state;
  EXPECT_EQ(s.questionNumber, 0);
  EXPECT_EQ(s.totalCharacters, 0);
  for (size_t i = 1; i <= kLetterCount; ++i) EXPECT_EQ(s.letterCount[i], 0) << i;
  EXPECT_EQ(s.mostUsedLetter, "s");
  EXPECT_EQ(s.answerTotalLength, 5 + 99 * 7);
  EXPECT_EQ(s.AnswerTable[1], "Maija");  // the print-out still needs the name

  std::string expected = "Maija\r\n";
  for (int n = 2; n <= 100; ++n) expected += "vastaus\r\n";
  expected += "\r\n";
  EXPECT_EQ(rig.files.files["vastot.dat"], expected);
  EXPECT_EQ(rig.files.files.count("vastot.tmp"), 0u);

  ASSERT_EQ(rig.waits.waits.size(), 1u);
  EXPECT_TRUE(showsPrompt(rig.waits.waits[0].screen));
}

// The analysis never comes sooner than 5 s after the texts, nor much later,
// also when the clock falls back to 0 at midnight in between.
TEST(CompleteSurvey, AnalysisFollowsTheTextsAfterFiveSeconds) {
  for (double start : {kNoonSeconds, 86400.0 - 2, 86400.0 - 5.001, 86400.0 - 0.01}) {
    Rig rig(start, {"\x1b"});
    completeSurvey(rig.program);
    ASSERT_EQ(rig.waits.waits.size(), 1u) << start;
    ASSERT_TRUE(showsPrompt(rig.waits.waits[0].screen)) << start;
    // The program is seen waiting 200 empty polls (0.2 s) after it began to.
    const double shownAfter = (rig.waits.waits[0].ms - 200.0 - rig.waits.textsAtMs) / 1000.0;
    EXPECT_GT(shownAfter, 5.0) << start;
    EXPECT_LT(shownAfter, 5.1) << start;
  }
}

// A save that fails says so at once; the key that answers it leads to the
// analysis, still not before 5 s from the texts, and the file stays as it was.
TEST(CompleteSurvey, FailedSaveIsToldAndTheAnalysisFollows) {
  Rig rig(86400.0 - 1, {"x", "\x1b"});
  rig.files.files["vastot.dat"] = "roska\r\n";
  std::vector<std::string> reported;
  rig.program.reportFailure = [&](const std::string& line) { reported.push_back(line); };
  completeSurvey(rig.program);
  EXPECT_EQ(reported, std::vector<std::string>{"the answers were not saved: vastot.dat: the file "
                                               "holds no whole record, so it is left as it is"});
  ASSERT_EQ(rig.waits.waits.size(), 2u);
  const std::string& failure = rig.waits.waits[0].screen;
  EXPECT_EQ(cells(test::textRow(failure, 7), 10, 28), "Tallentaminen ei onnistunut!");
  // Blanks show no colour of their own ('.').
  EXPECT_EQ(cells(test::textRow(failure, 38), 10, 28).find_first_not_of("b."), std::string::npos);
  EXPECT_EQ(test::textRow(failure, 9), std::string(80, ' '));  // the texts are gone
  EXPECT_EQ(test::textRow(failure, 10), std::string(80, ' '));
  EXPECT_LT(rig.waits.waits[0].ms - rig.waits.textsAtMs, 1000u);

  ASSERT_TRUE(showsPrompt(rig.waits.waits[1].screen));
  EXPECT_GT(rig.waits.waits[1].ms - 200 - rig.waits.textsAtMs, 5000u);
  EXPECT_EQ(rig.files.files["vastot.dat"], "roska\r\n");
  EXPECT_EQ(rig.program.state.mostUsedLetter, "s");
}

}  // namespace
}  // namespace vm
