// Writes the game's icon set as PNG files at build time:
//   make_icons DIR            writes DIR/<size>.png for every installed size
//   make_icons DIR SIZE...    the same for the sizes given (the web page's)
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/icon.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_icons DIR [SIZE...]\n");
    return 2;
  }
  std::vector<int> sizes(std::begin(vm::kIconSizes), std::end(vm::kIconSizes));
  if (argc > 2) sizes.clear();
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > 4096) {
      std::fprintf(stderr, "make_icons: no icon of size %s\n", argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  for (const int size : sizes) {
    const std::vector<uint32_t> argb = vm::drawIcon(size);
    std::vector<uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    for (uint32_t p : argb)
      rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = size;
    image.height = size;
    image.format = PNG_FORMAT_RGBA;
    const std::string path = std::string(argv[1]) + "/" + std::to_string(size) + ".png";
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
      std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), image.message);
      return 1;
    }
  }
  return 0;
}
