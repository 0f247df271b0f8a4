/*
 * Works out the rectangle and full screen state a window opens with, and turns a window's place
 * into text and back. A place read by parseWindowSettings can go to startingPlace, which keeps it,
 * replaces it with a first-start window on the same screen, or falls back to the first screen
 * listed. Rectangles here are picture areas: the frame is added when sizes are compared with a
 * screen, and taken off once at the end, because WindowStart wants the frame's corner. Writer and
 * parser must agree on the header and the field names.
 */
#include "platform/window_place.h"

#include <algorithm>
#include <charconv>

#include "platform/framebuffer.h"

namespace vm {

namespace {

constexpr std::string_view kHeader = "[visamestari window]";

// The window never gets smaller than a quarter of the picture; no screen is
// larger than this.
constexpr int kMinWidth = kScreenWidth / 4, kMinHeight = kScreenHeight / 4;
constexpr int kMaxSize = 16384;
// Places far beyond any desktop are damage, not a window.
constexpr int kMaxPlace = 100000;
// No title bar or border is this thick.
constexpr int kMaxFrame = 1000;

bool fits(const ScreenRect& window, const ScreenRect& area, const Decorations& frame) {
  // Only sizes are compared, so a remembered window that hangs partly over the screen's edge still
  // counts as fitting.
  return window.width + frame.left + frame.right <= area.width &&
         window.height + frame.top + frame.bottom <= area.height;
}

ScreenRect centred(int width, int height, const ScreenRect& area, const Decorations& frame) {
  const int outerW = width + frame.left + frame.right;
  const int outerH = height + frame.top + frame.bottom;
  // The outer rectangle is centred, then the frame's left and top are added to reach the picture
  // area. When the window is larger than the area, the halved difference is negative and it sticks
  // out on both sides.
  return {area.x + (area.width - outerW) / 2 + frame.left,
          area.y + (area.height - outerH) / 2 + frame.top, width, height};
}

bool contains(const ScreenRect& area, int x, int y) {
  // The right and bottom edges are outside, so a point on the border of two adjoining screens
  // belongs to one of them only.
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// A whole number in [low, high], the whole text and nothing else.
std::optional<int> number(std::string_view text, int low, int high) {
  int n = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, n);
  // from_chars stops at the first character it cannot use, so "12a" is caught by p != end, and a
  // number too large for int by ec.
  if (text.empty() || ec != std::errc() || p != end || n < low || n > high) return std::nullopt;
  return n;
}

}  // namespace

ScreenRect firstStartWindow(const ScreenRect& usable, const Decorations& frame) {
  const int across = (usable.width - frame.left - frame.right) / kScreenWidth;
  const int down = (usable.height - frame.top - frame.bottom) / kScreenHeight;
  // With a usable area of 1920 x 1040 and a 40 high title bar, across is 3 and down is 1000 / 480
  // = 2, so the picture is doubled to 1280 x 960. The lower bound of 1 keeps a small screen from
  // giving an empty window.
  const int k = std::max(1, std::min(across, down));
  return centred(kScreenWidth * k, kScreenHeight * k, usable, frame);
}

WindowStart startingPlace(const std::optional<WindowPlace>& remembered,
                          const std::vector<ScreenRect>& usable,
                          const std::optional<Decorations>& frameNow,
                          std::optional<bool> fullscreenAsked) {
  const std::vector<ScreenRect> screens =
      usable.empty() ? std::vector<ScreenRect>{{0, 0, kScreenWidth, kScreenHeight}} : usable;
  const Decorations frame = frameNow                          ? *frameNow
                            : remembered && remembered->frame ? *remembered->frame
                                                              : kTypicalDecorations;
  ScreenRect window = firstStartWindow(screens.front(), frame);
  if (remembered) {
    const ScreenRect& w = remembered->window;
    // The middle of the frame's top edge.
    const int topX = w.x - frame.left + (frame.left + w.width + frame.right) / 2;
    const int topY = w.y - frame.top;
    for (const ScreenRect& area : screens) {
      if (!contains(area, topX, topY)) continue;
      // The fallback uses this screen, not the first one, so the window stays on the screen where
      // it was last used.
      window = fits(w, area, frame) ? w : firstStartWindow(area, frame);
      break;
    }
  }
  const bool fullscreen = fullscreenAsked.value_or(remembered && remembered->fullscreen);
  return {window.x - frame.left, window.y - frame.top, window.width,
          window.height,         fullscreen,           frame};
}

std::string windowSettingsText(const WindowPlace& place) {
  const ScreenRect& w = place.window;
  std::string t(kHeader);
  t += "\nx=" + std::to_string(w.x);
  t += "\ny=" + std::to_string(w.y);
  t += "\nwidth=" + std::to_string(w.width);
  t += "\nheight=" + std::to_string(w.height);
  t += "\nfullscreen=";
  t += place.fullscreen ? "1" : "0";
  t += "\n";
  if (place.frame) {
    t += "frame-left=" + std::to_string(place.frame->left);
    t += "\nframe-top=" + std::to_string(place.frame->top);
    t += "\nframe-right=" + std::to_string(place.frame->right);
    t += "\nframe-bottom=" + std::to_string(place.frame->bottom);
    t += "\n";
  }
  return t;
}

std::optional<WindowPlace> parseWindowSettings(std::string_view text) {
  if (text.size() > kMaxWindowSettingsBytes) return std::nullopt;
  std::optional<int> x, y, width, height, fullscreen;
  std::optional<int> left, top, right, bottom;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Every line ends, the last one too: a text cut short is damaged.
    if (end == text.npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kHeader) return std::nullopt;
      first = false;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == line.npos) return std::nullopt;
    const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
    struct Field {
      std::string_view name;
      // A reference, so that storing through the table fills the local variables checked after the
      // loop.
      std::optional<int>& value;
      int low, high;
    };
    const Field fields[] = {
        {"x", x, -kMaxPlace, kMaxPlace},       {"y", y, -kMaxPlace, kMaxPlace},
        {"width", width, kMinWidth, kMaxSize}, {"height", height, kMinHeight, kMaxSize},
        {"fullscreen", fullscreen, 0, 1},      {"frame-left", left, 0, kMaxFrame},
        {"frame-top", top, 0, kMaxFrame},      {"frame-right", right, 0, kMaxFrame},
        {"frame-bottom", bottom, 0, kMaxFrame}};
    for (const Field& f : fields) {
      if (f.name != name) continue;
      if (f.value) return std::nullopt;  // twice: not a text of ours
      f.value = number(value, f.low, f.high);
      if (!f.value) return std::nullopt;
    }
  }
  if (!x || !y || !width || !height || !fullscreen) return std::nullopt;
  WindowPlace place{{*x, *y, *width, *height}, *fullscreen == 1, std::nullopt};
  // The frame came later: a file without it is an earlier version's; a file
  // with a part of it is none of ours.
  const int frameParts = !!left + !!top + !!right + !!bottom;
  // Presence is counted, not value: a border of 0 is still a part that was given.
  if (frameParts == 4) place.frame = Decorations{*left, *top, *right, *bottom};
  if (frameParts != 0 && frameParts != 4) return std::nullopt;
  return place;
}

}  // namespace vm
