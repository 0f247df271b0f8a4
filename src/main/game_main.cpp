#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answer_tools.h"
#include "game/program.h"
#include "platform/cups/cups_printer.h"
#include "platform/dav/dav_room.h"
#include "platform/file_system.h"
#include "platform/gettext/gettext_messages.h"
#include "platform/memory_file_system.h"
#include "platform/messages.h"
#include "platform/posix/data_folder.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/replacing_file.h"
#include "platform/posix/settings_file.h"
#include "platform/posix/terminal.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/terminal_text.h"
#include "platform/window_place.h"
#include "shell/command_line.h"
#include "shell/run_program.h"
#include "shell/start_options.h"
#include "store/answer_file.h"
#include "store/answer_store.h"

namespace {

// In the user's settings folder.
constexpr const char* kWindowSettings = "window.conf";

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
  if (options.action == vm::StartAction::kHelp) {
    std::fputs(vm::helpText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.action == vm::StartAction::kVersion) {
    std::fputs(vm::versionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  std::optional<uint64_t> seed;
  if (!vm::seedFromEnvironment(seed))
    return fail(1, vm::message("VISAMESTARI_SEED must be a whole number"));

  std::unique_ptr<vm::FileSystem> files;
  std::string answerFile = "vastot.dat";  // as messages name it
  switch (options.dataPlace) {
    case vm::DataPlace::kCurrentDirectory:
      files = vm::makePosixFileSystem();
      break;
    case vm::DataPlace::kGiven:
      if (std::string problem = vm::dataFolderProblem(options.dataDir); !problem.empty())
        return fail(vm::kUsageErrorStatus, "--data-dir: " + problem);
      files = vm::makePosixFileSystem(options.dataDir);
      answerFile = options.dataDir + "/" + answerFile;
      break;
    case vm::DataPlace::kUserData: {
      const std::string folder =
          vm::userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
      if (folder.empty())
        return fail(1, vm::message("no data folder: neither XDG_DATA_HOME nor HOME is set"));
      // Reading the answers makes nothing: where the folder is missing there
      // are none (and no HOME or data folder is made for that).
      std::error_code missing;
      const bool onlyReads =
          options.action == vm::StartAction::kList || options.action == vm::StartAction::kExport;
      if (onlyReads && std::filesystem::status(folder, missing).type() ==
                           std::filesystem::file_type::not_found) {
        files = std::make_unique<vm::MemoryFileSystem>();
      } else if (std::string problem = vm::makeDataFolder(folder); !problem.empty()) {
        return fail(1, problem);
      } else {
        files = vm::makePosixFileSystem(folder);
      }
      answerFile = folder + "/" + answerFile;
      break;
    }
  }

  // A shared room: its answer file on the server; what cannot reach it
  // waits in the outbox of the user's data folder.
  std::unique_ptr<vm::RoomFileSystem> room;
  std::unique_ptr<vm::FileSystem> device;
  if (!options.roomUrl.empty()) {
    vm::DavRoomOptions roomOptions;
    roomOptions.address = options.roomUrl;
    roomOptions.answerFile = vm::kAnswerFileName;
    roomOptions.ask = vm::askRoomCredentialsOnTerminal;
    std::string error;
    room = vm::makeDavRoom(roomOptions, error);
    if (!room) return fail(vm::kUsageErrorStatus, "--room: " + error);
    const std::string folder =
        vm::userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty())
      return fail(1, vm::message("no data folder for the outbox: neither XDG_DATA_HOME nor HOME "
                                 "is set"));
    if (std::string problem = vm::makeDataFolder(folder); !problem.empty()) return fail(1, problem);
    device = vm::makePosixFileSystem(folder);
    answerFile = room->shownAddress() + answerFile;
  }
  const auto report = [](const std::string& line) { fail(0, line); };

  // The answer tools are done before any display is looked at.
  if (const std::optional<vm::AnswerTool> tool = vm::answerToolOf(options.action)) {
    // A removal prints its confirmation only once it is made: a reader that
    // has gone away (a closed pipe) must make that print fail, not end the
    // program with a signal that reads as if nothing was done.
    if (*tool == vm::AnswerTool::kRemove) std::signal(SIGPIPE, SIG_IGN);
    // From a terminal the answers of the menu's game are easily missed:
    // they are in the user data folder, not here.
    if (options.dataPlace == vm::DataPlace::kCurrentDirectory) {
      const std::string folder =
          vm::userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
      std::error_code ec;
      const bool here = std::filesystem::exists(std::filesystem::symlink_status(answerFile, ec));
      const std::string there = folder + "/" + answerFile;
      const bool thereToo = !folder.empty() && std::filesystem::is_regular_file(there, ec);
      if (const std::string hint =
              vm::answersElsewhereHint(options.dataPlace, here, thereToo, there);
          !hint.empty())
        fail(0, hint);
    }
    vm::ToolConsole console = vm::processConsole(vm::standardInputIsTerminal());
    console.openFile = [](const std::string& path, std::string& error) {
      return vm::openReplacingFile(path, error);
    };
    if (room) {
      vm::RoomAnswerStore store(*room, *room, *device, report);
      store.send();
      return vm::runAnswerTool(*tool, options, store, answerFile, console);
    }
    vm::LocalAnswerStore store(*files);
    return vm::runAnswerTool(*tool, options, store, answerFile, console);
  }

  // The window opens as it was when the game last ended, unless the command
  // line says otherwise; a settings file that is not ours is passed over.
  vm::WindowOptions window;
  if (options.windowModeGiven)
    window.fullscreen = options.windowMode == vm::WindowMode::kFullscreen;
  const std::string settings =
      vm::userConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!settings.empty()) {
    if (const auto text =
            vm::readSmallFile(settings + "/" + kWindowSettings, vm::kMaxWindowSettingsBytes))
      window.remembered = vm::parseWindowSettings(*text);
    window.keep = [settings](const vm::WindowPlace& place) {
      const std::string problem =
          vm::replaceFile(settings, kWindowSettings, vm::windowSettingsText(place));
      if (!problem.empty())
        fail(0, vm::fillIn(vm::message("the window's size and position cannot be saved: %s"),
                           {problem}));
    };
  }
  std::string error;
  auto backend = vm::makeSdlBackend(error, window);
  if (!backend) return fail(1, error);
  auto printer = vm::makeCupsPrinter(backend.get());
  vm::Program program(*backend, room ? *room : *files, *printer);
  program.fixedSeed = seed;
  program.reportFailure = report;
  if (room) {
    auto store = std::make_unique<vm::RoomAnswerStore>(program.files, *room, *device, report);
    store->send();
    program.store = std::move(store);
  }
  return vm::runProgram(program);
}
