// The browser build's start: the answer folder comes from the browser's
// storage before the intro begins.
#include <cstdio>
#include <optional>

#include "platform/file_system.h"
#include "platform/stored_file_system.h"
#include "platform/web_backend.h"
#include "platform/web_printer.h"
#include "platform/web_store.h"
#include "shell/run_program.h"
#include "shell/start_options.h"

// Refuses a malformed seed before anything is built, then lends the backend, file system and
// printer, all locals of main, to one Program; what runProgram returns is the exit status.
int main() {
  std::optional<uint64_t> seed;
  if (!vm::seedFromEnvironment(seed)) {
    std::fprintf(stderr, "visamestari: VISAMESTARI_SEED must be a whole number\n");
    return 1;
  }
  auto backend = vm::makeWebBackend();
  vm::WebStore store;
  // A failed open is reported but does not end the start.
  if (!store.open("/vastot"))
    std::fprintf(stderr, "visamestari: the answers stored in this browser cannot be read\n");
  auto folder = vm::makePosixFileSystem();
  // Declared after folder and store, which it is given by reference, so it is destroyed before
  // them.
  auto files = vm::makeStoredFileSystem(*folder, store);
  auto printer = vm::makeWebPrinter();
  vm::Program program(*backend, *files, *printer);
  program.fixedSeed = seed;
  return vm::runProgram(program);
}
