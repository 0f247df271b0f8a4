/*
 * Gives access to the stored answer records, in a local file or in a shared room. Each local read
 * opens the file, lets the index bring a LineReader to the wanted record, reads lines from there
 * and lets the index confirm itself against the file still open. Saves, scans, removals and
 * whole-file work go to free functions that get the files but not the index. The room store
 * inherits the reads and sends its saves through the outbox, reporting after each sending what
 * still waits.
 */
#include "store/answer_store.h"

#include <utility>

#include "platform/memory_file_system.h"
#include "platform/messages.h"
#include "store/line_reader.h"

namespace vm {

namespace {

std::unique_ptr<InputFile> openAnswerFile(FileSystem& files) {
  OpenResult result;
  return files.openRead(kAnswerFileName, result);
}

// A pass over the whole file reads in large pieces: fewer calls into the
// system.
constexpr size_t kPassBuffer = 256 * 1024;

bool readLineFrom(RecordIndex& index, InputFile& in, LineReader& reader, uint64_t first,
                  uint64_t count, int line, const RecordRow& row) {
  if (!index.goToRecord(in, reader, first)) return false;
  const auto wanted = static_cast<uint64_t>(line);
  Text name;
  Text lineText;
  for (uint64_t k = 0; k < count; ++k) {
    if (reader.readLine(name, kLineKeptBytes) != LineReader::Status::kLine) return false;
    if (wanted == 1) {
      lineText = name;
    } else {
      // Only the wanted line of lines 2..line is kept; the ones before it are
      // stepped over, which fails just where reading them would.
      if (reader.skipLines(wanted - 2) != LineReader::Status::kLine) return false;
      if (reader.readLine(lineText, kLineKeptBytes) != LineReader::Status::kLine) return false;
    }
    // Skipping to the record's end comes before the row is handed on, so a record cut short gives
    // no row, and the index is told a true record start.
    if (reader.skipLines(kLinesPerRecord - wanted) != LineReader::Status::kLine) return false;
    index.passedInto(reader, first + k + 1);
    row(name, lineText);
  }
  return true;
}

}  // namespace

RecordCount LocalAnswerStore::count() {
  OpenResult opened;
  auto in = files_.openRead(kAnswerFileName, opened);
  if (!in) return {opened == OpenResult::kMissing ? StoreOutcome::kMissing : StoreOutcome::kFailed};
  LineReader reader(*in, kPassBuffer);
  uint64_t lines = 0;
  // Reaching the end is how a count normally finishes, so only kError counts as failure.
  if (index_.countLines(*in, reader, lines) == LineReader::Status::kError)
    return {StoreOutcome::kFailed};
  // The added one goes into both figures: 250 counted lines give 251 lines and 251 / 100 = 2
  // records.
  return {StoreOutcome::kDone, lines + 1, (lines + 1) / kLinesPerRecord};
}

bool LocalAnswerStore::readRecordLine(uint64_t number, int line, Text& out) {
  auto in = openAnswerFile(files_);
  if (!in) return false;
  LineReader reader(*in, index_.bufferFor(number, 1));
  const bool read = index_.goToRecord(*in, reader, number) &&
                    (line == 1 || reader.skipLines(static_cast<uint64_t>(line - 1)) ==
                                      LineReader::Status::kLine) &&
                    reader.readLine(out, kLineKeptBytes) == LineReader::Status::kLine;
  // Runs after a failed read too, and while the file is still open. The reader stopped inside the
  // record, so no record start is noted here.
  index_.confirm(*in);
  return read;
}

bool LocalAnswerStore::readRecord(uint64_t number, AnswerRecord& out) {
  auto in = openAnswerFile(files_);
  if (!in) return false;
  LineReader reader(*in, index_.bufferFor(number, 1));
  bool read = index_.goToRecord(*in, reader, number);
  // After the first failure nothing more is read, and the later lines of `out` keep what the
  // caller had in them.
  for (Text& line : out)
    read = read && reader.readLine(line, kLineKeptBytes) == LineReader::Status::kLine;
  if (read) index_.passedInto(reader, number + 1);
  index_.confirm(*in);
  return read;
}

bool LocalAnswerStore::readLineOfRecords(uint64_t first, uint64_t count, int line,
                                         const RecordRow& row) {
  auto in = openAnswerFile(files_);
  if (!in) return false;
  LineReader reader(*in, index_.bufferFor(first, count));
  const bool read = readLineFrom(index_, *in, reader, first, count, line, row);
  index_.confirm(*in);
  return read;
}

bool LocalAnswerStore::save(const AnswerRecord& record, std::string* why) {
  return appendRecord(files_, record, why);
}

ScanReport LocalAnswerStore::scan(const std::function<bool()>& start,
                                  const std::function<bool(const AnswerRecord&)>& record) {
  return scanRecords(files_, start, record);
}

bool LocalAnswerStore::lookAt(uint64_t number, Text& name, RecordDigest& digest) {
  return lookAtRecord(files_, number, name, digest);
}

RemoveResult LocalAnswerStore::remove(uint64_t number, const RecordDigest* expected) {
  return removeRecord(files_, number, expected);
}

StoreOutcome LocalAnswerStore::readWhole(std::string& bytes, std::string* why) {
  return readAnswerFile(files_, bytes, why);
}

StoreOutcome LocalAnswerStore::replaceWhole(std::string_view bytes, uint64_t* records,
                                            std::string* why) {
  return replaceAnswerFile(files_, bytes, records, why);
}

AddResult LocalAnswerStore::addOffered(std::string_view bytes) {
  return addOfferedFile(files_, bytes);
}

// The initialisers rely on the order of the members: `failed` has been moved from, so the later
// ones use failed_, and inMemory_ must exist before copy_ refers to it.
RoomAnswerStore::RoomAnswerStore(FileSystem& files, RoomFileSystem& room, FileSystem& device,
                                 Outbox::Report report, Waiting waiting, Outbox::Report failed,
                                 FileSystem* copies, RoomCopy::Lost lost)
    : LocalAnswerStore(files),
      room_(room),
      report_(std::move(report)),
      waiting_(std::move(waiting)),
      failed_(std::move(failed)),
      outbox_(files, room, device,
              [this](const std::string& line) {
                lastWhy_ = line;
                if (report_) report_(line);
              }),
      inMemory_(copies ? nullptr : std::make_unique<MemoryFileSystem>()),
      copy_(std::make_shared<RoomCopy>(
          copies ? *copies : *inMemory_, room.shownAddress(), copies != nullptr,
          lost ? std::move(lost) : RoomCopy::Lost([failed = failed_](const RoomLoss& loss) {
            if (failed) failed(loss.line);
          }),
          failed_)) {
  // The notice holds the copy weakly: once the store is gone, lock() gives null and a late notice
  // does nothing.
  room.onCopyChanged(
      [copy = std::weak_ptr<RoomCopy>(copy_)](const std::string& name, InputFile* file, bool ours) {
        if (name != kAnswerFileName) return;
        if (const std::shared_ptr<RoomCopy> c = copy.lock()) c->seen(file, ours);
      });
}

void RoomAnswerStore::tellWaiting() {
  if (!waiting_) return;
  const size_t count = outbox_.waiting();
  waiting_(count, count > 0 && room_.lastWrite() == RoomWrite::kFull,
           count > 0 ? lastWhy_ : std::string());
  // A reason is told once; the next report has one only if the outbox gave it since.
  lastWhy_.clear();
}

void RoomAnswerStore::send() {
  const RoomOperationScope sending(room_, RoomOperation::kRead);
  outbox_.send();
  tellWaiting();
}

RecordCount RoomAnswerStore::open() {
  // Opened before send(), so that sending and counting fall within one operation.
  const RoomOperationScope opening(room_, RoomOperation::kRead);
  send();
  const RecordCount counted = count();
  if (counted.result == StoreOutcome::kFailed && failed_)
    failed_(fillIn(message("the room's answers cannot be read: %s"), {files().lastError()}));
  return counted;
}

// Restore takes `giveUp` away on every way out, after the count is done, so the room never asks a
// caller that has returned.
RecordCount RoomAnswerStore::recount(const std::function<bool()>& giveUp) {
  room_.readsGiveWay(giveUp);
  struct Restore {
    RoomFileSystem& room;
    ~Restore() { room.readsGiveWay(nullptr); }
  } restore{room_};
  return count();
}

bool RoomAnswerStore::save(const AnswerRecord& record, std::string* why) {
  const RoomOperationScope saving(room_, RoomOperation::kChange);
  const bool kept = outbox_.save(record, why);
  // Taken straight after the outbox's save, before tellWaiting() calls out to other code.
  full_ = room_.lastWrite() == RoomWrite::kFull;
  tellWaiting();
  return kept;
}

}  // namespace vm
