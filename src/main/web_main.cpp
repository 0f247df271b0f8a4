// The browser build's start: the answer folder comes from the browser's
// storage before the intro begins.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/file_system.h"
#include "platform/posix/posix_file_system.h"
#include "platform/stored_file_system.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_printer.h"
#include "platform/web/web_store.h"
#include "shell/run_program.h"
#include "shell/start_options.h"
#include "store/answer_file.h"

// The page (web/page.js) asks this before it puts a file that the player
// uploads in place of the stored one: the whole records in it, 0 to refuse.
extern "C" __attribute__((used, visibility("default"))) uint32_t vm_web_records_of_upload(
    const char* bytes, size_t size) {
  const uint64_t records = vm::recordsOfOfferedFile(std::string_view(bytes, size));
  return static_cast<uint32_t>(std::min<uint64_t>(records, UINT32_MAX));
}

int main() {
  std::optional<uint64_t> seed;
  if (!vm::seedFromEnvironment(seed)) {
    std::fprintf(stderr, "visamestari: VISAMESTARI_SEED must be a whole number\n");
    return 1;
  }
  auto backend = vm::makeWebBackend();
  vm::WebStore store;
  if (!store.open("/vastot"))
    std::fprintf(stderr, "visamestari: the answers stored in this browser cannot be read\n");
  auto folder = vm::makePosixFileSystem();
  auto files = vm::makeStoredFileSystem(*folder, store);
  auto printer = vm::makeWebPrinter();
  vm::Program program(*backend, *files, *printer);
  program.fixedSeed = seed;
  return vm::runProgram(program);
}
