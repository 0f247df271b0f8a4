#include "platform/scaling.h"

#include <algorithm>
#include <cmath>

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

SharpPicture::SharpPicture(const Scaling& plan)
    : plan_(plan),
      across_(taps(kScreenWidth, plan.picture.width, plan)),
      down_(taps(kScreenHeight, plan.picture.height, plan)) {}

std::vector<SharpPicture::Tap> SharpPicture::taps(int pictureSize, int outputSize,
                                                  const Scaling& plan) {
  std::vector<Tap> t(static_cast<size_t>(std::max(0, outputSize)));
  const long k = plan.prescale;
  const long enlarged = pictureSize * k;
  for (int u = 0; u < outputSize; ++u) {
    if (!plan.linear) {
      // The nearest picture pixel to the output pixel's centre.
      const int p = static_cast<int>((2L * u + 1) * pictureSize / (2L * outputSize));
      t[u] = {p, p, 0};
      continue;
    }
    // The output pixel's centre in enlarged pixels, less half a pixel: the
    // filter mixes the two enlarged pixels whose centres are either side.
    // In 1/256ths, so that the weights are exact.
    const long q = ((2L * u + 1) * enlarged * 128) / outputSize - 128;
    const long lo = q < 0 ? 0 : q / 256;
    const long hi = std::min(enlarged - 1, lo + 1);
    const int weight = q < 0 ? 0 : static_cast<int>(q % 256);
    const int a = static_cast<int>(lo / k), b = static_cast<int>(hi / k);
    t[u] = {a, b, a == b ? 0 : weight};
  }
  return t;
}

void SharpPicture::range(const std::vector<Tap>& taps, int from, int to, int& begin, int& end) {
  begin = 0;
  end = 0;
  const int n = static_cast<int>(taps.size());
  while (begin < n && taps[begin].second < from) ++begin;
  end = begin;
  while (end < n && taps[end].first < to) ++end;
}

ScreenRect SharpPicture::affected(const ScreenRect& changed) const {
  int x0, x1, y0, y1;
  range(across_, changed.x, changed.x + changed.width, x0, x1);
  range(down_, changed.y, changed.y + changed.height, y0, y1);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void SharpPicture::draw(const Framebuffer& picture, const ScreenRect& part, uint32_t* out,
                        int pitch) const {
  const auto mix = [](uint32_t a, uint32_t b, int w) {
    if (w == 0) return a;
    uint32_t r = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
      r |= ((ca * (256 - w) + cb * w + 128) >> 8) << shift;
    }
    return r;
  };
  std::vector<uint32_t> upper(part.width), lower(part.width);
  const auto row = [&](int y, std::vector<uint32_t>& line) {
    const uint8_t* src = &picture.pixels[static_cast<size_t>(y) * kScreenWidth];
    for (int i = 0; i < part.width; ++i) {
      const Tap& t = across_[part.x + i];
      line[i] = mix(0xFF000000u | kPalette[src[t.first] & 15],
                    0xFF000000u | kPalette[src[t.second] & 15], t.weight);
    }
  };
  int upperRow = -1, lowerRow = -1;
  for (int j = 0; j < part.height; ++j) {
    const Tap& t = down_[part.y + j];
    if (upperRow != t.first) {
      if (lowerRow == t.first) {
        std::swap(upper, lower);
        std::swap(upperRow, lowerRow);
      } else {
        row(t.first, upper);
        upperRow = t.first;
      }
    }
    uint32_t* dst = out + static_cast<size_t>(j) * pitch;
    if (t.weight == 0) {
      std::copy(upper.begin(), upper.end(), dst);
      continue;
    }
    if (lowerRow != t.second) {
      row(t.second, lower);
      lowerRow = t.second;
    }
    for (int i = 0; i < part.width; ++i) dst[i] = mix(upper[i], lower[i], t.weight);
  }
}

}  // namespace vm
