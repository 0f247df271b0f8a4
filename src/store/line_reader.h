#pragma once
// Lines of a text file of any length and any bytes, read through a large
// buffer. A line ends at CR LF, at a lone CR or at a lone LF, so a file whose
// line ends another tool changed keeps all its lines.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

  static constexpr size_t kDefaultBuffer = 64 * 1024;
  explicit LineReader(InputFile& in, size_t bufferSize = kDefaultBuffer);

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
  // The same count, noting in `places` a Place behind every `every`-th line.
  Status countLines(uint64_t& lines, uint64_t every, std::vector<uint64_t>& places);
  // A place in the file, in 8 bytes: behind the line ends that `lines`
  // skipLine calls (fewer than 2048) find from byte `offset` on.
  static uint64_t place(uint64_t offset, uint64_t lines) { return offset << 11 | lines; }
  static uint64_t offsetOf(uint64_t place) { return place >> 11; }
  // Goes to a place: reads on from its offset and steps over its lines.
  bool goTo(uint64_t place);
  // Hands the next `count` lines, each with CR LF as its line end, to `out`
  // in pieces as large as the buffer allows. kLine when all were handed on,
  // kEnd when the file ended before the last of them, kError when a read
  // failed or `out` returned false.
  using Output = std::function<bool(const char*, size_t)>;
  Status copyLines(uint64_t count, const Output& out);
  // What a copy handed on: the lines, the bytes, and how many bytes it had
  // handed on behind the last line whose number is a multiple of `every`.
  struct Copied {
    uint64_t every = 1;
    uint64_t lines = 0;
    uint64_t bytes = 0;
    uint64_t bytesAtMark = 0;
  };
  // copyLines, adding to `copied` what it hands on.
  Status copyLines(uint64_t count, const Output& out, Copied& copied);
  // Where the next byte comes from in the file: bytes from its start.
  uint64_t offset() const { return start_ + consumed_ + pos_; }
  // Goes on reading at byte `offset` of the file, as a reader made there
  // would; false when the file cannot be read from there.
  bool startAt(uint64_t offset);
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
  // Where the reader started in the file, and the bytes of the buffers
  // before the one in hand.
  uint64_t start_ = 0;
  uint64_t consumed_ = 0;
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
