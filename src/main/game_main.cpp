#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answer_tools.h"
#include "game/program.h"
#include "platform/cups/cups_printer.h"
#include "platform/dav/dav_room.h"
#include "platform/gettext/gettext_messages.h"
#include "platform/messages.h"
#include "platform/posix/data_folder.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/replacing_file.h"
#include "platform/posix/settings_file.h"
#include "platform/posix/terminal.h"
#include "platform/qrencode/qr_encoder.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/terminal_text.h"
#include "shell/command_line.h"
#include "shell/run_program.h"
#include "shell/session.h"
#include "store/answer_file.h"

namespace {

// One line on stderr, whatever the argument or the file name in it holds.
int fail(int status, const std::string& line) {
  std::fprintf(stderr, "visamestari: %s\n", vm::escapedLine(line).c_str());
  return status;
}

// The message catalogues: locale/ beside the program in the build folder,
// else the installed ones, found from the program's own folder.
std::string localeFolder() {
  std::error_code ec;
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return std::string();
  if (std::filesystem::is_directory(program / "locale", ec)) return (program / "locale").string();
  return (program / VISAMESTARI_LOCALE_FROM_PROGRAM).lexically_normal().string();
}

// This machine's files, rooms and settings, as the start uses them.
vm::StartMachine machine() {
  vm::StartMachine m;
  m.environment = vm::processEnvironment();
  m.folderFiles = [](const std::string& folder) {
    return folder.empty() ? vm::makePosixFileSystem() : vm::makePosixFileSystem(folder);
  };
  m.folderProblem = vm::dataFolderProblem;
  m.makeFolder = vm::makeDataFolder;
  m.pathKind = [](const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return vm::PathKind::kMissing;
    const fs::file_type type = fs::status(path, ec).type();
    if (type == fs::file_type::not_found) return vm::PathKind::kBrokenLink;
    return type == fs::file_type::regular ? vm::PathKind::kFile : vm::PathKind::kOther;
  };
  m.joinRoom = [](const std::string& address, std::string& error) {
    vm::DavRoomOptions options;
    options.address = address;
    options.answerFile = vm::kAnswerFileName;
    options.ask = vm::askRoomCredentialsOnTerminal;
    return vm::makeDavRoom(options, error);
  };
  m.readSettings = [](const std::string& path) {
    return vm::readSmallFile(path, vm::kMaxWindowSettingsBytes);
  };
  m.writeSettings = [](const std::string& folder, const std::string& name,
                       const std::string& text) { return vm::replaceFile(folder, name, text); };
  m.tell = [](const std::string& line) { fail(0, line); };
  return m;
}

// The room's link as a code to scan, for a host whose big screen is this
// terminal, and as text to pass on; the page shows the same link.
int showRoomLink(const std::string& link) {
  const std::optional<vm::QrModules> code = vm::encodeQr(link);
  if (code) std::fputs(vm::qrHalfBlocks(*code, vm::standardOutputIsTerminal()).c_str(), stdout);
  std::printf("%s\n", link.c_str());
  if (std::fflush(stdout) != 0) return 1;
  return code ? 0 : fail(1, vm::message("the room's link is too long for a QR code"));
}

}  // namespace

int main(int argc, char** argv) {
  vm::useLocaleMessages(localeFolder());
  // Before anything opens a file: a closed stderr would otherwise become the
  // window system's connection, and an error line would be written into it.
  if (!vm::openClosedStandardStreams())
    return fail(1, vm::message("standard streams are closed and /dev/null cannot be opened"));
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const vm::ParsedCommandLine parsed = vm::parseCommandLine(args);
  if (!parsed.error.empty()) return fail(vm::kUsageErrorStatus, parsed.error);
  const vm::CommandLine& options = parsed.options;
  if (options.action == vm::StartAction::kHelp || options.action == vm::StartAction::kVersion) {
    std::fputs(
        (options.action == vm::StartAction::kHelp ? vm::helpText() : vm::versionText()).c_str(),
        stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  vm::Started started = vm::startSession(vm::StartRequest::ofCommandLine(options), machine());
  if (!started.session) return fail(started.status, started.error);
  vm::Session& session = *started.session;
  if (options.action == vm::StartAction::kShowLink) return showRoomLink(session.roomLink);

  // The answer tools are done before any display is looked at.
  if (const std::optional<vm::AnswerTool> tool = vm::answerToolOf(options.action)) {
    // A removal prints its confirmation only once it is made: a reader that
    // has gone away (a closed pipe) must make that print fail, not end the
    // program with a signal that reads as if nothing was done.
    if (*tool == vm::AnswerTool::kRemove) std::signal(SIGPIPE, SIG_IGN);
    vm::ToolConsole console = vm::processConsole(vm::standardInputIsTerminal());
    console.openFile = [](const std::string& path, std::string& error) {
      return vm::openReplacingFile(path, error);
    };
    const auto store = session.storeOn(session.answers());
    return vm::runAnswerTool(*tool, options, *store, session.answerFile, console);
  }

  vm::WindowOptions window;
  window.fullscreen = session.fullscreen;
  window.remembered = session.rememberedWindow;
  window.keep = session.keepWindow;
  std::string error;
  auto backend = vm::makeSdlBackend(error, window);
  if (!backend) return fail(1, error);
  auto printer = vm::makeCupsPrinter(backend.get());
  vm::Program program(*backend, session.answers(), *printer);
  session.begin(program);
  return vm::runProgram(program);
}
