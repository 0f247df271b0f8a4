#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"

namespace vm {

// The real window. nullptr, with the reason in `error`, when no display can
// be opened.
std::unique_ptr<Backend> makeSdlBackend(std::string& error);

}  // namespace vm
