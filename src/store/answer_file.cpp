#include "store/answer_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "platform/messages.h"

#include "platform/memory_file_system.h"
#include "store/answer_store.h"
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

  // Keeps only the first `size` bytes handed on; what comes next goes behind.
  bool cutTo(uint64_t size) {
    if (flush()) ok_ = out_.cutTo(size);
    return ok_;
  }

  bool ok() const { return ok_; }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  OutputFile& out_;
  std::string buf_;
  bool ok_ = true;
};

// Copies `records` records from `reader` to `writer`, every line with CR LF.
LineReader::Status copyRecords(LineReader& reader, uint64_t records, LineWriter& writer) {
  return reader.copyLines(records * kLinesPerRecord, [&](const char* p, size_t n) {
    writer.bytes(p, n);
    return writer.ok();
  });
}

using Content = std::function<bool(LineWriter&)>;

// The new record and the closing empty line.
bool appendNew(LineWriter& writer, const AnswerRecord& record) {
  for (const Text& line : record) writer.line(line);
  writer.line(Text());
  return true;
}

// Writes `content` to the new "vastot.tmp", flushed to the disk and closed.
// False on any failure.
bool writeTempFile(OutputFile& out, const Content& content) {
  LineWriter writer(out);
  if (!content(writer)) return false;
  if (!writer.flush()) return false;
  if (!out.sync()) return false;
  return out.close();
}

// Between tries of a taken lock the program rests, briefly at first (a save
// is usually over within a millisecond or two), then longer.
constexpr auto kFirstLockRetry = std::chrono::microseconds(100);
constexpr auto kLongestLockRetry = std::chrono::milliseconds(4);

// Takes the lock of every change, waiting up to kLockWaitSeconds for another
// program's save; the file system's own wait (a window that stays live)
// runs between the tries. The wait is for another program, so it is
// measured on the file system's wait clock, which is the machine's steady
// clock unless a test keeps time itself.
std::unique_ptr<FileLock> lockAnswerFile(FileSystem& files, std::string& why) {
  const auto deadline = files.waitClockNow() + std::chrono::seconds(kLockWaitSeconds);
  std::chrono::microseconds rest = kFirstLockRetry;
  bool gaveUp = false;
  // Everyone who may change the answer file must be able to lock it.
  files.shareLockFile(kLockFileName, kAnswerFileName);
  auto lock = files.lock(kLockFileName, [&] {
    if (files.waitClockNow() > deadline) {
      gaveUp = true;
      return false;
    }
    files.restBeforeRetry(rest);
    rest = std::min<std::chrono::microseconds>(rest * 2, kLongestLockRetry);
    return true;
  });
  if (lock) return lock;
  why = gaveUp ? files.shownName(kLockFileName) + ": " +
                     std::string(message("another program's save held the lock too long"))
               : files.lastError();
  if (why.empty())
    why = files.shownName(kLockFileName) + ": " +
          std::string(message("no lock can be had in this folder"));
  return nullptr;
}

// The copy a change made, removed again unless the change put it in place,
// however it ends. Only its own file goes: whatever else has come to stand
// at the name is left alone.
struct TempCopy {
  FileSystem& files;
  std::unique_ptr<OutputFile> out;
  bool placed = false;
  ~TempCopy() {
    if (!placed && out && out->isAt(kTempFileName)) files.remove(kTempFileName);
  }
};

// The one way the answer file is ever changed, for a save and a removal
// alike: under the lock, `count` looks at the file as it is and may refuse;
// then `content` is written to a fresh "vastot.tmp" with the permissions of
// "vastot.dat", which is renamed over "vastot.dat" in one step. False when
// anything failed or was refused: "vastot.dat" is then byte for byte as it
// was and no copy remains, and `why`, when given, holds one line: `reason`
// when the steps gave one, else what the file system said.
bool changeAnswerFile(FileSystem& files, const std::function<bool()>& count, const Content& content,
                      const std::string& reason, std::string* why) {
  // Told before the copy is cleared away, which might change lastError.
  const auto failed = [&](const std::string& own) {
    if (!why) return false;
    *why = !own.empty() ? own : !reason.empty() ? reason : files.lastError();
    if (why->empty())
      *why = files.shownName(kAnswerFileName) + ": " +
             std::string(message("the file system refused the save"));
    return false;
  };
  // Without the lock a second program saving at the same moment could
  // unlink this one's copy or rename its own half-written one into place;
  // refusing loses nothing stored, and the answers stay in memory.
  std::string lockWhy;
  const auto lock = lockAnswerFile(files, lockWhy);
  if (!lock) return failed(lockWhy);
  try {
    if (!count()) return failed("");
    TempCopy temp{files, files.createFresh(kTempFileName, kAnswerFileName)};
    if (!temp.out || !writeTempFile(*temp.out, content)) return failed("");
    // Under the lock nothing else touches the copy; should something all
    // the same have put another file at the name, that file is not renamed.
    if (!temp.out->isAt(kTempFileName))
      return failed(files.shownName(kTempFileName) + ": " +
                    std::string(message("another file took its place during the save")));
    if (!files.replace(kTempFileName, kAnswerFileName)) return failed("");
    temp.placed = true;
  } catch (const std::bad_alloc&) {
    return failed(message("out of memory during the save"));  // the copy went with the unwinding
  }
  // The new file is already in place for every reader; a failed directory
  // sync only leaves the rename's durability across a power cut unconfirmed,
  // and cannot be undone, so the change counts as made.
  files.syncDirectory();
  return true;
}

// One record as a removal compares it: its digest, and its name on the way.
class RecordSeen {
 public:
  explicit RecordSeen(Text& name) : name_(name) { name_.clear(); }
  // Takes the record's pieces as copyLines hands them: every line with CR
  // LF, so the name is what comes before the first CR.
  bool add(const char* p, size_t n) {
    digest.add(p, n);
    if (inName_) {
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', n));
      const size_t line = cr ? static_cast<size_t>(cr - p) : n;
      name_.append(p, std::min(line, kLineKeptBytes - std::min(kLineKeptBytes, name_.size())));
      inName_ = cr == nullptr;
    }
    return true;
  }
  RecordDigest digest;

 private:
  Text& name_;
  bool inName_ = true;
};

std::unique_ptr<InputFile> openAnswerFile(FileSystem& files) {
  OpenResult result;
  return files.openRead(kAnswerFileName, result);
}

}  // namespace

void RecordDigest::add(const char* data, size_t n) {
  bytes_ += n;
  for (size_t i = 0; i < n; ++i) {
    hash_ ^= static_cast<unsigned char>(data[i]);
    hash_ *= 0x100000001b3;
  }
}

bool lookAtRecord(FileSystem& files, uint64_t number, Text& name, RecordDigest& digest) {
  auto in = openAnswerFile(files);
  if (!in || number < 1) return false;
  LineReader reader(*in);
  RecordSeen seen(name);
  if ((number > 1 &&
       reader.skipLines((number - 1) * kLinesPerRecord) != LineReader::Status::kLine) ||
      reader.copyLines(kLinesPerRecord, [&](const char* p, size_t n) { return seen.add(p, n); }) !=
          LineReader::Status::kLine)
    return false;
  digest = seen.digest;
  return true;
}

ScanReport scanRecords(FileSystem& files, const std::function<bool()>& start,
                       const std::function<bool(const AnswerRecord&)>& record) {
  using Status = LineReader::Status;
  ScanReport report;
  OpenResult opened;
  auto in = files.openRead(kAnswerFileName, opened);
  if (!in) {
    report.outcome =
        opened == OpenResult::kMissing ? StoreOutcome::kMissing : StoreOutcome::kFailed;
    return report;
  }
  LineReader reader(*in);
  AnswerRecord rec;
  const size_t lines = rec.size();
  for (;;) {
    size_t got = 0;
    Status st = Status::kLine;
    // Of a longer line the first kLineKeptBytes are handed on, as the game
    // shows it: a line of gigabytes costs no more memory than any other.
    // One byte more is read to tell a cut line from one of just that length.
    while (got < lines && (st = reader.readLine(rec[got], kLineKeptBytes + 1)) == Status::kLine) {
      if (rec[got].size() > kLineKeptBytes) {
        rec[got].resize(kLineKeptBytes);
        ++report.linesCut;
      }
      ++got;
    }
    if (st == Status::kError) {
      report.outcome = StoreOutcome::kFailed;
      return report;
    }
    const bool first = report.records == 0;
    if (got < lines) {
      // The file has ended. A record lacking only its last line still counts
      // (the closing empty line and one more make a record in the count);
      // fewer lines are the closing line, or lines no reader counts.
      const bool cut = got == lines - 1;
      const bool closing = got == 0 || (got == 1 && rec[0].empty());
      // The whole file is these `got` lines: counted as got + 1.
      if (first && holdsNoWholeRecord(got + 1)) {
        report.outcome = StoreOutcome::kNotAnswerFile;
        return report;
      }
      if (first && !start()) {
        report.outcome = StoreOutcome::kStopped;
        return report;
      }
      if (cut) {
        rec[got].clear();
        report.lastRecordCut = true;
        if (!record(rec)) {
          report.outcome = StoreOutcome::kStopped;
          return report;
        }
        ++report.records;
      } else if (!closing) {
        report.linesAfterRecords = got;
      }
      report.outcome = StoreOutcome::kDone;
      return report;
    }
    if ((first && !start()) || !record(rec)) {
      report.outcome = StoreOutcome::kStopped;
      return report;
    }
    ++report.records;
  }
}

bool appendRecord(FileSystem& files, const AnswerRecord& record, std::string* why) {
  std::string reason;
  // The file is read once: every line is copied and counted, and the copy
  // is then cut behind the last whole record, where a count made first
  // would have stopped it. The refusals are those of such a count.
  const auto count = [] { return true; };
  const auto content = [&](LineWriter& writer) {
    OpenResult opened;
    auto in = files.openRead(kAnswerFileName, opened);
    if (!in) return opened == OpenResult::kMissing && appendNew(writer, record);
    LineReader reader(*in);
    LineReader::Copied copied;
    copied.every = kLinesPerRecord;
    const auto st = reader.copyLines(
        UINT64_MAX,
        [&](const char* p, size_t n) {
          writer.bytes(p, n);
          return writer.ok();
        },
        copied);
    if (st == LineReader::Status::kError) return false;
    // L lines count as L + 1, and floor((L + 1) / 100) records.
    const uint64_t lineCount = copied.lines + 1;
    const uint64_t records = lineCount / kLinesPerRecord;
    // Something else's data, or a damaged file: it is kept, and the save
    // refused. Only an empty file is replaced.
    if (holdsNoWholeRecord(lineCount)) {
      reason = files.shownName(kAnswerFileName) + ": " +
               std::string(message("the file holds no whole record, so it is left as it is"));
      return false;
    }
    if (records * kLinesPerRecord > copied.lines) {
      reason = files.shownName(kAnswerFileName) + ": " +
               std::string(message("the file ends inside its last record"));
      return false;
    }
    return writer.cutTo(copied.bytesAtMark) && appendNew(writer, record);
  };
  return changeAnswerFile(files, count, content, reason, why);
}

RemoveResult removeRecord(FileSystem& files, uint64_t number, const RecordDigest* expected) {
  RemoveResult r;
  using Status = LineReader::Status;
  const auto count = [&] {
    const RecordCount counted = LocalAnswerStore(files).count();
    if (counted.result != StoreOutcome::kDone) {
      r.outcome = counted.result;
      return false;
    }
    r.records = counted.recordCount;
    if (holdsNoWholeRecord(counted.lineCount)) {
      r.outcome = StoreOutcome::kNotAnswerFile;
      return false;
    }
    if (number < 1 || number > r.records) {
      r.outcome = StoreOutcome::kNoSuchRecord;
      return false;
    }
    return true;
  };
  const auto content = [&](LineWriter& writer) {
    auto in = openAnswerFile(files);
    if (!in) return false;
    LineReader reader(*in);
    // A file that ends early, or holds more than its records and the empty
    // closing line, is not what the count made of it: nothing is removed
    // from it, since the save would drop what follows the records.
    const auto whole = [&](Status st) {
      if (st == Status::kEnd) r.outcome = StoreOutcome::kDamaged;
      return st == Status::kLine && writer.ok();
    };
    if (!whole(copyRecords(reader, number - 1, writer))) return false;
    RecordSeen seen(r.name);
    if (!whole(reader.copyLines(kLinesPerRecord,
                                [&](const char* p, size_t n) { return seen.add(p, n); })))
      return false;
    if (expected && !(seen.digest == *expected)) {
      r.outcome = StoreOutcome::kChanged;
      return false;
    }
    if (!whole(copyRecords(reader, r.records - number, writer))) return false;
    // Nothing may follow but the closing empty line.
    Text closing;
    Status st = reader.readLine(closing);
    if (st == Status::kLine && closing.empty()) st = reader.skipLine();
    if (st == Status::kError) return false;
    if (st == Status::kLine) {
      r.outcome = StoreOutcome::kDamaged;
      return false;
    }
    // No record left: an empty file, which a save replaces as it would a
    // missing one (a lone closing line would count as a damaged file).
    if (r.records > 1) writer.line(Text());
    return true;
  };
  if (changeAnswerFile(files, count, content, "", &r.why)) r.outcome = StoreOutcome::kDone;
  return r;
}

namespace {

// Appends all of `in` to `bytes`; false when a read fails.
bool readWhole(InputFile& in, std::string& bytes) {
  char buf[64 * 1024];
  for (;;) {
    const long n = in.read(buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) return false;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

// The lines of checkOfferedFile, at any size.
OfferCheck checkLines(std::string_view bytes) {
  OfferCheck c;
  uint64_t lines = 0;
  bool closed = false;  // the closing empty line has been read
  size_t at = 0;
  while (at < bytes.size()) {
    const auto fault = [&](OfferFault f) {
      c.fault = f;
      c.line = lines + 1;
      c.records = 0;
      return c;
    };
    if (closed) return fault(OfferFault::kCutRecord);
    size_t end = at;
    while (end < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[end]);
      if (b < 0x20 || b > 0xA5) break;
      ++end;
    }
    if (end == bytes.size() || (bytes[end] != '\r' && bytes[end] != '\n'))
      return fault(end == bytes.size() ? OfferFault::kLineEnd : OfferFault::kByte);
    if (bytes[end] != '\r' || end + 1 >= bytes.size() || bytes[end + 1] != '\n')
      return fault(OfferFault::kLineEnd);
    const size_t length = end - at;
    const bool name = lines % kLinesPerRecord == 0;
    if (length == 0) {
      if (!name) return fault(OfferFault::kEmptyLine);
      closed = true;
    } else if (name && length > kNameLineBytes) {
      return fault(OfferFault::kNameTooLong);
    } else if (!name && length > kAnswerLineBytes) {
      return fault(OfferFault::kLineTooLong);
    }
    if (!closed) ++lines;
    at = end + 2;
  }
  if (lines % kLinesPerRecord != 0) {
    c.fault = OfferFault::kCutRecord;
    c.line = lines - lines % kLinesPerRecord + 1;
    return c;
  }
  if (lines == 0) {
    c.fault = OfferFault::kNoRecord;
    return c;
  }
  c.records = lines / kLinesPerRecord;
  return c;
}

}  // namespace

OfferCheck checkOfferedFile(std::string_view bytes) {
  if (bytes.size() > kLargestOfferedFile) return {OfferFault::kTooLarge, 0, 0};
  return checkLines(bytes);
}

uint64_t recordsOfOfferedFile(std::string_view bytes) {
  return checkOfferedFile(bytes).records;
}

StoreOutcome readAnswerFile(FileSystem& files, std::string& bytes, std::string* why) {
  bytes.clear();
  std::string lockWhy;
  const auto lock = lockAnswerFile(files, lockWhy);
  if (!lock) {
    if (why) *why = lockWhy;
    return StoreOutcome::kFailed;
  }
  OpenResult opened;
  auto in = files.openRead(kAnswerFileName, opened);
  if (!in) {
    if (opened == OpenResult::kMissing) return StoreOutcome::kMissing;
    if (why)
      *why = files.shownName(kAnswerFileName) + ": " +
             std::string(message("the file cannot be opened"));
    return StoreOutcome::kFailed;
  }
  if (readWhole(*in, bytes)) return StoreOutcome::kDone;
  bytes.clear();
  if (why)
    *why =
        files.shownName(kAnswerFileName) + ": " + std::string(message("the file cannot be read"));
  return StoreOutcome::kFailed;
}

StoreOutcome replaceAnswerFile(FileSystem& files, std::string_view bytes, uint64_t* records,
                               std::string* why) {
  const uint64_t whole = recordsOfOfferedFile(bytes);
  if (records) *records = whole;
  if (whole == 0) return StoreOutcome::kNotAnswerFile;
  // The file it takes the place of is opened under the lock, though nothing
  // of it is kept: a shared room writes only over the file it was shown.
  const auto count = [&] {
    OpenResult opened;
    return files.openRead(kAnswerFileName, opened) != nullptr || opened == OpenResult::kMissing;
  };
  const auto content = [&](LineWriter& writer) {
    writer.bytes(bytes.data(), bytes.size());
    return writer.ok();
  };
  return changeAnswerFile(files, count, content, "", why) ? StoreOutcome::kDone
                                                          : StoreOutcome::kFailed;
}

namespace {

// The records of a file that checkOfferedFile takes, each with its CR LFs.
std::vector<std::string_view> recordsOf(std::string_view bytes) {
  std::vector<std::string_view> out;
  size_t start = 0, at = 0;
  int lines = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == at) break;  // the closing empty line
    at = end + 2;
    if (++lines == kLinesPerRecord) {
      out.push_back(bytes.substr(start, at - start));
      start = at;
      lines = 0;
    }
  }
  return out;
}

}  // namespace

AddResult addOfferedFile(FileSystem& files, std::string_view bytes) {
  AddResult r;
  if (checkOfferedFile(bytes).fault != OfferFault::kNone) {
    r.outcome = StoreOutcome::kNotAnswerFile;
    return r;
  }
  const std::vector<std::string_view> offered = recordsOf(bytes);
  std::string stored;
  bool damaged = false;
  const auto count = [&] {
    OpenResult opened;
    auto in = files.openRead(kAnswerFileName, opened);
    if (!in) {
      if (opened == OpenResult::kMissing) return true;
      r.why = kAnswerFileName + ": " + std::string(message("the file cannot be opened"));
      return false;
    }
    if (!readWhole(*in, stored)) {
      r.why = kAnswerFileName + ": " + std::string(message("the file cannot be read"));
      return false;
    }
    // Records go only after whole records of the game's own form: anything
    // else would be cut or shifted by the records added behind it.
    const OfferFault fault = checkLines(stored).fault;
    damaged = fault != OfferFault::kNone && fault != OfferFault::kNoRecord;
    return !damaged;
  };
  const auto content = [&](LineWriter& writer) {
    const std::vector<std::string_view> kept = recordsOf(stored);
    std::unordered_set<std::string_view> known(kept.begin(), kept.end());
    r.added = r.skipped = 0;
    for (const auto rec : kept) writer.bytes(rec.data(), rec.size());
    for (const auto rec : offered) {
      if (known.count(rec) != 0) {
        ++r.skipped;
        continue;
      }
      writer.bytes(rec.data(), rec.size());
      ++r.added;
    }
    writer.line(Text());
    return writer.ok();
  };
  std::string why;
  if (changeAnswerFile(files, count, content, "", &why)) {
    r.outcome = StoreOutcome::kDone;
    return r;
  }
  r.added = r.skipped = 0;
  if (damaged) {
    r.outcome = StoreOutcome::kDamaged;
    r.why = kAnswerFileName + ": " +
            std::string(message("the stored file is not whole records, so nothing is added to it"));
  } else {
    r.outcome = StoreOutcome::kFailed;
    if (r.why.empty()) r.why = why;
  }
  return r;
}

}  // namespace vm
