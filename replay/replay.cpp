#include "replay/replay.h"

#include <cstdio>

#include "game/program.h"
#include "platform/file_system.h"
#include "platform/headless/headless_backend.h"
#include "platform/posix/posix_file_system.h"
#include "platform/printer.h"
#include "replay/replay_driver.h"
#include "replay/script.h"
#include "shell/run_program.h"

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
  auto printer = options.printerFile ? makeFilePrinter(*options.printerFile) : makeFailingPrinter();
  Program program(backend, *files, *printer);
  program.fixedSeed = options.seed;
  try {
    driver.start(backend);
    runProgram(program);
    driver.finish(backend);
  } catch (const ReplayStop& stop) {
    return stop.status;
  }
  return 0;
}

}  // namespace vm::replay
