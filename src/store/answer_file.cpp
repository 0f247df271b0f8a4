#include "store/answer_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <optional>
#include <thread>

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

// Between tries of a taken lock the program rests, briefly at first (a save
// is usually over within a millisecond or two), then longer.
constexpr auto kFirstLockRetry = std::chrono::microseconds(100);
constexpr auto kLongestLockRetry = std::chrono::milliseconds(4);

// Reads another file and keeps the program responsive before every read.
// An end asked for is honoured once it has waited `grace`: a usual save
// finishes within it, so its record is kept, and a long one is abandoned
// with the old file in place.
class ResponsiveInput : public InputFile {
 public:
  using Steady = std::chrono::steady_clock;
  ResponsiveInput(std::unique_ptr<InputFile> inner, Backend& backend, Steady::duration grace)
      : inner_(std::move(inner)), backend_(backend), grace_(grace) {}
  long read(char* buf, size_t n) override {
    backend_.stayResponsive();
    if (backend_.quitRequested()) {
      const auto now = Steady::now();
      if (!endSeen_) endSeen_ = now;
      if (now - *endSeen_ >= grace_) throw ProgramEnd{};
    }
    return inner_->read(buf, n);
  }

 private:
  std::unique_ptr<InputFile> inner_;
  Backend& backend_;
  Steady::duration grace_;
  std::optional<Steady::time_point> endSeen_;
};

// How long a save may go on after an end was asked for.
constexpr auto kSaveEndGrace = std::chrono::milliseconds(500);

std::unique_ptr<InputFile> openResponsive(Program& p, OpenResult& result,
                                          ResponsiveInput::Steady::duration grace) {
  auto in = p.files.openRead(kAnswerFileName, result);
  if (!in) return nullptr;
  return std::make_unique<ResponsiveInput>(std::move(in), p.backend, grace);
}

// Copies the first `records` records of the answer file to `writer`, every
// line with CR LF. False when the file cannot be read or ends too early (then
// `why` says so; a failure of the file system itself is its lastError).
bool copyRecords(Program& p, uint64_t records, LineWriter& writer, std::string& why) {
  OpenResult opened;
  auto in = openResponsive(p, opened, kSaveEndGrace);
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
bool writeTempFile(Program& p, OutputFile& out, uint64_t oldRecords, std::string& why) {
  LineWriter writer(out);
  if (oldRecords > 0 && !copyRecords(p, oldRecords, writer, why)) return false;
  for (size_t q = 1; q <= kQuestionCount; ++q) writer.line(p.state.AnswerTable[q]);
  writer.line(Text());
  if (!writer.flush()) return false;
  if (!out.sync()) return false;
  return out.close();
}

// Waits for the lock while another program saves: the window is redrawn and
// takes its events, a close ends the program; after kLockWaitSeconds the
// save gives up. The wait is for another program, so it is measured on the
// steady clock of the machine, not on the program's own clock.
std::unique_ptr<FileLock> lockAnswerFile(Program& p, std::string& why) {
  using Steady = std::chrono::steady_clock;
  std::optional<Steady::time_point> start;
  std::chrono::microseconds rest = kFirstLockRetry;
  bool gaveUp = false;
  auto lock = p.files.lock(kLockFileName, [&] {
    if (p.backend.quitRequested()) throw ProgramEnd{};
    const auto now = Steady::now();
    if (!start) start = now;
    if (now - *start > std::chrono::duration<Real>(kLockWaitSeconds)) {
      gaveUp = true;
      return false;
    }
    p.backend.idle();
    std::this_thread::sleep_for(rest);
    rest = std::min<std::chrono::microseconds>(rest * 2, kLongestLockRetry);
    return true;
  });
  if (!lock && gaveUp) why = kLockFileName + ": another program's save held the lock too long";
  if (!lock && !gaveUp) why = p.files.lastError();
  if (!lock && why.empty()) why = kLockFileName + ": no lock can be had in this folder";
  return lock;
}

// The copy this save made, removed again unless the save put it in place,
// however the save ends. Only this save's own file goes: whatever else has
// come to stand at the name is left alone.
struct TempCopy {
  FileSystem& files;
  std::unique_ptr<OutputFile> out;
  bool placed = false;
  ~TempCopy() {
    if (!placed && out && out->isAt(kTempFileName)) files.remove(kTempFileName);
  }
};

CountResult countWithGrace(Program& p, ResponsiveInput::Steady::duration grace);

// The save itself, under the lock. On a failure `why` is set to what is
// known: the file's own fault, or else what the file system ran into (read
// before the copy is cleared away, which might change it).
bool saveLocked(Program& p, std::string& why) {
  const auto fail = [&] {
    if (why.empty()) why = p.files.lastError();
    return false;
  };
  const CountResult counted = countWithGrace(p, kSaveEndGrace);
  if (counted == CountResult::kFailed) return fail();
  // A file that holds bytes but not one whole record is something else's
  // data, or a damaged file: it is kept, and the save refused. Only an empty
  // file (no line at all, so lineCount is 1) is replaced.
  if (counted == CountResult::kCounted && p.state.recordCount == 0 && p.state.lineCount != 1) {
    why = kAnswerFileName + ": the file holds no whole record, so it is left as it is";
    return false;
  }
  TempCopy temp{p.files, p.files.createFresh(kTempFileName, kAnswerFileName)};
  if (!temp.out || !writeTempFile(p, *temp.out, p.state.recordCount, why)) return fail();
  // Under the lock nothing else touches the copy; should something all the
  // same have put another file at the name, that file is not renamed.
  if (!temp.out->isAt(kTempFileName)) {
    why = kTempFileName + ": another file took its place during the save";
    return false;
  }
  if (!p.files.replace(kTempFileName, kAnswerFileName)) return fail();
  temp.placed = true;
  // The new file is already in place for every reader; a failed directory
  // sync only leaves the rename's durability across a power cut unconfirmed,
  // and cannot be undone, so the save counts as made.
  p.files.syncDirectory();
  return true;
}

}  // namespace

std::unique_ptr<InputFile> openAnswerFile(Program& p, OpenResult& result) {
  return openResponsive(p, result, ResponsiveInput::Steady::duration::zero());
}

namespace {

CountResult countWithGrace(Program& p, ResponsiveInput::Steady::duration grace) {
  auto& s = p.state;
  s.lineCount = 0;
  s.recordCount = 0;
  OpenResult opened;
  auto in = openResponsive(p, opened, grace);
  if (!in) return opened == OpenResult::kMissing ? CountResult::kMissing : CountResult::kFailed;
  LineReader reader(*in);
  uint64_t lines = 0;
  if (reader.countLines(lines) == LineReader::Status::kError) return CountResult::kFailed;
  s.lineCount = lines + 1;
  s.recordCount = s.lineCount / kLinesPerRecord;
  return CountResult::kCounted;
}

}  // namespace

CountResult countRecords(Program& p) {
  return countWithGrace(p, ResponsiveInput::Steady::duration::zero());
}

bool saveAnswers(Program& p, std::string* why) {
  std::string reason;
  bool saved = false;
  // Without the lock a second program saving at the same moment could
  // unlink this one's copy or rename its own half-written one into place;
  // refusing loses nothing stored, and these answers stay on screen.
  if (auto lock = lockAnswerFile(p, reason)) {
    try {
      saved = saveLocked(p, reason);
    } catch (const std::bad_alloc&) {
      reason = "out of memory during the save";  // the copy went with the unwinding
    }
  }
  if (!saved && why) {
    *why = reason.empty() ? p.files.lastError() : reason;
    if (why->empty()) *why = kAnswerFileName + ": the file system refused the save";
  }
  return saved;
}

}  // namespace vm
