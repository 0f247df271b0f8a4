#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"

namespace vm {

struct WindowOptions {
  // Full screen at the desktop's resolution from the start (Alt+Enter still
  // switches).
  bool fullscreen = false;
};

// The real window. nullptr, with the reason in `error`, when no display can
// be opened.
std::unique_ptr<Backend> makeSdlBackend(std::string& error, const WindowOptions& options = {});

}  // namespace vm
