#pragma once
// The game's icon, drawn from its own graphics: the title's first letter in
// the title's yellow on the black band of the intro's frame, between its
// light cyan lines, on the starry blue above and below. The same pixels go
// into the installed icon files (made at build time) and onto the window.
#include <cstdint>
#include <vector>

namespace vm {

// The sizes of the installed icon set, in pixels.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A square icon of `size` x `size` pixels, rows from the top, each pixel
// 0xAARRGGBB (opaque).
std::vector<uint32_t> drawIcon(int size);

}  // namespace vm
