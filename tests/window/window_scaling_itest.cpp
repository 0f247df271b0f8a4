// The game started full screen on a screen of its own size (an Xvfb of the
// test run): the picture fills the screen's height, 4:3, sharp. There is no
// window manager, so the test does what one does with a window that asks
// for full screen: gives it the whole screen.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/framebuffer.h"
#include "support/replay_harness.h"
#include "window/x11_game.h"

// clang-format off
#include <X11/Xatom.h>
// clang-format on

namespace vm::test {
namespace {

using namespace std::chrono_literals;

// The smallest box around every pixel that is not black.
PixelBox litBox(int width, int height, auto&& lit) {
  PixelBox b{width, height, -1, -1};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (lit(x, y)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST(FullScreen, FillsTheScreenSharply) {
  XSetErrorHandler(ignoreXErrors);
  ASSERT_FALSE(displayName().empty()) << "needs DISPLAY (the private Xvfb)";
  TempDir rendered;
  const ReplayResult r = runScript(rendered, "{shot title}", withSeed(1));
  ASSERT_EQ(r.status, 3);
  const Framebuffer fb = r.pixels("title");

  std::unique_ptr<Display, XCloser> watch(XOpenDisplay(nullptr));
  ASSERT_TRUE(watch);
  XSelectInput(watch.get(), DefaultRootWindow(watch.get()), SubstructureNotifyMask);
  XSync(watch.get(), False);

  TempDir dir;
  Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace}, {"--fullscreen"});
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  EXPECT_TRUE(askedForFullScreen(watch.get(), w));
  const int screenW = DisplayWidth(g.x(), DefaultScreen(g.x()));
  const int screenH = DisplayHeight(g.x(), DefaultScreen(g.x()));
  XMoveResizeWindow(g.x(), w, 0, 0, screenW, screenH);
  XSync(g.x(), False);

  // Every picture pixel in its colour in the middle of its area.
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0);
  const Picture shown = grab(g.x(), w);
  ASSERT_EQ(shown.width, screenW);
  ASSERT_EQ(shown.height, screenH);

  // Where the picture is, told by its lit pixels, against where a picture
  // of the screen's height, 4/3 as wide and centred, has them.
  const double pictureH = screenH;
  const double pictureW = screenH * 4.0 / 3.0;
  const double left = (screenW - pictureW) / 2;
  const PixelBox src =
      litBox(kScreenWidth, kScreenHeight, [&](int x, int y) { return fb.at(x, y) != 0; });
  const PixelBox seen = litBox(shown.width, shown.height, [&](int x, int y) {
    return shown.rgb[static_cast<size_t>(y) * shown.width + x] != 0;
  });
  const double sx = pictureW / kScreenWidth, sy = pictureH / kScreenHeight;
  EXPECT_NEAR(seen.left, left + src.left * sx, 1.0);
  EXPECT_NEAR(seen.right + 1, left + (src.right + 1) * sx, 1.0);
  EXPECT_NEAR(seen.top, src.top * sy, 1.0);
  EXPECT_NEAR(seen.bottom + 1, (src.bottom + 1) * sy, 1.0);

  // How many screen pixels mix two picture pixels (0 at a whole multiple).
  long mixed = 0;
  for (uint32_t c : shown.rgb)
    mixed += std::find(kPalette.begin(), kPalette.end(), c) == kPalette.end();
  std::printf("%dx%d: lit %d..%d x %d..%d, %ld mixed pixels\n", screenW, screenH, seen.left,
              seen.right, seen.top, seen.bottom, mixed);

  // The title was drawn piece by piece, as the intro went; drawn whole again
  // (after a resize has cleared the window) it is the same to the pixel.
  XResizeWindow(g.x(), w, screenW * 3 / 4, screenH * 3 / 4);
  XSync(g.x(), False);
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0) << "at three quarters";
  XResizeWindow(g.x(), w, screenW, screenH);
  XSync(g.x(), False);
  ASSERT_EQ(waitForScreen(g, w, r, "title"), 0) << "whole again";
  const Picture whole = grab(g.x(), w);
  ASSERT_EQ(whole.rgb.size(), shown.rgb.size());
  long differ = 0;
  for (size_t i = 0; i < whole.rgb.size(); ++i) differ += whole.rgb[i] != shown.rgb[i];
  EXPECT_EQ(differ, 0) << "drawn whole, saved as " << savePicture(whole, "whole") << "; in pieces, "
                       << savePicture(shown, "pieces");

  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
  EXPECT_EQ(g.errors(), "");
}

}  // namespace
}  // namespace vm::test
