#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "game/program.h"
#include "platform/cups_printer.h"
#include "platform/file_system.h"
#include "platform/sdl_backend.h"
#include "shell/run_program.h"

int main() {
  // Tests that compare the window with a scripted run fix the random seed
  // (and so the star field) through this variable; a person never sets it.
  std::optional<uint64_t> seed;
  if (const char* s = std::getenv("VISAMESTARI_SEED")) {
    uint64_t n = 0;
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, n);
    if (ec != std::errc() || p != end || p == s) {
      std::fprintf(stderr, "visamestari: VISAMESTARI_SEED must be a whole number\n");
      return 1;
    }
    seed = n;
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
