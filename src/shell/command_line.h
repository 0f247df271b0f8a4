#pragma once
// The game's command line: GNU-style long options, read into plain values.
// Reading is pure (no file is looked at, nothing is printed); main decides
// what the values mean for the display and the answer file.
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// What the program does once the line is read.
enum class StartAction { kPlay, kHelp, kVersion };

enum class WindowMode { kWindow, kFullscreen };

// Where "vastot.dat" and "vastot.tmp" live.
enum class DataPlace {
  kCurrentDirectory,  // as always from a terminal
  kGiven,             // --data-dir DIR
  kUserData,          // --user-data: the user's own data folder, as from the menu
};

struct CommandLine {
  StartAction action = StartAction::kPlay;
  WindowMode windowMode = WindowMode::kWindow;
  DataPlace dataPlace = DataPlace::kCurrentDirectory;
  std::string dataDir;  // with kGiven
};

struct ParsedCommandLine {
  CommandLine options;
  // Empty when the line was understood; else one line (without the program's
  // name) that says what is wrong.
  std::string error;
};

// Exit status for a command line that cannot be understood.
constexpr int kUsageErrorStatus = 2;

// `args` are the arguments after the program's name. --help and --version
// answer at once: what follows them is not read.
ParsedCommandLine parseCommandLine(const std::vector<std::string_view>& args);

// The text of --help (UTF-8, Finnish and English), made from the option table.
std::string helpText();
// The text of --version: the version, the copyright and the licences.
std::string versionText();

}  // namespace vm
