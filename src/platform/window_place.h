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
};

// The frame allowed for before the window is first shown, when the window
// system has not told its own yet: a title bar (most desktops of today draw
// no borders beside and below the window, or draw them outside the screen's
// share of it).
inline constexpr Decorations kTypicalDecorations{0, 40, 0, 0};

// The window as it was: its picture area when not full screen (the size and
// place it goes back to from full screen), and whether it was full screen.
struct WindowPlace {
  ScreenRect window;
  bool fullscreen = false;
  bool operator==(const WindowPlace&) const = default;
};

// The size of the first start: the largest whole multiple of 640 x 480 whose
// window, frame included, fits into `usable` (the screen without its panels),
// at least 640 x 480 itself; centred in `usable`.
ScreenRect firstStartWindow(const ScreenRect& usable, const Decorations& frame);

// How the window starts: the remembered place if there is one and its top
// edge lies on a screen, where the title bar can be taken; the remembered
// size unless it does not fit that screen any more (then, like a place on no
// screen, the first start's). Full screen as `fullscreenAsked` says (the
// command line) or else as remembered. `usable` lists the screens' usable
// areas, the first one the main screen; with none a screen of the picture's
// size is assumed.
WindowPlace startingPlace(const std::optional<WindowPlace>& remembered,
                          const std::vector<ScreenRect>& usable, const Decorations& frame,
                          std::optional<bool> fullscreenAsked);

// The settings text is never longer than this; a longer file is no settings
// file of this program.
inline constexpr size_t kMaxWindowSettingsBytes = 1024;

// The text that keeps `place`.
std::string windowSettingsText(const WindowPlace& place);

// The place kept in `text`; nothing when the text is not one that
// windowSettingsText could have written (empty, damaged, foreign, too long)
// or holds sizes no window has. Unknown names are passed over, so that a
// later version may add some.
std::optional<WindowPlace> parseWindowSettings(std::string_view text);

}  // namespace vm
