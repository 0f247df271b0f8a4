#pragma once
// How the 640 x 480 picture fills a window or a screen of any size: as large
// as fits with 4:3 kept, centred, with sharp pixels. A whole multiple is drawn
// as it is. Any other size is drawn in two steps ("sharp bilinear"): first
// enlarged by a whole multiple without filtering, then shrunk to the size
// with linear filtering, so that only the screen pixel where two picture
// pixels meet mixes them, every row and column keeps its share of the
// screen, and the middle of every picture pixel shows its exact colour.
// Pure arithmetic, so that it can be checked without a window.

#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"

namespace vm {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct Scaling {
  // Where the picture goes in the output, in output pixels.
  ScreenRect picture;
  // The whole multiple of the first step; 1 when there is no first step.
  int prescale = 1;
  // Whether the last step filters linearly (else it takes the nearest pixel).
  bool linear = false;
  bool operator==(const Scaling&) const = default;
};

// The largest first step used: beyond it the enlarged picture would be too
// large a texture for some graphics drivers.
constexpr int kMaxPrescale = 8;

// For an output of `width` x `height` pixels.
Scaling planScaling(int width, int height);

// The same two steps done on the processor, for a renderer that draws there
// anyway (SDL's own): each output pixel is worked out alone, so a part of the
// picture can be drawn again by itself, exactly as the whole would be.
class SharpPicture {
 public:
  // For the picture's area of `plan`.
  explicit SharpPicture(const Scaling& plan);
  const Scaling& plan() const { return plan_; }
  // The pixels of the picture's area (from its top left) that show any of
  // the picture pixels in `changed`.
  ScreenRect affected(const ScreenRect& changed) const;
  // Draws `part` of the picture's area into `out`, which holds that part,
  // rows `pitch` pixels apart, as 0xAARRGGBB.
  void draw(const Framebuffer& picture, const ScreenRect& part, uint32_t* out, int pitch) const;

 private:
  // An output column or row mixes picture pixels `first` and `second`, the
  // second with `weight` / 256.
  struct Tap {
    int first, second, weight;
  };
  static std::vector<Tap> taps(int pictureSize, int outputSize, const Scaling& plan);
  static void range(const std::vector<Tap>& taps, int from, int to, int& begin, int& end);

  Scaling plan_;
  std::vector<Tap> across_, down_;
};

}  // namespace vm
