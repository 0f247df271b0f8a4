#pragma once
// Lines of a text file of any length and any bytes, read through a large
// buffer. A line ends at CR LF, at a lone CR or at a lone LF, so a file whose
// line ends another tool changed keeps all its lines.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/cp850.h"
#include "platform/file_system.h"

namespace vm {

// How long runs of lines are stepped over: 32 bytes at a time with AVX2
// where the processor has it (the choice is made when the program first
// skips), else by narrow code that every processor runs. Both land on the
// same line; the choice can be changed for tests and measurements, and holds
// for every reader.
enum class LineScan { kNarrow, kWide };
bool lineScanAvailable(LineScan scan);
// Scans that way from now on; false, and no change, where the processor
// lacks it.
bool useLineScan(LineScan scan);
LineScan lineScanInUse();

class LineReader {
 public:
  enum class Status { kLine, kEnd, kError };

  explicit LineReader(InputFile& in, size_t bufferSize = 64 * 1024);

  // The next line, without its line end; of a longer line only the first
  // `limit` bytes are kept, and the rest is stepped over.
  Status readLine(Text& line, size_t limit = SIZE_MAX);
  // Steps over the next line without keeping it.
  Status skipLine();
  // Steps over the next n lines, as n calls of skipLine would: kLine when all
  // n were there, else what the first missing one gave.
  Status skipLines(uint64_t n);
  // Counts the lines from here to the end of the file: kEnd, or kError when
  // a read failed. The same count as calling skipLine until it stops.
  Status countLines(uint64_t& lines);
  // Hands the next `count` lines, each with CR LF as its line end, to `out`
  // in pieces as large as the buffer allows. kLine when all were handed on,
  // kEnd when the file ended before the last of them, kError when a read
  // failed or `out` returned false.
  using Output = std::function<bool(const char*, size_t)>;
  Status copyLines(uint64_t count, const Output& out);
  // The end-of-file test: true when no byte is left to read (or on an error).
  bool atEnd();

 private:
  static constexpr size_t kUnknown = static_cast<size_t>(-1);

  bool fill();
  // skipLines, leaving in n the lines it did not find.
  Status skipCounting(uint64_t& n);
  size_t nextLineEnd();
  template <typename Sink>
  Status scanLine(Sink&& sink);

  InputFile& in_;
  // Left uninitialised: only the bytes a read put there are ever looked at,
  // and clearing 64 KiB would cost as much as reading a small file.
  std::unique_ptr<char[]> buf_;
  size_t size_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
  bool error_ = false;
  size_t crAt_ = kUnknown;
  size_t lfAt_ = kUnknown;
  // Buffers filled so far, and the one in which copyLines went line by line.
  uint64_t fills_ = 0;
  uint64_t slowFill_ = UINT64_MAX;
};

}  // namespace vm
