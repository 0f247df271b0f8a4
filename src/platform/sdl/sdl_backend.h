#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/window_place.h"

namespace vm {

struct WindowOptions {
  // Full screen at the desktop's resolution from the start, or a window
  // (F11 and Alt+Enter still switch); when not given, as remembered.
  std::optional<bool> fullscreen;
  // The window's place when the game last ended, if it is known.
  std::optional<WindowPlace> remembered;
  // Told the window's place once, when the window closes after it was shown.
  std::function<void(const WindowPlace&)> keep;
};

// The real window. nullptr, with the reason in `error`, when no display can
// be opened.
std::unique_ptr<Backend> makeSdlBackend(std::string& error, const WindowOptions& options = {});

}  // namespace vm
