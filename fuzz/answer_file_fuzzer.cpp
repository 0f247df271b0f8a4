/*
 * Runs checkAnswerFileReader on each fuzzer input and aborts on a broken rule, which libFuzzer
 * reports as a crash.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = vm::fuzz::checkAnswerFileReader(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "broken rule: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
