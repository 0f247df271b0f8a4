#pragma once
// What the two executables behind the `visamestari` command share: the
// answer tools' front (tools_main.cpp), which needs no window, printer or
// room, and the game (game_main.cpp), which has them all.
#include <string>

#include "answers/answer_tools.h"
#include "shell/command_line.h"
#include "shell/session.h"

namespace vm {

// One line on stderr, whatever the argument or the file name in it holds;
// returns `status`.
int failLine(int status, const std::string& line);

// The folder of `name` beside the running executable when it is there (a
// build folder), else the way `fromProgram` from the executable's own
// folder (where it is installed).
std::string besideProgram(const std::string& name, const std::string& fromProgram);

// Up to the answer tools: the message catalogues, the standard streams, the
// command line. Returns an exit status when that is the end (an error,
// --help, --version), else fills `options`.
std::optional<int> startCommand(int argc, char** argv, const std::string& localeFolder,
                                CommandLine& options);

// This machine's files and settings as the start uses them; rooms are the
// caller's (joinRoom).
StartMachine desktopMachine();

// Runs the answer tool of the session's command line; `workbook` makes
// --export xlsx's (unset in the command's front, which hands that to the
// game).
int runTool(AnswerTool tool, const CommandLine& options, Session& session,
            const decltype(ToolConsole::workbook)& workbook = {});

}  // namespace vm
