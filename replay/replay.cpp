#include "replay/replay.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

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
#include "store/answer_file.h"
#include "store/answer_store.h"

namespace vm::replay {

int runReplay(const Options& options, const std::string& scriptText) {
  ParsedScript script = parseScript(scriptText);
  if (script.error) {
    std::fprintf(stderr, "visamestari-replay: %s line %d: bad token %s\n", options.script.c_str(),
                 script.error->line, script.error->token.c_str());
    return 2;
  }
  HeadlessBackend backend(options.startSeconds);
  ReplayDriver driver(std::move(script.events), options.shotsDir, options.maxSeconds);
  backend.setObserver(&driver);
  auto files = makePosixFileSystem();
  // In a shared room, as in the game: the room's answer file, and the
  // outbox in the user's data folder.
  std::unique_ptr<RoomFileSystem> room;
  std::unique_ptr<FileSystem> device;
  if (!options.room.empty()) {
    DavRoomOptions roomOptions;
    roomOptions.address = options.room;
    roomOptions.answerFile = kAnswerFileName;
    std::string error;
    room = makeDavRoom(roomOptions, error);
    const std::string folder = userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (room && folder.empty()) error = "no data folder for the outbox";
    if (room && error.empty()) error = makeDataFolder(folder);
    if (!error.empty()) {
      std::fprintf(stderr, "visamestari-replay: --room: %s\n", error.c_str());
      return 2;
    }
    device = makePosixFileSystem(folder);
  }
  auto printer = options.printerFile ? makeFilePrinter(*options.printerFile) : makeFailingPrinter();
  Program program(backend, room ? *room : *files, *printer);
  program.fixedSeed = options.seed;
  const auto report = [](const std::string& line) {
    std::fprintf(stderr, "visamestari-replay: %s\n", line.c_str());
  };
  RoomAnswerStore* roomStore = nullptr;
  if (room) {
    program.reportFailure = report;
    auto store = std::make_unique<RoomAnswerStore>(program.files, *room, *device, report);
    roomStore = store.get();
    program.store = std::move(store);
  }
  try {
    if (roomStore) roomStore->send();
    driver.start(backend);
    runProgram(program);
    driver.finish(backend);
  } catch (const ReplayStop& stop) {
    return stop.status;
  }
  return 0;
}

}  // namespace vm::replay
