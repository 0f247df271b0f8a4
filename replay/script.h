#pragma once
// The key script of the replay runner: key presses, pacing and shots.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::replay {

struct ScriptEvent {
  enum class Kind { kKey, kShot };
  enum class Timing { kWhenWaiting, kNow, kAfterWait };
  Kind kind = Kind::kKey;
  std::string key;  // the key text, for kKey
  Timing timing = Timing::kWhenWaiting;
  double waitSeconds = 0;  // for kAfterWait
  std::string shotName;    // for kShot
  int line = 0;
};

struct ScriptError {
  int line = 0;
  std::string token;
};

struct ParsedScript {
  std::vector<ScriptEvent> events;
  std::optional<ScriptError> error;
};

ParsedScript parseScript(std::string_view utf8);

}  // namespace vm::replay
