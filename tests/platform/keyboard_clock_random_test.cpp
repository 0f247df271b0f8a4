#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/random.h"

namespace vm {
namespace {

// Counts the polls the program makes.
class PollCounter : public HeadlessBackend::Observer {
 public:
  void onEmptyPoll(HeadlessBackend&) override { ++emptyPolls; }
  void onClockReading(HeadlessBackend&) override {}
  int emptyPolls = 0;
};

TEST(Keyboard, PollReturnsAtOnceAndArrowsAreTwoBytes) {
  HeadlessBackend backend;
  Keyboard keyboard(backend);
  EXPECT_EQ(keyboard.pollKey(), "");
  backend.pushKey(kKeyUp);
  const Text up = keyboard.pollKey();
  EXPECT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0], '\0');
  EXPECT_EQ(up[1], 'H');
  EXPECT_NE(up, "H");
}

// A window's poll may sleep until something happens; when the user asks the
// program to end during that sleep, the end wins over a key that came with it.
TEST(Keyboard, AnEndAskedForDuringAPollWinsOverItsKey) {
  class EndingBackend : public HeadlessBackend {
   public:
    std::string pollKey() override {
      std::string key = HeadlessBackend::pollKey();
      if (!key.empty()) ended = true;
      return key;
    }
    bool quitRequested() override { return ended; }
    bool ended = false;
  };
  EndingBackend backend;
  Keyboard keyboard(backend);
  backend.pushKey("\r");
  EXPECT_THROW(keyboard.waitKey(), ProgramEnd);
}

TEST(Keyboard, FlushDiscardsWaitingKeysAndAlwaysPolls100Times) {
  // Every poll of the flush runs while pictures are held, and the hold ends
  // with the flush, however it ends.
  class HoldingBackend : public HeadlessBackend {
   public:
    std::string pollKey() override {
      heldPolls += held;
      return HeadlessBackend::pollKey();
    }
    void holdPictures(bool hold) override { held = hold; }
    bool quitRequested() override { return heldPolls == endAt; }
    bool held = false;
    int heldPolls = 0;
    int endAt = -1;
  };
  HoldingBackend backend;
  PollCounter counter;
  backend.setObserver(&counter);
  Keyboard keyboard(backend);
  for (const char* k : {"a", "b", "c"}) backend.pushKey(k);
  keyboard.flushKeys();
  EXPECT_FALSE(backend.keysWaiting());
  EXPECT_EQ(counter.emptyPolls, 97);  // 3 polls took keys, 97 found none
  EXPECT_EQ(backend.heldPolls, 100);
  EXPECT_FALSE(backend.held);
  backend.pushKey("d");
  EXPECT_EQ(keyboard.waitKey(), "d");
  EXPECT_EQ(backend.heldPolls, 100);
  backend.endAt = 150;
  EXPECT_THROW(keyboard.flushKeys(), ProgramEnd);
  EXPECT_FALSE(backend.held);
}

TEST(Clock, SecondsBetweenAcrossMidnight) {
  struct Case {
    Real start, reading, expected;
  };
  for (const Case& c :
       {Case{100, 103.5f, 3.5f}, Case{86399, 1, 2}, Case{86398.5f, 0, 1.5f}, Case{5, 5, 0}}) {
    EXPECT_FLOAT_EQ(secondsBetween(c.start, c.reading), c.expected) << c.start;
  }
}

TEST(Clock, PausesEndAlsoWhenTheySpanMidnight) {
  for (double start : {kNoonSeconds, 86399.0, 86400.0 - 0.001}) {
    HeadlessBackend backend(start);
    Clock clock(backend);
    const uint64_t before = backend.elapsedMs();
    clock.pauseSeconds(3);
    const uint64_t took = backend.elapsedMs() - before;
    // A little over three seconds: readings are single-precision.
    EXPECT_GT(took, 3000u) << start;
    EXPECT_LT(took, 3100u) << start;
  }
}

TEST(Clock, ReadsTheTimeOfDay) {
  HeadlessBackend backend(23 * 3600 + 59 * 60 + 59.5);
  Clock clock(backend);
  EXPECT_NEAR(clock.secondsSinceMidnight(), 86399.5f, 0.01f);
  clock.pauseSeconds(1);
  EXPECT_LT(clock.secondsSinceMidnight(), 1.0f);  // fell back to 0 at midnight
}

TEST(Random, StaysInTheHalfOpenUnitIntervalAndDependsOnTheSeed) {
  RandomGenerator a, b;
  a.seedRandom(43200.05f);
  b.seedRandom(43200.10f);
  bool differs = false;
  Real lo = 1, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    const Real r = a.nextRandom();
    lo = std::min(lo, r);
    hi = std::max(hi, r);
    ASSERT_LT(floorOf(r * 640), 640);
    ASSERT_LT(floorOf(r * 20) + 1, 21);
    differs |= r != b.nextRandom();
  }
  EXPECT_GE(lo, 0);
  EXPECT_LT(hi, 1);
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_TRUE(differs);
  // The largest value the generator can give, times the screen sizes.
  const Real largest = 1 - 0x1p-24f;
  for (Real n : {20.0f, 480.0f, 640.0f}) EXPECT_LT(floorOf(largest * n), n);
}

}  // namespace
}  // namespace vm
