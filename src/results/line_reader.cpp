#include "results/line_reader.h"

#include <cstring>

namespace vm {

LineReader::LineReader(InputFile& in, size_t bufferSize) : in_(in), buf_(bufferSize) {}

bool LineReader::fill() {
  if (pos_ < len_) return true;
  if (eof_ || error_) return false;
  const long n = in_.read(buf_.data(), buf_.size());
  pos_ = 0;
  len_ = 0;
  if (n < 0) {
    error_ = true;
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  len_ = static_cast<size_t>(n);
  return true;
}

bool LineReader::atEnd() {
  return !fill();
}

template <typename Sink>
LineReader::Status LineReader::scanLine(Sink&& sink) {
  if (!fill()) return error_ ? Status::kError : Status::kEnd;
  for (;;) {
    const char* start = buf_.data() + pos_;
    const size_t avail = len_ - pos_;
    // Look for the nearest CR or LF in what is buffered.
    const void* cr = std::memchr(start, '\r', avail);
    const void* lf = std::memchr(start, '\n', avail);
    const char* end = nullptr;
    if (cr && lf)
      end = static_cast<const char*>(cr < lf ? cr : lf);
    else
      end = static_cast<const char*>(cr ? cr : lf);
    if (!end) {
      sink(start, avail);
      pos_ = len_;
      if (!fill()) return error_ ? Status::kError : Status::kLine;
      continue;
    }
    sink(start, static_cast<size_t>(end - start));
    pos_ += static_cast<size_t>(end - start) + 1;
    if (*end == '\r') {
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

}  // namespace vm
