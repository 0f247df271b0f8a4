#include <cstdio>
#include <optional>
#include <string>

#include "game/program.h"
#include "platform/cups_printer.h"
#include "platform/file_system.h"
#include "platform/sdl_backend.h"
#include "shell/run_program.h"
#include "shell/start_options.h"

int main() {
  std::optional<uint64_t> seed;
  if (!vm::seedFromEnvironment(seed)) {
    std::fprintf(stderr, "visamestari: VISAMESTARI_SEED must be a whole number\n");
    return 1;
  }
  std::string error;
  auto backend = vm::makeSdlBackend(error);
  if (!backend) {
    std::fprintf(stderr, "visamestari: %s\n", error.c_str());
    return 1;
  }
  auto files = vm::makePosixFileSystem();
  auto printer = vm::makeCupsPrinter();
  vm::Program program(*backend, *files, *printer);
  program.fixedSeed = seed;
  return vm::runProgram(program);
}
