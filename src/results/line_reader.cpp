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
  return true;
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

}  // namespace vm
