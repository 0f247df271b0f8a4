// The browser build's start: the page has set up the answer folder and the
// canvas before this runs.
#include <emscripten.h>

#include <cstdio>
#include <optional>

#include "platform/file_system.h"
#include "platform/printer.h"
#include "platform/web_backend.h"
#include "shell/run_program.h"
#include "shell/start_options.h"

int main() {
  std::optional<uint64_t> seed;
  if (!vm::seedFromEnvironment(seed)) {
    std::fprintf(stderr, "visamestari: VISAMESTARI_SEED must be a whole number\n");
    return 1;
  }
  auto backend = vm::makeWebBackend();
  auto files = vm::makePosixFileSystem();
  auto printer = vm::makeFailingPrinter();
  vm::Program program(*backend, *files, *printer);
  program.fixedSeed = seed;
  const int status = vm::runProgram(program);
  EM_ASM({
    if (Module.onGameEnd) Module.onGameEnd();
  });
  return status;
}
