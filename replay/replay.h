#pragma once
#include <string>

#include "replay/options.h"

namespace vm::replay {

// Runs the whole program from a script; returns the runner's exit status.
int runReplay(const Options& options, const std::string& scriptText);

}  // namespace vm::replay
