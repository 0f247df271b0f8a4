#include <optional>
#include <string>

#include "answers/answer_tools.h"
#include "answers/xlsx_export.h"
#include "game/program.h"
#include "main/desktop_start.h"
#include "platform/cups/cups_printer.h"
#include "platform/dav/dav_room.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/command_line.h"
#include "shell/run_program.h"
#include "shell/session.h"
#include "store/answer_file.h"

// The game in its window, with its printer and its rooms. The `visamestari`
// command (tools_main.cpp) hands it every command line that needs one of
// them; it takes any command line, the answer tools' as well.
int main(int argc, char** argv) {
  vm::CommandLine options;
  if (const std::optional<int> end = vm::startCommand(
          argc, argv, vm::besideProgram("locale", VISAMESTARI_LOCALE_FROM_PROGRAM), options))
    return *end;
  vm::StartMachine machine = vm::desktopMachine();
  machine.joinRoom = [](const std::string& address, std::string& error) {
    vm::DavRoomOptions room;
    room.address = address;
    room.answerFile = vm::kAnswerFileName;
    room.ask = vm::askRoomCredentialsOnTerminal;
    return vm::makeDavRoom(room, error);
  };
  vm::Started started = vm::startSession(vm::StartRequest::ofCommandLine(options), machine);
  if (!started.session) return vm::failLine(started.status, started.error);
  vm::Session& session = *started.session;

  // The answer tools are done before any display is looked at.
  if (const std::optional<vm::AnswerTool> tool = vm::answerToolOf(options.action))
    return vm::runTool(*tool, options, session, vm::exportXlsx);

  vm::WindowOptions window;
  window.fullscreen = session.fullscreen;
  window.remembered = session.rememberedWindow;
  window.keep = session.keepWindow;
  std::string error;
  auto backend = vm::makeSdlBackend(error, window);
  if (!backend) return vm::failLine(1, error);
  auto printer = vm::makeCupsPrinter(backend.get());
  vm::Program program(*backend, session.answers(), *printer);
  session.begin(program);
  return vm::runProgram(program);
}
