#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/terminal.h"
#include "replay/replay.h"

int main(int argc, char** argv) {
  // Before anything opens a file, so that none takes a standard stream's
  // number. Should /dev/null be missing, the run goes on as it would have.
  (void)vm::openClosedStandardStreams();
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = vm::replay::parseOptions(args);
  if (!parsed.options) {
    std::fprintf(stderr, "visamestari-replay: %s\n", parsed.error.c_str());
    return 2;
  }
  std::string text;
  if (parsed.options->script == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else {
    std::FILE* f = std::fopen(parsed.options->script.c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "visamestari-replay: cannot read %s\n", parsed.options->script.c_str());
      return 2;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return vm::replay::runReplay(*parsed.options, text);
}
