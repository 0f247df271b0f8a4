/*
 * Runs a key script with a private folder as the current directory and reads the text and PNG
 * shots back as strings and palette indices. runScript fixes the shots folder from which shot and
 * pixels later build their paths, so a ReplayResult can be read only while its TempDir lives. A
 * shot that is missing or does not decode ends in an exception.
 */
#include "support/replay_harness.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/cp850.h"
#include "replay/replay.h"

namespace vm::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vm-test-XXXXXX").string();
  // mkdtemp writes the final name over the six X's, so it needs the string's own buffer.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken the folder's permissions away, and remove_all could not empty it then.
  // The error code keeps the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string readLine(const std::string& path) {
  std::string s = readFile(path);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  // Looks at the link itself, so a link whose target is gone still counts as existing.
  return std::filesystem::symlink_status(path, ec).type() !=
             std::filesystem::file_type::not_found &&
         !ec;
}

std::vector<std::string> ReplayResult::shot(const std::string& name) const {
  std::ifstream in(shotsDir + "/" + name + ".txt", std::ios::binary);
  if (!in) throw std::runtime_error("no shot " + name);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string ReplayResult::row(const std::string& name, int r) const {
  return shot(name).at(r - 1);
}

std::string ReplayResult::colors(const std::string& name, int r) const {
  // Row 1 has its colours at index 31, as 30 + 1: thirty text rows and one more line come first.
  return shot(name).at(30 + r);
}

Framebuffer ReplayResult::pixels(const std::string& name) const {
  Framebuffer fb;
  const std::string path = shotsDir + "/" + name + ".png";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error("cannot read " + path);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    throw std::runtime_error("cannot decode " + path);
  if (image.width != kScreenWidth || image.height != kScreenHeight)
    throw std::runtime_error("wrong size " + path);
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    // Packs the bytes as 0xRRGGBB to compare with kPalette: 1, 2, 3 become 0x010203.
    const uint32_t c = (rgb[i * 3] << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2];
    int index = -1;
    for (int k = 0; k < 16; ++k)
      if (kPalette[k] == c) index = k;
    if (index < 0) throw std::runtime_error("colour outside the palette in " + path);
    fb.pixels[i] = static_cast<uint8_t>(index);
  }
  return fb;
}

ReplayResult runScript(const TempDir& dir, const std::string& script, replay::Options options) {
  ReplayResult result;
  result.shotsDir = dir.file("shots");
  options.shotsDir = result.shotsDir;
  if (options.script.empty()) options.script = "test-script";
  const auto old = std::filesystem::current_path();
  // The current directory belongs to the whole process, so the old one is put back after the run.
  std::filesystem::current_path(dir.path());
  result.status = replay::runReplay(options, script);
  std::filesystem::current_path(old);
  return result;
}

std::string cells(const std::string& row, int from, int count) {
  // Rows are UTF-8; step over whole characters.
  size_t i = 0;
  int col = 1;
  std::string out;
  // With from 3 and count 2 the loop stops at column 5, having kept columns 3 and 4; a short row
  // gives fewer.
  while (i < row.size() && col < from + count) {
    size_t start = i;
    decodeUtf8(row, i);
    // Where decoding does not advance, one byte is stepped over so that the loop ends.
    if (i == start) ++i;
    if (col >= from) out += row.substr(start, i - start);
    ++col;
  }
  return out;
}

}  // namespace vm::test
