#pragma once
// The answer tools of the command line: --export, --list and --remove. They
// work on the answer file through the game's own reader and save, and never
// open a window.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "shell/command_line.h"

namespace vm {

// What the tools talk through.
struct ToolConsole {
  // Standard output; false when a write failed.
  std::function<bool(std::string_view)> out;
  // One line on standard error (the program's name goes in front).
  std::function<void(const std::string&)> error;
  // Whether a person can be asked: standard input is a terminal.
  bool inputIsTerminal = false;
  // Shows the question and reads one line of answer; nullopt at the end of
  // the input.
  std::function<std::optional<std::string>(const std::string&)> ask;
};

// The process's own standard output, error and input.
ToolConsole processConsole();

// Runs the tool that `options` asks for on the answer file of `files`.
// `where` names that file in messages ("vastot.dat", "DIR/vastot.dat").
// Exit status 0 when done (a warning about a damaged file may have been
// printed), 1 when not, with one line on the error stream.
int runAnswerTool(const CommandLine& options, FileSystem& files, const std::string& where,
                  ToolConsole& console);

// Whether an answer to the question before a removal is a yes: "k",
// "kyllä", "y" or "yes", in any case, blanks around it allowed.
bool isYes(std::string_view answer);

}  // namespace vm
