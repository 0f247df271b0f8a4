/*
 * Reads an optional seed from the environment; an unset variable counts as success, and malformed
 * text fails.
 */
#include "shell/start_options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace vm {

bool seedFromEnvironment(std::optional<uint64_t>& seed) {
  seed.reset();
  const char* s = std::getenv("VISAMESTARI_SEED");
  if (!s) return true;
  uint64_t n = 0;
  const char* end = s + std::strlen(s);
  auto [p, ec] = std::from_chars(s, end, n);
  // For "12x" parsing stops at x, so p != end rejects it.
  if (ec != std::errc() || p != end || p == s) return false;
  seed = n;
  return true;
}

}  // namespace vm
