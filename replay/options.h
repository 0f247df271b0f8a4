#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/language.h"

namespace vm::replay {

struct Options {
  double startSeconds = 12 * 3600.0;
  std::optional<uint64_t> seed;
  std::string shotsDir = ".";
  std::optional<std::string> printerFile;  // none: the printer fails
  double maxSeconds = 600;
  std::string room;                        // --room URL; empty: the current directory
  Language language = Language::kFinnish;  // --language fi|en
  std::string script;
};

struct OptionsResult {
  std::optional<Options> options;
  std::string error;  // one line, when options is empty
};

OptionsResult parseOptions(const std::vector<std::string>& args);

// "HH:MM:SS" or "HH:MM:SS.hh" as seconds since midnight.
std::optional<double> parseTimeOfDay(const std::string& s);

}  // namespace vm::replay
