#include "store/answer_file.h"

#include <cstdint>

#include "store/line_reader.h"

namespace vm {

namespace {

// Collects lines and hands them to the file in large pieces. The first
// refused write is remembered and everything after it is dropped.
class LineWriter {
 public:
  explicit LineWriter(OutputFile& out) : out_(out) { buf_.reserve(kChunk + 256); }

  void line(const Text& text) {
    buf_.append(text);
    buf_.append("\r\n");
    if (buf_.size() >= kChunk) flush();
  }

  // Bytes that already end their lines with CR LF. A large piece goes to
  // the file as it is, without a copy on the way.
  void bytes(const char* data, size_t n) {
    if (!ok_) return;
    if (n >= kChunk / 2) {
      if (flush()) ok_ = out_.write(data, n);
      return;
    }
    buf_.append(data, n);
    if (buf_.size() >= kChunk) flush();
  }

  bool flush() {
    if (ok_ && !buf_.empty()) ok_ = out_.write(buf_.data(), buf_.size());
    buf_.clear();
    return ok_;
  }

  bool ok() const { return ok_; }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  OutputFile& out_;
  std::string buf_;
  bool ok_ = true;
};

// Copies the first `records` records of the answer file to `writer`, every
// line with CR LF. False when the file cannot be read or ends too early (then
// `why` says so; a failure of the file system itself is its lastError).
bool copyRecords(FileSystem& files, uint64_t records, LineWriter& writer, std::string& why) {
  OpenResult opened;
  auto in = files.openRead(kAnswerFileName, opened);
  if (!in) return false;
  LineReader reader(*in);
  const auto copied = reader.copyLines(records * kLinesPerRecord, [&](const char* p, size_t n) {
    writer.bytes(p, n);
    return writer.ok();
  });
  if (copied == LineReader::Status::kEnd && writer.ok())
    why = kAnswerFileName + ": the file ends inside its last record";
  return copied == LineReader::Status::kLine && writer.ok();
}

// Writes the new "vastot.tmp": the old records, the new one, the closing
// empty line; flushed to the disk and closed. False on any failure.
bool writeTempFile(Program& p, uint64_t oldRecords, std::string& why) {
  auto out = p.files.createFresh(kTempFileName);
  if (!out) return false;
  LineWriter writer(*out);
  if (oldRecords > 0 && !copyRecords(p.files, oldRecords, writer, why)) return false;
  for (size_t q = 1; q <= kQuestionCount; ++q) writer.line(p.state.AnswerTable[q]);
  writer.line(Text());
  if (!writer.flush()) return false;
  if (!out->sync()) return false;
  return out->close();
}

}  // namespace

CountResult countRecords(Program& p) {
  auto& s = p.state;
  s.lineCount = 0;
  s.recordCount = 0;
  OpenResult opened;
  auto in = p.files.openRead(kAnswerFileName, opened);
  if (!in) return opened == OpenResult::kMissing ? CountResult::kMissing : CountResult::kFailed;
  LineReader reader(*in);
  uint64_t lines = 0;
  if (reader.countLines(lines) == LineReader::Status::kError) return CountResult::kFailed;
  s.lineCount = static_cast<Real>(lines + 1);
  s.recordCount = static_cast<Real>((lines + 1) / kLinesPerRecord);
  return CountResult::kCounted;
}

bool saveAnswers(Program& p, std::string* why) {
  // Without the lock a second program saving at the same moment could drop
  // one of the two records, but refusing would drop this player's answers
  // on every save where the file system cannot lock at all (some network
  // file systems). Saving unlocked is the lesser harm; the save itself stays
  // atomic either way.
  auto lock = p.files.lockDirectory();

  const CountResult counted = countRecords(p);
  bool ok = counted != CountResult::kFailed;
  std::string reason;
  // A file that holds bytes but not one whole record is something else's
  // data, or a damaged file: it is kept, and the save refused. Only an empty
  // file (no line at all, so lineCount is 1) is replaced.
  if (ok && counted == CountResult::kCounted && p.state.recordCount == 0 &&
      p.state.lineCount != 1) {
    ok = false;
    reason = kAnswerFileName + ": the file holds no whole record, so it is left as it is";
  }
  const uint64_t oldRecords = ok ? static_cast<uint64_t>(p.state.recordCount) : 0;
  ok = ok && writeTempFile(p, oldRecords, reason);
  ok = ok && p.files.replace(kTempFileName, kAnswerFileName);
  if (!ok) {
    if (why) *why = reason.empty() ? p.files.lastError() : reason;
    if (why && why->empty()) *why = kAnswerFileName + ": the file system refused the save";
    // "vastot.dat" has not been touched; what is left of the copy goes.
    p.files.remove(kTempFileName);
    return false;
  }
  // The new file is already in place for every reader; a failed directory
  // sync only leaves the rename's durability across a power cut unconfirmed,
  // and cannot be undone, so the save counts as made.
  p.files.syncDirectory();
  return true;
}

}  // namespace vm
