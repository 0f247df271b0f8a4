#pragma once
// The game's command line: GNU-style long options, read into plain values.
// Reading is pure (no file is looked at, nothing is printed); main decides
// what the values mean for the display and the answer file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answer_tools.h"

namespace vm {

// What the program does once the line is read.
// The last four are the answer tools: they work on the answer file and
// never open a window. kShowLink prints the room's link and a code to scan,
// and reaches no server.
enum class StartAction { kPlay, kHelp, kVersion, kShowLink, kExport, kList, kRemove, kImport };

enum class WindowMode { kWindow, kFullscreen };

// Where "vastot.dat" and "vastot.tmp" live.
enum class DataPlace {
  kCurrentDirectory,  // as always from a terminal
  kGiven,             // --data-dir DIR
  kUserData,          // --user-data: the user's own data folder, as from the menu
};

// The answer tools' own values (the export's format and file, --bom,
// --remove N, --yes) come with the rest of the line.
struct CommandLine : AnswerToolRequest {
  StartAction action = StartAction::kPlay;
  WindowMode windowMode = WindowMode::kWindow;
  // Whether --window or --fullscreen was given; else the window opens as it
  // was when the game last ended.
  bool windowModeGiven = false;
  DataPlace dataPlace = DataPlace::kCurrentDirectory;
  std::string dataDir;  // with kGiven
  // --room URL: the answers are the shared room's at URL (a WebDAV folder,
  // or the page's link to a room) instead of a folder of this machine; empty
  // without it.
  std::string roomUrl;
  // A certificate file that the room's server is trusted by (its own).
  std::string roomCa;
  // The room's password goes over plain http to another machine too.
  bool plainHttpPassword = false;
  // A port of the room's machine, not its scheme's own, for which the
  // ~/.netrc entry of the machine is taken too (0: none).
  unsigned netrcPort = 0;
};

struct ParsedCommandLine {
  CommandLine options;
  // Empty when the line was understood; else one line (without the program's
  // name) that says what is wrong.
  std::string error;
};

// The answer tool that `action` runs, if it is one of them.
std::optional<AnswerTool> answerToolOf(StartAction action);

// Exit status for a command line that cannot be understood.
constexpr int kUsageErrorStatus = 2;

// `args` are the arguments after the program's name. --help and --version
// answer at once: what follows them is not read.
ParsedCommandLine parseCommandLine(const std::vector<std::string_view>& args);

// The line an answer tool says first when it works on the current
// directory, which holds no answer file (`answersHere` false), while the
// user data folder's answer file `userDataAnswers` exists (the game started
// from the menu keeps its answers there): where they are, and --user-data.
// Empty otherwise.
std::string answersElsewhereHint(DataPlace place, bool answersHere, bool userDataHasAnswers,
                                 const std::string& userDataAnswers);

// The text of --help (UTF-8) in the messages' language, made from the option
// table.
std::string helpText();
// The text of --version: the version, the copyright and the licences.
std::string versionText();

}  // namespace vm
