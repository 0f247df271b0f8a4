/*
 * Plays a key script through the whole program on the headless backend and turns the outcome into
 * an exit status. The script is parsed first, then the driver is attached to the backend, the
 * session started and the program built on the session's answers. A bad script or a session that
 * cannot start gives 2, a ReplayStop gives the status it carries, and a run that ends by itself
 * gives 0.
 */
#include "replay/replay.h"

#include <cstdio>
#include <memory>
#include <string>

#include "game/program.h"
#include "platform/dav/dav_room.h"
#include "platform/file_system.h"
#include "platform/headless/headless_backend.h"
#include "platform/posix/data_folder.h"
#include "platform/posix/posix_file_system.h"
#include "platform/printer.h"
#include "replay/replay_driver.h"
#include "replay/script.h"
#include "shell/run_program.h"
#include "shell/session.h"
#include "store/answer_file.h"

namespace vm::replay {

namespace {

// The runner starts as the game does, on this directory or in a shared room.
StartMachine runnerMachine() {
  // Gathers what startSession needs from its surroundings as plain functions; none of them
  // captures anything, so the returned copy depends on no local.
  StartMachine machine;
  machine.environment = processEnvironment();
  machine.folderFiles = [](const std::string& folder) {
    return folder.empty() ? makePosixFileSystem() : makePosixFileSystem(folder);
  };
  machine.makeFolder = makeDataFolder;
  machine.joinRoom = [](const std::string& address, std::string& error) {
    DavRoomOptions roomOptions;
    roomOptions.address = address;
    roomOptions.answerFile = kAnswerFileName;
    return makeDavRoom(roomOptions, error);
  };
  machine.tell = [](const std::string& line) {
    std::fprintf(stderr, "visamestari-replay: %s\n", line.c_str());
  };
  return machine;
}

}  // namespace

int runReplay(const Options& options, const std::string& scriptText) {
  ParsedScript script = parseScript(scriptText);
  // Checked before a session exists, so a bad script ends the run without opening the data folder
  // or joining a room.
  if (script.error) {
    std::fprintf(stderr, "visamestari-replay: %s line %d: bad token %s\n", options.script.c_str(),
                 script.error->line, script.error->token.c_str());
    return 2;
  }
  HeadlessBackend backend(options.startSeconds);
  ReplayDriver driver(std::move(script.events), options.shotsDir, options.maxSeconds);
  backend.setObserver(&driver);
  const StartMachine machine = runnerMachine();
  StartRequest request;
  request.program = StartingProgram::kReplay;
  request.room = options.room;
  request.seed = options.seed;
  request.language = options.language;
  Started started = startSession(request, machine);
  if (!started.session) {
    machine.tell(started.error);
    return 2;
  }
  Session& session = *started.session;
  auto printer = options.printerFile ? makeFilePrinter(*options.printerFile) : makeFailingPrinter();
  // Declared last because it refers to the backend, the session and the printer: locals are
  // destroyed in reverse order, so the program goes first.
  Program program(backend, session.answers(), *printer);
  try {
    // A room's outbox is sent here, where the runner's stop may end it.
    session.begin(program);
    driver.start(backend);
    runProgram(program);
    driver.finish(backend);
  } catch (const ReplayStop& stop) {
    // The stop may come from the session's beginning, the driver or the running program, as the
    // try block covers them all.
    return stop.status;
  }
  return 0;
}

}  // namespace vm::replay
