#include "store/line_reader.h"

#include <string.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vm {

LineReader::LineReader(InputFile& in, size_t bufferSize)
    : in_(in), size_(bufferSize > 0 ? bufferSize : 1) {}

bool LineReader::fill() {
  if (pos_ < len_) return true;
  if (eof_ || error_) return false;
  // Made at the first read: a reader that never reads (a count kept from
  // before) costs nothing.
  if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(size_);
  const long n = in_.read(buf_.get(), size_);
  consumed_ += len_;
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

// The same count, by the scan in use (defined with the scans below).
LineEnds countLineEndsHere(const char* p, size_t n);

// Counts line ends and notes a place behind every `every`-th one.
struct Marker {
  uint64_t lines;
  uint64_t next;  // the line whose end is noted next
  uint64_t every;
  std::vector<uint64_t>& places;
  // `count` ends from `offset` on.
  void ends(uint64_t offset, uint64_t count) {
    for (; lines + count >= next; next += every)
      places.push_back(LineReader::place(offset, next - lines));
    lines += count;
  }
  // One end, which `offset` is behind.
  void end(uint64_t offset) {
    if (++lines != next) return;
    places.push_back(LineReader::place(offset, 0));
    next += every;
  }
};

// The wide count of whole chunks with places (none where the wide scan is
// not built).
size_t countChunksHere(const unsigned char* p, size_t avail, uint64_t base, Marker& m);

}  // namespace

bool LineReader::startAt(uint64_t offset) {
  if (!in_.seek(offset)) return false;
  start_ = offset;
  consumed_ = 0;
  pos_ = 0;
  len_ = 0;
  eof_ = false;
  error_ = false;
  crAt_ = kUnknown;
  lfAt_ = kUnknown;
  slowFill_ = UINT64_MAX;
  return true;
}

LineReader::Status LineReader::copyLines(uint64_t count, const Output& out) {
  Copied copied;
  return copyLines(count, out, copied);
}

LineReader::Status LineReader::copyLines(uint64_t count, const Output& rawOut, Copied& copied) {
  const auto out = [&](const char* p, size_t n) {
    copied.bytes += n;
    return rawOut(p, n);
  };
  // A line end handed on: one more line, and perhaps a mark behind it.
  const auto ended = [&] {
    if (++copied.lines % copied.every == 0) copied.bytesAtMark = copied.bytes;
  };
  bool open = false;  // a line was handed on in part, its end not yet
  while (count > 0) {
    if (!fill()) {
      if (error_) return Status::kError;
      // The last line of a file may lack a line end; it still counts.
      if (!open) return Status::kEnd;
      if (!out("\r\n", 2)) return Status::kError;
      ended();
      return --count == 0 ? Status::kLine : Status::kEnd;
    }
    // The usual file has CR LF throughout: a buffer whose line ends are all
    // CR LF, and that does not hold the last line wanted, goes on whole. A
    // CR at its very end waits, since its LF may come in the next buffer.
    if (fills_ != slowFill_) {
      const size_t stop = buf_[len_ - 1] == '\r' ? len_ - 1 : len_;
      if (stop > pos_) {
        const char* p = buf_.get() + pos_;
        const LineEnds e = countLineEndsHere(p, stop - pos_);
        if (e.cr == e.crLf && e.lf == e.crLf && e.crLf < count) {
          const uint64_t before = copied.lines, bytesBefore = copied.bytes;
          if (!out(p, stop - pos_)) return Status::kError;
          copied.lines += e.crLf;
          const uint64_t mark = copied.lines - copied.lines % copied.every;
          if (mark > before) {
            // Behind the (copied.lines - mark + 1)-th LF from the end.
            size_t end = stop - pos_;
            for (uint64_t k = copied.lines - mark + 1; k > 0; --k)
              end = static_cast<size_t>(static_cast<const char*>(::memrchr(p, '\n', end)) - p);
            copied.bytesAtMark = bytesBefore + end + 1;
          }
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
          if (!rawOut(p, end)) return Status::kError;
          // The marks line by line: only the last buffer of a copy comes here.
          for (size_t i = 0, from = 0; i < end; ++i) {
            if (p[i] != '\n') continue;
            copied.bytes += i + 1 - from;
            from = i + 1;
            ended();
          }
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
    ended();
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
      const void* hit = std::memchr(buf_.get() + pos_, c, len_ - pos_);
      at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - buf_.get()) : len_;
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
      sink(buf_.get() + pos_, len_ - pos_);
      pos_ = len_;
      if (!fill()) return error_ ? Status::kError : Status::kLine;
      continue;
    }
    sink(buf_.get() + pos_, end - pos_);
    pos_ = end + 1;
    if (buf_[end] == '\r') {
      // The LF of a CR LF pair may lie in the next buffer.
      if (!fill()) return error_ ? Status::kError : Status::kLine;
      if (buf_[pos_] == '\n') ++pos_;
    }
    return Status::kLine;
  }
}

LineReader::Status LineReader::readLine(Text& line, size_t limit) {
  line.clear();
  return scanLine([&](const char* p, size_t n) {
    if (line.size() < limit) line.append(p, std::min(n, limit - line.size()));
  });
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
// Where the processor has AVX2, the line ends are found 32 bytes at a time;
// the program itself is built for the plain instruction set of its
// architecture, so the wide code is chosen when it first runs.
#define VM_WIDE [[gnu::target("avx2,popcnt,bmi")]]

// A 0xFF lane where a line end finishes: at a LF, or at a CR that no LF
// follows. Counting the last byte of each end keeps a CR LF one end, and a
// LF at the start of the range (the second half of a pair cut off before it)
// still counts. p[32] is looked at, so 33 bytes must be readable.
VM_WIDE [[gnu::always_inline]] inline __m256i lineEndsAt(const unsigned char* p) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  const __m256i lf = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('\n'));
  const __m256i cr = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('\r'));
  const __m256i lfNext = _mm256_cmpeq_epi8(next, _mm256_set1_epi8('\n'));
  return _mm256_or_si256(lf, _mm256_andnot_si256(lfNext, cr));
}

// The sum of a vector's 32 byte lanes.
VM_WIDE [[gnu::always_inline]] inline size_t sumOfLanes(__m256i lanes) {
  const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
  const __m128i half =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<size_t>(_mm_cvtsi128_si64(half)) +
         static_cast<size_t>(_mm_extract_epi64(half, 1));
}

// The line ends of the 1 KiB from p on, summed in byte lanes (at most 32
// each) and added up once; p[1024] is looked at.
constexpr size_t kChunk = 1024;
VM_WIDE [[gnu::always_inline]] inline uint64_t endsInChunk(const unsigned char* p) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i a = zero, b = zero, c = zero, d = zero;
  for (size_t i = 0; i < kChunk; i += 128) {
    a = _mm256_sub_epi8(a, lineEndsAt(p + i));
    b = _mm256_sub_epi8(b, lineEndsAt(p + i + 32));
    c = _mm256_sub_epi8(c, lineEndsAt(p + i + 64));
    d = _mm256_sub_epi8(d, lineEndsAt(p + i + 96));
  }
  return sumOfLanes(_mm256_add_epi8(_mm256_add_epi8(a, b), _mm256_add_epi8(c, d)));
}

// As skipBlocks, but it lands exactly: when the n-th line ends within reach
// it steps behind that end and leaves n at 0. Otherwise it stops near the
// end of `avail` with n > 0, at a line start or between the CR and LF of a
// pair; that CR was not counted, so the LF, which skipLine then takes for a
// line end of its own, stands for the pair.
VM_WIDE size_t skipBlocksWide(const unsigned char* p, size_t avail, uint64_t& n) {
  if (n == 0) return 0;
  size_t used = 0;
  // While more lines are left than a chunk has bytes, no line can end the
  // run inside it.
  // Chunks that start on a 32-byte boundary split fewer loads across cache
  // lines; the bytes before the boundary are few enough not to end the run.
  if (n > kChunk + 32 && avail > kChunk + 64) {
    for (; reinterpret_cast<uintptr_t>(p + used) % 32 != 0; ++used)
      n -= p[used] == '\n' || (p[used] == '\r' && p[used + 1] != '\n');
  }
  while (n > kChunk && avail - used > kChunk) {
    n -= endsInChunk(p + used);
    used += kChunk;
  }
  // Near the end of the run, 64 bytes at a time as a bit mask, so the n-th
  // end can be picked out of it.
  while (avail - used > 64) {
    const auto low = static_cast<uint32_t>(_mm256_movemask_epi8(lineEndsAt(p + used)));
    const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(lineEndsAt(p + used + 32)));
    uint64_t ends = uint64_t(high) << 32 | low;
    const auto count = static_cast<uint64_t>(__builtin_popcountll(ends));
    if (count < n) {
      n -= count;
      used += 64;
      continue;
    }
    // The n-th set bit: halves, quarters and bytes by their counts first.
    unsigned at = 0;
    for (unsigned width = 32; width >= 8; width /= 2) {
      const uint64_t low = ends & ((uint64_t{1} << width) - 1);
      const auto inLow = static_cast<uint64_t>(__builtin_popcountll(low));
      if (n > inLow) {
        n -= inLow;
        ends >>= width;
        at += width;
      } else {
        ends = low;
      }
    }
    for (uint64_t k = n; k > 1; --k) ends &= ends - 1;
    used += at + static_cast<size_t>(__builtin_ctzll(ends)) + 1;
    n = 0;
    return used;
  }
  return used;
}
// countLineEnds 32 bytes at a time: CR, LF, and CR directly followed by LF.
VM_WIDE LineEnds countLineEndsWide(const char* s, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  LineEnds e;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i crByte = _mm256_set1_epi8('\r');
  const __m256i lfByte = _mm256_set1_epi8('\n');
  size_t i = 0;
  // Byte lanes count up to 255: a run of at most 255 blocks is summed once.
  while (i + 33 <= n) {
    __m256i cr = zero, lf = zero, crLf = zero;
    for (int k = 0; k < 255 && i + 33 <= n; ++k, i += 32) {
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
      const __m256i isCr = _mm256_cmpeq_epi8(here, crByte);
      cr = _mm256_sub_epi8(cr, isCr);
      lf = _mm256_sub_epi8(lf, _mm256_cmpeq_epi8(here, lfByte));
      crLf = _mm256_sub_epi8(crLf, _mm256_and_si256(isCr, _mm256_cmpeq_epi8(next, lfByte)));
    }
    e.cr += sumOfLanes(cr);
    e.lf += sumOfLanes(lf);
    e.crLf += sumOfLanes(crLf);
  }
  for (; i < n; ++i) {
    e.cr += p[i] == '\r';
    e.lf += p[i] == '\n';
    e.crLf += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n';
  }
  return e;
}
// Counts the line ends of whole 1 KiB chunks (and of the bytes before the
// first 32-byte boundary) as skipBlocksWide does, and notes a place for every
// multiple of the marker's step: the chunk's start and how many ends into it
// the multiple falls, so that no chunk is looked at twice. `base` is the
// offset of p in the file. Leaves fewer than a chunk's bytes.
VM_WIDE size_t countChunksWide(const unsigned char* p, size_t avail, uint64_t base, Marker& m) {
  size_t used = 0;
  if (avail > kChunk + 64) {
    for (; reinterpret_cast<uintptr_t>(p + used) % 32 != 0; ++used)
      if (p[used] == '\n' || (p[used] == '\r' && p[used + 1] != '\n')) m.end(base + used + 1);
  }
  while (avail - used > kChunk) {
    m.ends(base + used, endsInChunk(p + used));
    used += kChunk;
  }
  return used;
}
#undef VM_WIDE

size_t skipBlocksNarrow(const unsigned char* p, size_t avail, uint64_t& n) {
  return skipBlocks(p, avail, n);
}

bool processorHasWideScan() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("bmi");
  }();
  return has;
}

LineScan& scanInUse() {
  static LineScan scan = processorHasWideScan() ? LineScan::kWide : LineScan::kNarrow;
  return scan;
}

size_t skipBlocksHere(const unsigned char* p, size_t avail, uint64_t& n) {
  return scanInUse() == LineScan::kWide ? skipBlocksWide(p, avail, n)
                                        : skipBlocksNarrow(p, avail, n);
}

LineEnds countLineEndsHere(const char* p, size_t n) {
  return scanInUse() == LineScan::kWide ? countLineEndsWide(p, n) : countLineEnds(p, n);
}

size_t countChunksHere(const unsigned char* p, size_t avail, uint64_t base, Marker& m) {
  return countChunksWide(p, avail, base, m);
}
#else
bool processorHasWideScan() {
  return false;
}

LineScan& scanInUse() {
  static LineScan scan = LineScan::kNarrow;
  return scan;
}

size_t skipBlocksHere(const unsigned char* p, size_t avail, uint64_t& n) {
  return skipBlocks(p, avail, n);
}

LineEnds countLineEndsHere(const char* p, size_t n) {
  return countLineEnds(p, n);
}

size_t countChunksHere(const unsigned char*, size_t, uint64_t, Marker&) {
  return 0;
}
#endif

}  // namespace

bool lineScanAvailable(LineScan scan) {
  return scan == LineScan::kNarrow || processorHasWideScan();
}

bool useLineScan(LineScan scan) {
  if (!lineScanAvailable(scan)) return false;
  scanInUse() = scan;
  return true;
}

LineScan lineScanInUse() {
  return scanInUse();
}

LineReader::Status LineReader::skipLines(uint64_t n) {
  return skipCounting(n);
}

LineReader::Status LineReader::countLines(uint64_t& lines) {
  // As many lines as there can be: the skip always ends at the end of the
  // file, and what it did not use up tells how many it stepped over.
  uint64_t left = UINT64_MAX;
  const Status st = skipCounting(left);
  lines = UINT64_MAX - left;
  return st == Status::kError ? Status::kError : Status::kEnd;
}

bool LineReader::goTo(uint64_t where) {
  if (!startAt(offsetOf(where))) return false;
  const uint64_t lines = where & 2047;
  return lines == 0 || skipLines(lines) == Status::kLine;
}

LineReader::Status LineReader::countLines(uint64_t& lines, uint64_t every,
                                          std::vector<uint64_t>& places) {
  lines = 0;
  if (lineScanInUse() == LineScan::kWide) {
    Marker m{0, every, every, places};
    for (;;) {
      if (!fill()) {
        lines = m.lines;
        return error_ ? Status::kError : Status::kEnd;
      }
      pos_ += countChunksHere(reinterpret_cast<const unsigned char*>(buf_.get() + pos_),
                              len_ - pos_, offset(), m);
      // What the chunks left of this buffer, and the line across its end,
      // line by line.
      for (const uint64_t fill = fills_; fills_ == fill;) {
        const Status st = skipLine();
        if (st == Status::kError) return st;
        if (st == Status::kEnd) {
          lines = m.lines;
          return st;
        }
        m.end(offset());
      }
    }
  }
  for (;;) {
    uint64_t left = every;
    const Status st = skipCounting(left);
    lines += every - left;
    if (st == Status::kError) return Status::kError;
    if (st != Status::kLine) return Status::kEnd;
    places.push_back(place(offset(), 0));
  }
}

// Long runs of lines (the records before the ones a screen shows, or a whole
// file being counted) are stepped over a block at a time instead of line by
// line; what the blocks leave over, and the line across a buffer's end, is
// left to skipLine.
LineReader::Status LineReader::skipCounting(uint64_t& n) {
  while (n > 0) {
    if (!fill()) return error_ ? Status::kError : Status::kEnd;
    pos_ +=
        skipBlocksHere(reinterpret_cast<const unsigned char*>(buf_.get() + pos_), len_ - pos_, n);
    if (n == 0) return Status::kLine;
    const Status st = skipLine();
    if (st != Status::kLine) return st;
    --n;
  }
  return Status::kLine;
}

}  // namespace vm
