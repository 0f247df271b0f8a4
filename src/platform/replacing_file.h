#pragma once
// A file written in full before it takes the place of another: an export
// that fails or is stopped half-way leaves the earlier file as it was, and no
// piece of the new one.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class ReplacingFile {
 public:
  // Destroying a file that was not put in place throws what was written away.
  virtual ~ReplacingFile() = default;
  // Writes all n bytes or reports failure.
  virtual bool write(const char* data, size_t n) = 0;
  // Puts what was written in the place of the target in one step; false when
  // it could not (the target is then as it was).
  virtual bool commit() = 0;
  // Why the last operation failed: one line that names the file and the
  // reason ("out.csv: No space left on device").
  virtual std::string error() const = 0;
};

// Opens a replacement for the file at `path`; nullptr, with `error` set as
// ReplacingFile::error says, when none can be made there.
using OpenReplacingFile =
    std::function<std::unique_ptr<ReplacingFile>(const std::string& path, std::string& error)>;

}  // namespace vm
