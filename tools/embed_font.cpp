// Reads a PSF (version 1 or 2) console font, checks that it holds at least 256
// glyphs of 8 x 16 pixels, and writes the first 256 as a C++ source file.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "embed_font: %s\n", what.c_str());
  return 1;
}

uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: embed_font FONT.psf[.gz] OUT.cpp");
  gzFile in = gzopen(argv[1], "rb");
  if (!in) return fail(std::string("cannot open ") + argv[1]);
  std::vector<unsigned char> data;
  unsigned char buf[65536];
  int n;
  while ((n = gzread(in, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
  gzclose(in);
  if (n < 0) return fail("cannot read the font");

  size_t offset = 0, count = 0, height = 0, width = 8, bytesPerGlyph = 0;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    count = (data[2] & 1) ? 512 : 256;
    height = data[3];
    bytesPerGlyph = height;
    offset = 4;
  } else if (data.size() >= 32 && le32(&data[0]) == 0x864ab572u) {
    offset = le32(&data[8]);
    count = le32(&data[16]);
    bytesPerGlyph = le32(&data[20]);
    height = le32(&data[24]);
    width = le32(&data[28]);
  } else {
    return fail("not a PSF font");
  }
  if (width != 8 || height != 16 || bytesPerGlyph != 16)
    return fail("the font is not 8 x 16 pixels");
  if (count < 256 || data.size() < offset + 256 * 16) return fail("the font has too few glyphs");

  FILE* out = std::fopen(argv[2], "w");
  if (!out) return fail(std::string("cannot write ") + argv[2]);
  std::fprintf(out,
               "// Generated from %s. Do not edit.\n#include \"platform/font.h\"\n"
               "namespace vm {\nconst std::array<std::array<uint8_t, 16>, 256> kFontGlyphs = {{\n",
               argv[1]);
  for (size_t g = 0; g < 256; ++g) {
    std::fprintf(out, "  {{");
    for (size_t r = 0; r < 16; ++r)
      std::fprintf(out, "0x%02x%s", data[offset + g * 16 + r], r < 15 ? "," : "");
    std::fprintf(out, "}},\n");
  }
  std::fprintf(out, "}};\n}  // namespace vm\n");
  return std::fclose(out) == 0 ? 0 : fail("cannot write the output");
}
