#include "platform/scaling.h"

#include <algorithm>

#include "platform/framebuffer.h"

namespace vm {

Scaling planScaling(int width, int height) {
  Scaling s;
  if (width <= 0 || height <= 0) return s;
  // The height that fits, and the width that is 4/3 of it (rounded); both in
  // whole numbers, so that 4:3 is exact wherever it can be.
  const long h = std::min<long>(height, static_cast<long>(width) * kScreenHeight / kScreenWidth);
  const long w = std::min<long>(width, (h * kScreenWidth + kScreenHeight / 2) / kScreenHeight);
  s.picture = {static_cast<int>((width - w) / 2), static_cast<int>((height - h) / 2),
               static_cast<int>(w), static_cast<int>(h)};
  if (w % kScreenWidth == 0 && h % kScreenHeight == 0 && w / kScreenWidth == h / kScreenHeight)
    return s;                                           // a whole multiple (or the picture itself)
  if (w < kScreenWidth || h < kScreenHeight) return s;  // shrunk: the nearest pixel
  // The factor f = h / 480 lies between whole numbers. The first step k must
  // cover it (k > f), and the middle screen pixel of each picture pixel must
  // see only that pixel's k x k block: its centre lies up to half a screen
  // pixel, k / (2f) enlarged pixels, from the block's centre, and the filter
  // reads half an enlarged pixel around it, so k / (2f) + 1/2 <= k / 2, that
  // is k >= f / (f - 1), across and down. From a factor of 2 up the smallest
  // covering k does.
  const auto tooSmall = [w, h](long k) {
    return k * (h - kScreenHeight) < h || k * (w - kScreenWidth) < w;
  };
  int k = static_cast<int>(h / kScreenHeight) + 1;
  while (k < kMaxPrescale && tooSmall(k)) ++k;
  s.prescale = k;
  s.linear = true;
  return s;
}

}  // namespace vm
