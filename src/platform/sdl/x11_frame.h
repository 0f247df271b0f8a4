#pragma once
// The frame that the X window manager will draw around the game's window,
// asked before the window is shown, so that the first start can be centred
// with it and a remembered picture area comes back where it was.
#include <optional>

#include "platform/window_place.h"

namespace vm {

// The frame around a window of `width` x `height`: none when no window
// manager runs on the display of DISPLAY; nothing when there is no such
// display, or its manager does not tell (it knows no such question, or does
// not answer within a bound).
std::optional<Decorations> askFrameBeforeShowing(int width, int height);

}  // namespace vm
