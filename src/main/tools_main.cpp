#include <optional>
#include <string>

#include "answers/answer_tools.h"
#include "main/desktop_start.h"
#include "platform/posix/run_instead.h"
#include "shell/command_line.h"
#include "shell/session.h"

// The `visamestari` command. The answer tools of this machine's folders
// (--list, --export csv|json, --remove, --import) need no window, printer,
// room or workbook, and are done here, by a program that loads none of
// their libraries; any other command line is the game's (game_main.cpp),
// which takes its place with the same arguments.
int main(int argc, char** argv) {
  vm::CommandLine options;
  if (const std::optional<int> end = vm::startCommand(
          argc, argv, vm::besideProgram("locale", VISAMESTARI_LOCALE_FROM_PROGRAM), options))
    return *end;
  const std::optional<vm::AnswerTool> tool = vm::answerToolOf(options.action);
  // The workbook's library is the game's as well.
  if (!tool || !options.roomUrl.empty() ||
      (*tool == vm::AnswerTool::kExport && options.exportFormat == vm::ExportFormat::kXlsx)) {
    const std::string game = vm::besideProgram("visamestari-game", VISAMESTARI_GAME_FROM_PROGRAM);
    return vm::failLine(1, game + ": " + vm::runInstead(game, argv));
  }
  vm::StartMachine machine = vm::desktopMachine();
  vm::Started started = vm::startSession(vm::StartRequest::ofCommandLine(options), machine);
  if (!started.session) return vm::failLine(started.status, started.error);
  return vm::runTool(*tool, options, *started.session);
}
