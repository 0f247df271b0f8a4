/*
 * Tables of cases pin down where the window opens and how its place is stored. firstStartWindow is
 * checked for picture areas: the largest whole multiple of 640 by 480 that fits with its frame,
 * centred. startingPlace then combines a remembered place, the usable screen areas, the present
 * frame and a full screen request; its result holds the outer corner of the frame but the size of
 * the picture. Last, a place goes through windowSettingsText and parseWindowSettings, which gives
 * none for text it does not accept.
 */
#include "platform/window_place.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

constexpr Decorations kNoFrame{};
// In the order left, top, right, bottom. It adds 8 to the width and 44 to the height, so twice the
// picture, 1280 by 960, needs 1288 by 1004 of usable screen.
constexpr Decorations kFrame{4, 40, 4, 4};

// Comparing text lets a failed case print all four numbers. A negative place keeps its sign after
// the plus, as in 640x480+-320+-222.
std::string shown(const ScreenRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) +
         "+" + std::to_string(r.y);
}

TEST(WindowPlace, FirstStartIsTheLargestWholeMultipleThatFitsWithItsFrame) {
  struct Case {
    ScreenRect usable;
    Decorations frame;
    // The picture area inside the frame. On 1920 by 1080 with kFrame the framed window is 1288 by
    // 1004, so its corner is at (316, 38); adding the left 4 and the top 40 gives (320, 78).
    ScreenRect expected;
  };
  // An odd remainder is rounded down: the openbox frame makes 985 of 960 rows, half of the 95 left
  // over is 47, and the title bar of 20 puts the picture at 67. In the empty area the same sum
  // goes negative: (0 - 648) / 2 + 4 = -320.
  const Case cases[] = {
      // 2 x 480 = 960 is more than 900: the picture's own size.
      {{0, 0, 1600, 900}, kFrame, {480, 228, 640, 480}},
      {{0, 0, 1920, 1080}, kFrame, {320, 78, 1280, 960}},
      // An openbox theme: a title bar of 20 and borders of 1, 5 below.
      {{0, 0, 1920, 1080}, {1, 20, 1, 5}, {320, 67, 1280, 960}},
      // A panel of 27 px at the top leaves room for twice the picture.
      {{0, 27, 1920, 1053}, kFrame, {320, 91, 1280, 960}},
      {{0, 0, 1366, 768}, kFrame, {363, 162, 640, 480}},
      // Three times fits the height exactly, but not with a title bar.
      {{0, 0, 2560, 1440}, kFrame, {640, 258, 1280, 960}},
      {{0, 0, 2560, 1440}, kNoFrame, {320, 0, 1920, 1440}},
      {{0, 0, 3840, 2160}, kFrame, {640, 138, 2560, 1920}},
      // Twice as wide as the picture: no room for borders beside it, but
      // for a title bar alone.
      {{0, 0, 1280, 1024}, kFrame, {320, 290, 640, 480}},
      {{0, 0, 1280, 1024}, kTypicalDecorations, {0, 52, 1280, 960}},
      // A second screen to the right of the first.
      {{1920, 0, 1920, 1080}, kFrame, {2240, 78, 1280, 960}},
      // Smaller than the picture: the picture's size all the same.
      {{0, 0, 800, 480}, kFrame, {80, 18, 640, 480}},
      {{0, 0, 0, 0}, kFrame, {-320, -222, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.usable));
    EXPECT_EQ(shown(firstStartWindow(c.usable, c.frame)), shown(c.expected));
  }
}

// The remembered place gives way to a first start when its screen is gone, when the title bar
// would lie above the screen or when the framed window is larger than the screen. The remembered
// full screen choice outlives that, and only the command line overrides it.
TEST(WindowPlace, RememberedPlaceOnAScreenIsKeptAndTheCommandLineDecidesFullScreen) {
  const std::vector<ScreenRect> one{{0, 0, 1920, 1080}};
  // The sizes differ, so a result tells which screen was measured: in kFrame the first has room
  // for twice the picture, the second only for its own size.
  const std::vector<ScreenRect> two{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  // The frame of an openbox theme, and the first start's picture area in it.
  constexpr Decorations kOpenbox{1, 20, 1, 5};
  // With kFrame the outer corner is (30 - 4, 40 - 40) = (26, 0), just on the screen's first row.
  // One row higher, at y = 39, it would be -1, which is the case where the place is given up.
  const WindowPlace kept{{30, 40, 1000, 700}, false, kFrame};
  const WindowPlace keptFull{{30, 40, 1000, 700}, true, kFrame};
  // As earlier versions kept it: the picture area, no frame.
  const WindowPlace keptBefore{{30, 40, 1000, 700}, false, std::nullopt};
  struct Case {
    const char* what;
    std::optional<WindowPlace> remembered;
    std::vector<ScreenRect> usable;
    // Empty means that the frame is not known: the remembered one is used then, and
    // kTypicalDecorations if there is none. A Decorations of zeros is different, a known absence
    // of any frame.
    std::optional<Decorations> frameNow;
    // Empty leaves the remembered choice as it is, or a plain window if nothing is remembered;
    // true and false both override it.
    std::optional<bool> asked;
    WindowStart expected;
  };
  // Off the left edge, the outer corner is -404 and the framed width 1008, so the middle is at
  // 100, still on the screen. Too large, 1280 by 1000 needs 1288 by 1044 of 1280 by 1024, so the
  // small picture is centred there: 1920 + (1280 - 648) / 2 = 2236 and (1024 - 524) / 2 = 250.
  // With no screen the result is that of a 640 by 480 area at the origin: -4 and -22.
  const Case cases[] = {
      // The first start: centred with the frame that the window system told.
      {"nothing remembered",
       std::nullopt,
       one,
       kOpenbox,
       std::nullopt,
       {319, 47, 1280, 960, false, kOpenbox}},
      {"nothing remembered, no window manager",
       std::nullopt,
       one,
       Decorations{},
       std::nullopt,
       {320, 60, 1280, 960, false, {}}},
      {"nothing remembered, the frame not told",
       std::nullopt,
       one,
       std::nullopt,
       std::nullopt,
       {320, 40, 1280, 960, false, kTypicalDecorations}},
      {"nothing remembered, --fullscreen",
       std::nullopt,
       one,
       kOpenbox,
       true,
       {319, 47, 1280, 960, true, kOpenbox}},
      // The frame goes where it puts the picture area back where it was.
      {"remembered", kept, one, kFrame, std::nullopt, {26, 0, 1000, 700, false, kFrame}},
      {"remembered, under another frame now",
       kept,
       one,
       kOpenbox,
       std::nullopt,
       {29, 20, 1000, 700, false, kOpenbox}},
      {"remembered, the frame not told now: the one kept",
       kept,
       one,
       std::nullopt,
       std::nullopt,
       {26, 0, 1000, 700, false, kFrame}},
      {"an earlier version's file",
       keptBefore,
       one,
       kOpenbox,
       std::nullopt,
       {29, 20, 1000, 700, false, kOpenbox}},
      {"an earlier version's file, the frame not told",
       keptBefore,
       one,
       std::nullopt,
       std::nullopt,
       {30, 0, 1000, 700, false, kTypicalDecorations}},
      {"remembered full screen",
       keptFull,
       one,
       kFrame,
       std::nullopt,
       {26, 0, 1000, 700, true, kFrame}},
      {"--window wins", keptFull, one, kFrame, false, {26, 0, 1000, 700, false, kFrame}},
      {"--fullscreen wins", kept, one, kFrame, true, {26, 0, 1000, 700, true, kFrame}},
      {"on the second screen",
       WindowPlace{{2004, 140, 1000, 700}, false, kFrame},
       two,
       kFrame,
       std::nullopt,
       {2000, 100, 1000, 700, false, kFrame}},
      {"on a second screen that is gone",
       WindowPlace{{2004, 140, 1000, 700}, true, kFrame},
       one,
       kFrame,
       std::nullopt,
       {316, 38, 1280, 960, true, kFrame}},
      {"the title bar above the screen: it could not be taken",
       WindowPlace{{30, 39, 1000, 700}, false, kFrame},
       one,
       kFrame,
       std::nullopt,
       {316, 38, 1280, 960, false, kFrame}},
      {"no frame: the top edge on the screen's first row",
       WindowPlace{{30, 0, 1000, 700}, false, Decorations{}},
       one,
       Decorations{},
       std::nullopt,
       {30, 0, 1000, 700, false, {}}},
      {"half of it off the left edge, its top middle on the screen",
       WindowPlace{{-400, 40, 1000, 700}, false, kFrame},
       one,
       kFrame,
       std::nullopt,
       {-404, 0, 1000, 700, false, kFrame}},
      {"too large for the screen now: the first start's size there",
       WindowPlace{{2000, 50, 1280, 1000}, false, kFrame},
       two,
       kFrame,
       std::nullopt,
       {2236, 250, 640, 480, false, kFrame}},
      {"no screen known", kept, {}, kFrame, std::nullopt, {-4, -22, 640, 480, false, kFrame}},
  };
  // The frame is part of the text, so a case also fails when the place is right but the wrong
  // frame is reported with it.
  const auto shownStart = [](const WindowStart& s) {
    return shown({s.x, s.y, s.width, s.height}) + (s.fullscreen ? " full screen" : "") + " frame " +
           std::to_string(s.frame.left) + "," + std::to_string(s.frame.top) + "," +
           std::to_string(s.frame.right) + "," + std::to_string(s.frame.bottom);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shownStart(startingPlace(c.remembered, c.usable, c.frameNow, c.asked)),
              shownStart(c.expected));
  }
}

// Reading is strict about form, names given twice and ranges, but not about order, and a
// well-formed line with an unknown name is passed over.
TEST(WindowPlace, SettingsTextIsReadBackAndAnythingElseIsNone) {
  const WindowPlace place{{-30, 40, 1000, 700}, true, Decorations{1, 20, 1, 5}};
  const std::string good = windowSettingsText(place);
  EXPECT_EQ(good,
            "[visamestari window]\nx=-30\ny=40\nwidth=1000\nheight=700\nfullscreen=1\n"
            "frame-left=1\nframe-top=20\nframe-right=1\nframe-bottom=5\n");
  const std::string header = "[visamestari window]\n";
  // Valid sizes shared by the broken texts, so that a refusal comes from the line a case varies.
  const std::string sizes = "width=1000\nheight=700\n";
  // What earlier versions wrote, and read back as it was written.
  const std::string before = header + "x=-30\ny=40\n" + sizes + "fullscreen=1\n";
  const WindowPlace placeBefore{{-30, 40, 1000, 700}, true, std::nullopt};
  // An unknown frame leaves its four lines out instead of writing zeros, because zeros read back
  // as a window known to have no frame.
  EXPECT_EQ(windowSettingsText(placeBefore), before);
  struct Case {
    const char* what;
    std::string text;
    std::optional<WindowPlace> expected;
  };
  // The frame's four lines come together or not at all. The last line end is required: the good
  // text without its final character is refused. Width is refused at 159 and taken at 160, height
  // refused at 119 and taken at 120. The tail of the huge text has a = and a line end like the
  // accepted maximised=1, so its length is what is tested.
  const Case cases[] = {
      {"as written", good, place},
      {"an earlier version's, without the frame", before, placeBefore},
      {"no frame at all", before + "frame-left=0\nframe-top=0\nframe-right=0\nframe-bottom=0\n",
       WindowPlace{{-30, 40, 1000, 700}, true, Decorations{}}},
      {"a part of the frame", before + "frame-left=1\nframe-top=20\n", std::nullopt},
      {"a frame of less than nothing",
       before + "frame-left=-1\nframe-top=20\nframe-right=1\nframe-bottom=5\n", std::nullopt},
      {"a frame thicker than any",
       before + "frame-left=1\nframe-top=1001\nframe-right=1\nframe-bottom=5\n", std::nullopt},
      {"in another order, with a name of a later version",
       header + "frame-bottom=5\nfullscreen=1\nheight=700\nmaximised=1\nframe-top=20\n" +
           "width=1000\ny=40\nframe-right=1\nx=-30\nframe-left=1\n",
       place},
      {"empty", "", std::nullopt},
      {"the header alone", header, std::nullopt},
      {"no header", "x=-30\ny=40\n" + sizes + "fullscreen=1\n", std::nullopt},
      {"a foreign file", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", std::nullopt},
      {"another program's settings", "[Desktop Entry]\nName=x\n", std::nullopt},
      {"cut short", good.substr(0, good.size() - 1), std::nullopt},
      {"cut in the middle", good.substr(0, 40), std::nullopt},
      {"a value missing", header + "x=1\n" + sizes + "fullscreen=0\n", std::nullopt},
      {"a name twice", header + "x=1\nx=2\ny=3\n" + sizes + "fullscreen=0\n", std::nullopt},
      {"not a number", header + "x=1\ny=a\n" + sizes + "fullscreen=0\n", std::nullopt},
      {"a number and more", header + "x=1\ny=3px\n" + sizes + "fullscreen=0\n", std::nullopt},
      {"an empty value", header + "x=\ny=3\n" + sizes + "fullscreen=0\n", std::nullopt},
      {"a blank in it", header + "x= 1\ny=3\n" + sizes + "fullscreen=0\n", std::nullopt},
      {"full screen neither 0 nor 1", header + "x=1\ny=3\n" + sizes + "fullscreen=2\n",
       std::nullopt},
      {"a line without =", header + "x=1\ny=3\n" + sizes + "fullscreen=0\nrubbish\n", std::nullopt},
      {"windows DOS line ends", "[visamestari window]\r\nx=1\r\n", std::nullopt},
      {"too narrow", header + "x=1\ny=3\nwidth=159\nheight=700\nfullscreen=0\n", std::nullopt},
      {"the narrowest", header + "x=1\ny=3\nwidth=160\nheight=120\nfullscreen=0\n",
       WindowPlace{{1, 3, 160, 120}, false, std::nullopt}},
      {"too low", header + "x=1\ny=3\nwidth=1000\nheight=119\nfullscreen=0\n", std::nullopt},
      {"larger than any screen", header + "x=1\ny=3\nwidth=16385\nheight=700\nfullscreen=0\n",
       std::nullopt},
      {"a number beyond int", header + "x=99999999999\ny=3\n" + sizes + "fullscreen=0\n",
       std::nullopt},
      {"a place beyond any desktop", header + "x=100001\ny=3\n" + sizes + "fullscreen=0\n",
       std::nullopt},
      {"huge", good + std::string(kMaxWindowSettingsBytes, '#') + "=\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<WindowPlace> got = parseWindowSettings(c.text);
    // ASSERT leaves the test at the first mismatch, so the comparison below cannot dereference an
    // empty expectation.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.expected);
    }
  }
}

}  // namespace
}  // namespace vm
