#pragma once
#include <cstdint>
#include <string_view>

namespace vm {

// The whole records of an answer file offered from outside (a file the
// player uploads to the browser's storage); 0 when the game cannot take it
// in place of its own: no whole record, or a last counted record that cannot
// be read to its end.
uint64_t recordsOfOfferedFile(std::string_view bytes);

}  // namespace vm
