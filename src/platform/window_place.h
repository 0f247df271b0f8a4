#pragma once
// Where the window opens. The first time as large as a whole multiple of the
// picture allows on the screen; after that with the size, the place and the
// full screen it had when the game last ended, which are kept as a short text
// in the user's settings folder. Pure: the window system's answers come in as
// plain numbers, and reading and writing the text is the caller's.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scaling.h"

namespace vm {

// The window system's frame around the window's picture area: title bar and
// borders.
struct Decorations {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Decorations&) const = default;
};

// The frame allowed for when the window system cannot tell its own before
// the window is first shown: a title bar (most desktops of today draw no
// borders beside and below the window, or draw them outside the screen's
// share of it).
inline constexpr Decorations kTypicalDecorations{0, 40, 0, 0};

// The window as it was: its picture area when not full screen (the size and
// place it goes back to from full screen), whether it was full screen, and
// the frame the window system drew around it then (not known from files of
// earlier versions).
struct WindowPlace {
  ScreenRect window;
  bool fullscreen = false;
  std::optional<Decorations> frame;
  bool operator==(const WindowPlace&) const = default;
};

// How the window is opened. A window system puts a new window's frame, not
// its picture area, at the place asked for: x and y are the frame's top left
// corner, the picture area lies `frame` further in, and width x height is
// the picture area's size.
struct WindowStart {
  int x = 0, y = 0, width = 0, height = 0;
  bool fullscreen = false;
  Decorations frame;
  bool operator==(const WindowStart&) const = default;
};

// The size of the first start: the largest whole multiple of 640 x 480 whose
// window, frame included, fits into `usable` (the screen without its panels),
// at least 640 x 480 itself; centred in `usable`, frame included.
ScreenRect firstStartWindow(const ScreenRect& usable, const Decorations& frame);

// How the window starts: the picture area where it was, if it is
// remembered and the frame's top edge lies on a screen, where the title bar
// can be taken; the remembered size unless it does not fit that screen any
// more (then, like a place on no screen, the first start's). The frame is
// `frameNow` when the window system told it before the window is shown,
// else the one remembered with the place, else a typical one. Full screen as
// `fullscreenAsked` says (the command line) or else as remembered. `usable`
// lists the screens' usable areas, the first one the main screen; with none
// a screen of the picture's size is assumed.
WindowStart startingPlace(const std::optional<WindowPlace>& remembered,
                          const std::vector<ScreenRect>& usable,
                          const std::optional<Decorations>& frameNow,
                          std::optional<bool> fullscreenAsked);

// The settings text is never longer than this; a longer file is no settings
// file of this program.
inline constexpr size_t kMaxWindowSettingsBytes = 1024;

// The text that keeps `place`: x and y are the picture area's top left
// corner, as earlier versions kept them, and the frame follows when known.
std::string windowSettingsText(const WindowPlace& place);

// The place kept in `text`; nothing when the text is not one that
// windowSettingsText could have written (empty, damaged, foreign, too long)
// or holds sizes no window has. Unknown names are passed over, so that a
// later version may add some.
std::optional<WindowPlace> parseWindowSettings(std::string_view text);

}  // namespace vm
