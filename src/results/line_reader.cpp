#include "results/line_reader.h"

#include <cstring>

namespace vm {

LineReader::LineReader(InputFile& in, size_t bufferSize)
    : in_(in), buf_(bufferSize > 0 ? bufferSize : 1) {}

bool LineReader::fill() {
  if (pos_ < len_) return true;
  if (eof_ || error_) return false;
  const long n = in_.read(buf_.data(), buf_.size());
  pos_ = 0;
  len_ = 0;
  crAt_ = kUnknown;
  lfAt_ = kUnknown;
  if (n < 0) {
    error_ = true;
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  len_ = static_cast<size_t>(n);
  ++fills_;
  return true;
}

namespace {

struct LineEnds {
  size_t cr = 0;
  size_t lf = 0;
  size_t crLf = 0;  // CR directly followed by LF
};

// Blocks of a fixed length give the compiler a loop it turns into vector
// code; a byte at a time, this pass would cost more than the read itself.
LineEnds countLineEnds(const char* p, size_t n) {
  constexpr size_t kBlock = 64;
  LineEnds e;
  size_t i = 0;
  for (; i + kBlock < n; i += kBlock) {
    // Byte-wide counters (a block holds fewer than 256 of each) keep the
    // vector lanes narrow.
    unsigned char cr = 0, lf = 0, crLf = 0;
    for (size_t j = i; j < i + kBlock; ++j) {
      cr += p[j] == '\r';
      lf += p[j] == '\n';
      crLf += (p[j] == '\r') & (p[j + 1] == '\n');
    }
    e.cr += cr;
    e.lf += lf;
    e.crLf += crLf;
  }
  for (; i < n; ++i) {
    e.cr += p[i] == '\r';
    e.lf += p[i] == '\n';
    e.crLf += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n';
  }
  return e;
}

}  // namespace

LineReader::Status LineReader::countLines(uint64_t& lines) {
  lines = 0;
  bool open = false;      // bytes of a line whose end has not come yet
  bool crBefore = false;  // the last buffer ended in a CR
  while (fill()) {
    const char* p = buf_.data() + pos_;
    const size_t n = len_ - pos_;
    const LineEnds e = countLineEnds(p, n);
    lines += e.cr + e.lf - e.crLf;
    if (crBefore && p[0] == '\n') --lines;  // a CR LF that the buffer's end cut in two
    crBefore = p[n - 1] == '\r';
    open = p[n - 1] != '\r' && p[n - 1] != '\n';
    pos_ = len_;
  }
  if (error_) return Status::kError;
  if (open) ++lines;
  return Status::kEnd;
}

LineReader::Status LineReader::copyLines(uint64_t count, const Output& out) {
  bool open = false;  // a line was handed on in part, its end not yet
  while (count > 0) {
    if (!fill()) {
      if (error_) return Status::kError;
      // The last line of a file may lack a line end; it still counts.
      if (!open) return Status::kEnd;
      if (!out("\r\n", 2)) return Status::kError;
      return --count == 0 ? Status::kLine : Status::kEnd;
    }
    // The usual file has CR LF throughout: a buffer whose line ends are all
    // CR LF, and that does not hold the last line wanted, goes on whole. A
    // CR at its very end waits, since its LF may come in the next buffer.
    if (fills_ != slowFill_) {
      const size_t stop = buf_[len_ - 1] == '\r' ? len_ - 1 : len_;
      if (stop > pos_) {
        const char* p = buf_.data() + pos_;
        const LineEnds e = countLineEnds(p, stop - pos_);
        if (e.cr == e.crLf && e.lf == e.crLf && e.crLf < count) {
          if (!out(p, stop - pos_)) return Status::kError;
          count -= e.crLf;
          open = buf_[stop - 1] != '\n';
          pos_ = stop;
          continue;
        }
        if (e.cr == e.crLf && e.lf == e.crLf) {
          // The last line wanted ends in this buffer: at the count-th LF,
          // since every line end here is a CR LF.
          size_t end = 0;
          for (uint64_t seen = 0; seen < count; ++end) seen += p[end] == '\n';
          if (!out(p, end)) return Status::kError;
          pos_ += end;
          return Status::kLine;
        }
      }
      // Line by line to the end of this buffer; scanning it whole again
      // for every line would cost the square of its lines.
      slowFill_ = fills_;
    }
    bool ok = true;
    const Status st = scanLine([&](const char* p, size_t n) {
      if (ok && n > 0) ok = out(p, n);
    });
    if (st == Status::kError || !ok) return Status::kError;
    if (st == Status::kEnd) return Status::kEnd;  // not reached: fill() found a byte
    if (!out("\r\n", 2)) return Status::kError;
    open = false;
    --count;
  }
  return Status::kLine;
}

bool LineReader::atEnd() {
  return !fill();
}

// The nearest CR or LF at or after pos_, len_ when the buffer holds none.
// Where each of the two was last found is kept until the reader passes it, so
// a file with only one kind of line end is not searched to the buffer's end
// for the other kind on every line.
size_t LineReader::nextLineEnd() {
  auto find = [&](size_t& at, char c) {
    if (at == kUnknown || at < pos_) {
      const void* hit = std::memchr(buf_.data() + pos_, c, len_ - pos_);
      at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - buf_.data()) : len_;
    }
  };
  find(crAt_, '\r');
  find(lfAt_, '\n');
  return crAt_ < lfAt_ ? crAt_ : lfAt_;
}

template <typename Sink>
LineReader::Status LineReader::scanLine(Sink&& sink) {
  if (!fill()) return error_ ? Status::kError : Status::kEnd;
  for (;;) {
    const size_t end = nextLineEnd();
    if (end == len_) {
      sink(buf_.data() + pos_, len_ - pos_);
      pos_ = len_;
      if (!fill()) return error_ ? Status::kError : Status::kLine;
      continue;
    }
    sink(buf_.data() + pos_, end - pos_);
    pos_ = end + 1;
    if (buf_[end] == '\r') {
      // The LF of a CR LF pair may lie in the next buffer.
      if (!fill()) return error_ ? Status::kError : Status::kLine;
      if (buf_[pos_] == '\n') ++pos_;
    }
    return Status::kLine;
  }
}

LineReader::Status LineReader::readLine(Text& line) {
  line.clear();
  return scanLine([&](const char* p, size_t n) { line.append(p, n); });
}

LineReader::Status LineReader::skipLine() {
  return scanLine([](const char*, size_t) {});
}

namespace {

constexpr size_t kSkipBlock = 128;

// Steps over whole blocks of bytes while each ends fewer lines than are left
// to skip; gives the bytes stepped over. `p` is at the start of a line and
// `avail` bytes are readable from it. A block is p[0] .. p[kSkipBlock]; a
// LF at its start is a line of its own, and the byte behind it is looked at
// for the LF of a CR at its end. Fixed bounds, no early exit and a byte-wide
// counter (a block ends fewer than 256 lines) give the compiler vector code.
[[gnu::always_inline]] inline size_t skipBlocks(const unsigned char* p, size_t avail, uint64_t& n) {
  size_t used = 0;
  while (avail - used > kSkipBlock + 1) {
    const unsigned char* b = p + used;
    unsigned char behind = 0;
    for (size_t i = 0; i < kSkipBlock; ++i)
      behind += (b[i + 1] == '\r') | ((b[i + 1] == '\n') & (b[i] != '\r'));
    const unsigned ends = (b[0] == '\r' || b[0] == '\n') + unsigned(behind);
    if (ends >= n) break;
    n -= ends;
    used += kSkipBlock + 1;
    if (b[kSkipBlock] == '\r' && b[kSkipBlock + 1] == '\n') ++used;
  }
  return used;
}

#if defined(__x86_64__)
// Twice the vector width where the processor has it; the program is built
// for the plain instruction set of its architecture.
[[gnu::target("avx2")]] size_t skipBlocksWide(const unsigned char* p, size_t avail, uint64_t& n) {
  return skipBlocks(p, avail, n);
}
size_t skipBlocksNarrow(const unsigned char* p, size_t avail, uint64_t& n) {
  return skipBlocks(p, avail, n);
}
size_t skipBlocksHere(const unsigned char* p, size_t avail, uint64_t& n) {
  using SkipBlocks = size_t (*)(const unsigned char*, size_t, uint64_t&);
  static const SkipBlocks chosen = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? skipBlocksWide : skipBlocksNarrow;
  }();
  return chosen(p, avail, n);
}
#else
size_t skipBlocksHere(const unsigned char* p, size_t avail, uint64_t& n) {
  return skipBlocks(p, avail, n);
}
#endif

}  // namespace

// Long runs of lines (the records before the ones a screen shows) are counted
// a block at a time instead of line by line; the lines that end in the block
// where the run stops, and those at a buffer's end, are left to skipLine.
LineReader::Status LineReader::skipLines(uint64_t n) {
  while (n > 0) {
    if (!fill()) return error_ ? Status::kError : Status::kEnd;
    pos_ +=
        skipBlocksHere(reinterpret_cast<const unsigned char*>(buf_.data() + pos_), len_ - pos_, n);
    const Status st = skipLine();
    if (st != Status::kLine) return st;
    --n;
  }
  return Status::kLine;
}

}  // namespace vm
