#include "platform/screen_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/framebuffer.h"
#include "platform/headless/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace vm {
namespace {

TEST(TapKeys, TheFirstAreaThatHoldsTheTapElseAnywhere) {
  const TapMap taps{
      {"a"}, {{10, 20, 30, 40, {"x", kKeyEnter}}, {0, 0, 100, 100, {"y"}}, tapRow(3, {"r"})}};
  struct Case {
    int x, y;
    std::vector<Text> keys;
  };
  const Case cases[] = {
      {10, 20, {"x", kKeyEnter}},  // the first area's corner
      {39, 59, {"x", kKeyEnter}},  // its last pixel
      {40, 20, {"y"}},             // one past it: the next area
      {9, 20, {"y"}},
      {100, 50, {"a"}},  // outside both: anywhere
      {500, 32, {"r"}},  // row 3 across the picture: pixels 32 to 47
      {500, 47, {"r"}},
      {500, 48, {"a"}},
      {0, 479, {"a"}},
      {-1, 5, {}},  // outside the picture: nothing
      {640, 5, {}},
      {5, 480, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(keysOfTap(taps, c.x, c.y), c.keys) << c.x << "," << c.y;
  EXPECT_EQ(keysOfTap({}, 5, 5), std::vector<Text>{});
  EXPECT_EQ(keysOfTap(tapAnywhere(kKeyEnter), 639, 479), std::vector<Text>{kKeyEnter});
}

TEST(ScreenInput, TheLineAndTheTapsLastUntilTheScreenIsCleared) {
  HeadlessBackend backend;
  Screen screen(backend);
  screen.openDisplay();
  const ScreenInput& in = screen.framebuffer().input;
  EXPECT_FALSE(in.typing);
  const uint64_t start = in.lineGeneration;
  screen.showTypedLine("ab");
  EXPECT_TRUE(in.typing);
  EXPECT_EQ(in.line, "ab");
  EXPECT_EQ(in.lineGeneration, start + 1);
  // The same line again is no change.
  screen.showTypedLine("ab");
  EXPECT_EQ(in.lineGeneration, start + 1);
  screen.showTypedLine("");
  EXPECT_TRUE(in.typing);
  EXPECT_EQ(in.lineGeneration, start + 2);
  screen.setTaps(tapAnywhere("q"));
  // Drawing keeps them; a clear takes both back.
  screen.printLine("x");
  EXPECT_EQ(in.taps.anywhere, std::vector<Text>{"q"});
  screen.clearContentBand();
  EXPECT_FALSE(in.typing);
  EXPECT_EQ(in.line, "");
  EXPECT_EQ(in.lineGeneration, start + 3);
  EXPECT_TRUE(in.taps.anywhere.empty());
  screen.showTypedLine("c");
  screen.setTaps(tapAnywhere("q"));
  screen.clearScreen();
  EXPECT_FALSE(in.typing);
  EXPECT_TRUE(in.taps.anywhere.empty());
  // A clear with nothing typed changes no line.
  const uint64_t cleared = in.lineGeneration;
  screen.clearContentBand();
  EXPECT_EQ(in.lineGeneration, cleared);
}

}  // namespace
}  // namespace vm
