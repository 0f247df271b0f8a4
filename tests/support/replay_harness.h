#pragma once
// Runs key scripts through the replay runner in a private folder and reads
// the shots back, so that tests see what a person would see.
#include <optional>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "replay/options.h"

namespace vm::test {

// A fresh, empty folder that is removed again with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// `prefix` and the decimal digits of `n`, appended: "x" + std::to_string(n)
// makes GCC 12 at -O3 warn about an overlap that cannot happen.
inline std::string numbered(std::string prefix, long long n) {
  prefix += std::to_string(n);
  return prefix;
}

std::string readFile(const std::string& path);
// A file of one line (a server's port, a password) without its line end.
std::string readLine(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

struct ReplayResult {
  int status = -1;
  std::string shotsDir;
  // The text lines of a shot: [0..29] the rows, [31..60] their colours.
  std::vector<std::string> shot(const std::string& name) const;
  // Row r (1..30) of a shot's text, as UTF-8.
  std::string row(const std::string& name, int r) const;
  // Row r (1..30) of a shot's colour codes.
  std::string colors(const std::string& name, int r) const;
  // The PNG of a shot as palette indices.
  Framebuffer pixels(const std::string& name) const;
};

// Runs `script` in `dir` (the answer file lives there); shots go to dir/shots.
ReplayResult runScript(const TempDir& dir, const std::string& script, replay::Options options = {});

// Options of a run whose random numbers start from `seed`.
inline replay::Options withSeed(uint64_t seed) {
  replay::Options o;
  o.seed = seed;
  return o;
}

// Keys that take the intro to the main menu (two key presses).
inline const std::string kIntroKeys = "{Enter}{Enter}";

// Row `row` (1-based) of a screen read back as text (lines separated by LF).
inline std::string textRow(const std::string& text, int row) {
  size_t pos = 0;
  for (int r = 1; r < row; ++r) pos = text.find('\n', pos) + 1;
  return text.substr(pos, text.find('\n', pos) - pos);
}

// The text of a row from column `from` (1-based) on, `count` characters of UTF-8.
std::string cells(const std::string& row, int from, int count);

}  // namespace vm::test
