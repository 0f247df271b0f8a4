#pragma once
#include <memory>

#include "platform/backend.h"

namespace vm {

// The page's canvas and keyboard, in the browser build: presents the
// framebuffer, takes the keys, and gives the browser its turn in every wait.
std::unique_ptr<Backend> makeWebBackend();

}  // namespace vm
