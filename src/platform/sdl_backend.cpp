/*
 * Opens no window: the caller gets nullptr and a fixed reason.
 */
#include "platform/sdl_backend.h"

namespace vm {

std::unique_ptr<Backend> makeSdlBackend(std::string& error) {
  error = "the window is not built yet";
  return nullptr;
}

}  // namespace vm
