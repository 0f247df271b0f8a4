#include <cstdio>
#include <optional>
#include <string>

#include "answers/answer_tools.h"
#include "answers/xlsx_export.h"
#include "game/program.h"
#include "main/desktop_start.h"
#include "platform/cups/cups_printer.h"
#include "platform/dav/dav_room.h"
#include "platform/messages.h"
#include "platform/posix/terminal.h"
#include "platform/qrencode/qr_encoder.h"
#include "platform/room_address.h"
#include "platform/sdl/sdl_backend.h"
#include "shell/command_line.h"
#include "shell/run_program.h"
#include "shell/session.h"
#include "store/answer_file.h"

namespace {

// The room's link as a code to scan, for a host whose big screen is this
// terminal, and as text to pass on; the page shows the same link.
int showRoomLink(const std::string& link) {
  const std::optional<vm::QrModules> code = vm::encodeQr(link);
  if (code) std::fputs(vm::qrHalfBlocks(*code, vm::standardOutputIsTerminal()).c_str(), stdout);
  std::printf("%s\n", link.c_str());
  if (std::fflush(stdout) != 0) return 1;
  return code ? 0 : vm::failLine(1, vm::message("the room's link is too long for a QR code"));
}

}  // namespace

// The game in its window, with its printer and its rooms. The `visamestari`
// command (tools_main.cpp) hands it every command line that needs one of
// them; it takes any command line, the answer tools' as well.
int main(int argc, char** argv) {
  vm::CommandLine options;
  if (const std::optional<int> end = vm::startCommand(
          argc, argv, vm::besideProgram("locale", VISAMESTARI_LOCALE_FROM_PROGRAM), options))
    return *end;
  // The address's password is in `options` now, and no longer on view.
  for (int i = 1; i < argc; ++i) vm::hideCredentialsInPlace(argv[i]);
  vm::StartMachine machine = vm::desktopMachine();
  machine.joinRoom = [&options](const std::string& address, std::string& error) {
    vm::DavRoomOptions room;
    room.address = address;
    room.answerFile = vm::kAnswerFileName;
    room.caFile = options.roomCa;
    room.plainHttpPassword = options.plainHttpPassword;
    room.netrcPort = options.netrcPort;
    room.ask = vm::askRoomCredentialsOnTerminal;
    return vm::makeDavRoom(room, error);
  };
  vm::Started started = vm::startSession(vm::StartRequest::ofCommandLine(options), machine);
  if (!started.session) return vm::failLine(started.status, started.error);
  vm::Session& session = *started.session;
  if (options.action == vm::StartAction::kShowLink) return showRoomLink(session.roomLink);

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
