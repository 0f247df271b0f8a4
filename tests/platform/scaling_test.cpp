#include "platform/scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "platform/framebuffer.h"

namespace vm {

void PrintTo(const ScreenRect& r, std::ostream* os) {
  *os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

namespace {

TEST(Scaling, PlanForEachOutput) {
  struct Case {
    int width, height;
    Scaling expected;
  };
  const Case cases[] = {
      // Whole multiples, centred, drawn as they are.
      {640, 480, {{0, 0, 640, 480}, 1, false}},
      {1280, 1024, {{0, 32, 1280, 960}, 1, false}},
      {2560, 1440, {{320, 0, 1920, 1440}, 1, false}},
      {1920, 1440, {{0, 0, 1920, 1440}, 1, false}},
      // The desktops of today: the height filled, the width 4/3 of it.
      {1366, 768, {{171, 0, 1024, 768}, 3, true}},
      {1600, 900, {{200, 0, 1200, 900}, 3, true}},
      {1920, 1080, {{240, 0, 1440, 1080}, 3, true}},
      {3840, 2160, {{480, 0, 2880, 2160}, 5, true}},
      {1280, 800, {{106, 0, 1067, 800}, 3, true}},
      // Taller than 4:3: the width is filled.
      {1024, 1280, {{0, 256, 1024, 768}, 3, true}},
      // Just above a whole multiple the first step is at its largest.
      {650, 490, {{0, 1, 649, 487}, kMaxPrescale, true}},
      // Smaller than the picture: shrunk to the nearest pixel.
      {500, 400, {{0, 12, 500, 375}, 1, false}},
      {160, 120, {{0, 0, 160, 120}, 1, false}},
      {0, 0, {{0, 0, 0, 0}, 1, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Scaling s = planScaling(c.width, c.height);
    EXPECT_EQ(s.picture, c.expected.picture);
    EXPECT_EQ(s.prescale, c.expected.prescale);
    EXPECT_EQ(s.linear, c.expected.linear);
  }
}

// Follows one row of picture pixels through both steps as a graphics card
// does them (nearest enlargement, then a linear filter that reads texel
// centres) and gives, for each screen pixel, the picture pixels it mixes.
struct Mix {
  int first, last;  // picture pixels read; the same when the screen pixel is pure
};

Mix sample(int screenPixel, int size, int picturePixels, int k) {
  const double enlarged = double(picturePixels) * k;
  // The screen pixel's centre, in texels of the enlarged picture.
  const double u = (screenPixel + 0.5) * enlarged / size - 0.5;
  const double lo = std::floor(u);
  const int a = static_cast<int>(std::max(0.0, lo));
  const int b = static_cast<int>(std::min(enlarged - 1, lo + (u > lo ? 1 : 0)));
  return {a / k, b / k};
}

// The promise of the plan, for every output from 641 x 481 up to 4K: each
// picture pixel's middle screen pixel shows only that pixel, and a screen
// pixel mixes at most two neighbours (a soft edge of one screen pixel).
TEST(Scaling, TheMiddleOfEveryPicturePixelIsPure) {
  long checked = 0;
  for (int height = 481; height <= 2160; height += 7) {
    const int width = height * 2;  // the height decides
    const Scaling s = planScaling(width, height);
    // Only where the first step could be as large as needed.
    if (height % kScreenHeight == 0 || s.prescale == kMaxPrescale) continue;
    ASSERT_TRUE(s.linear) << height;
    for (const auto& [size, pixels] :
         {std::pair{s.picture.height, kScreenHeight}, std::pair{s.picture.width, kScreenWidth}}) {
      for (int p = 0; p < pixels; ++p) {
        const int middle = static_cast<int>((p + 0.5) * size / pixels);
        const Mix m = sample(middle, size, pixels, s.prescale);
        ASSERT_EQ(m.first, p) << "output height " << height << ", picture pixel " << p;
        ASSERT_EQ(m.last, p) << "output height " << height << ", picture pixel " << p;
        ++checked;
      }
      for (int q = 0; q < size; ++q) {
        const Mix m = sample(q, size, pixels, s.prescale);
        ASSERT_LE(m.last - m.first, 1) << "output height " << height << ", screen pixel " << q;
      }
    }
  }
  EXPECT_GT(checked, 100000);
}

// The processor's drawing: every picture pixel pure in the middle of its
// area, blocks whole at whole multiples, at most two neighbours mixed in a
// row, and a part drawn again alone the same as the whole drawn again.
TEST(SharpPicture, PureMiddlesAndPartsThatMatchTheWhole) {
  Framebuffer fb;
  uint32_t seed = 7;
  for (auto& p : fb.pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = static_cast<uint8_t>(seed >> 28);
  }
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{1600, 900}, std::pair{1920, 1080},
                             std::pair{2560, 1440}, std::pair{3840, 2160}, std::pair{1000, 700}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Scaling plan = planScaling(w, h);
    const SharpPicture sharp(plan);
    const int pw = plan.picture.width, ph = plan.picture.height;
    std::vector<uint32_t> whole(static_cast<size_t>(pw) * ph);
    sharp.draw(fb, {0, 0, pw, ph}, whole.data(), pw);
    long impure = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const long u = (2L * x + 1) * pw / (2 * kScreenWidth);
        const long v = (2L * y + 1) * ph / (2 * kScreenHeight);
        impure += whole[v * pw + u] != (0xFF000000u | kPalette[fb.at(x, y)]);
      }
    EXPECT_EQ(impure, 0);
    if (!plan.linear) {
      const int k = pw / kScreenWidth;
      long off = 0;
      for (int v = 0; v < ph; ++v)
        for (int u = 0; u < pw; ++u)
          off += whole[static_cast<size_t>(v) * pw + u] !=
                 (0xFF000000u | kPalette[fb.at(u / k, v / k)]);
      EXPECT_EQ(off, 0);
    }

    // A change of a few pixels, drawn alone over the old whole.
    Framebuffer changed = fb;
    const ScreenRect c{301, 117, 9, 5};
    for (int y = c.y; y < c.y + c.height; ++y)
      for (int x = c.x; x < c.x + c.width; ++x) changed.pixels[y * kScreenWidth + x] ^= 5;
    const ScreenRect part = sharp.affected(c);
    ASSERT_GT(part.width, 0);
    std::vector<uint32_t> patched = whole;
    sharp.draw(changed, part, &patched[static_cast<size_t>(part.y) * pw + part.x], pw);
    std::vector<uint32_t> redrawn(whole.size());
    sharp.draw(changed, {0, 0, pw, ph}, redrawn.data(), pw);
    EXPECT_TRUE(patched == redrawn);
    EXPECT_FALSE(patched == whole);
  }
}

}  // namespace
}  // namespace vm
