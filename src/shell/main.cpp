#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "platform/printer.h"
#include "platform/sdl_backend.h"
#include "shell/program.h"

int main() {
  std::string error;
  auto backend = vm::makeSdlBackend(error);
  if (!backend) {
    std::fprintf(stderr, "visamestari: %s\n", error.c_str());
    return 1;
  }
  auto files = vm::makePosixFileSystem();
  auto printer = vm::makeFailingPrinter();
  vm::Program program(*backend, *files, *printer);
  return vm::runProgram(program);
}
