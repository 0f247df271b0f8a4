#include "store/room_copy.h"

#include <cstdio>
#include <memory>
#include <random>

#include "platform/messages.h"
#include "store/answer_file.h"
#include "store/line_reader.h"

namespace vm {

RoomCopyChange judgeRoomCopy(uint64_t seenRecords, bool there, bool beginsWithSeen, bool ours) {
  if (ours || seenRecords == 0) return RoomCopyChange::kNothingLost;
  if (!there || !beginsWithSeen) return RoomCopyChange::kLost;
  return RoomCopyChange::kNothingLost;
}

namespace {

constexpr size_t kChunk = 64 * 1024;

// The whole records of `in` (the store's count), the bytes up to the end
// of the last of them, and all its bytes; false when it cannot be read.
bool measure(InputFile& in, uint64_t& records, uint64_t& recordBytes, uint64_t* total = nullptr) {
  if (!in.seek(0)) return false;
  uint64_t lines = 0;
  {
    LineReader reader(in);
    if (reader.countLines(lines) == LineReader::Status::kError) return false;
    if (total) *total = reader.offset();
  }
  records = (lines + 1) / kLinesPerRecord;
  recordBytes = 0;
  if (records == 0) return true;
  if (!in.seek(0)) return false;
  LineReader reader(in);
  if (reader.skipLines(records * kLinesPerRecord) != LineReader::Status::kLine) {
    // The last record lacks only its closing line end: all of it counts.
    if (reader.atEnd()) {
      recordBytes = reader.offset();
      return true;
    }
    return false;
  }
  recordBytes = reader.offset();
  return true;
}

// Whether the first `bytes` bytes of `a` and `b` are there and the same.
bool sameStart(InputFile& a, InputFile& b, uint64_t bytes) {
  if (!a.seek(0) || !b.seek(0)) return false;
  auto x = std::make_unique<char[]>(kChunk);
  auto y = std::make_unique<char[]>(kChunk);
  while (bytes > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(bytes, kChunk));
    // Each side is read until the piece is whole: a read may give less.
    for (auto [in, buf] : {std::pair{&a, x.get()}, std::pair{&b, y.get()}}) {
      for (size_t got = 0; got < want;) {
        const long n = in->read(buf + got, want - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
      }
    }
    if (!std::equal(x.get(), x.get() + want, y.get())) return false;
    bytes -= want;
  }
  return true;
}

uint64_t recordsOf(InputFile* file) {
  uint64_t records = 0;
  uint64_t bytes = 0;
  if (file && !measure(*file, records, bytes)) return 0;
  return records;
}

// The room's address as a short name for its files: FNV-1a, 64 bits.
std::string stemOf(const std::string& room) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char c : room) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string("room-") + hex;
}

}  // namespace

RoomCopy::RoomCopy(FileSystem& device, const std::string& room, bool keeps, Lost lost,
                   Report report)
    : device_(device),
      room_(room),
      keeps_(keeps),
      lost_(std::move(lost)),
      report_(std::move(report)),
      stem_(stemOf(room)),
      copyName_(stem_ + ".last.dat") {}

std::string RoomCopy::keptName(int k) const {
  return stem_ + ".lost-" + std::to_string(k) + ".dat";
}

void RoomCopy::seen(InputFile* file, bool ours) {
  OpenResult opened;
  std::unique_ptr<InputFile> last = device_.openRead(copyName_, opened);
  uint64_t seenRecords = 0;
  uint64_t seenBytes = 0;
  uint64_t seenTotal = 0;
  // A copy that cannot be read is no record of what was seen.
  if (last && !measure(*last, seenRecords, seenBytes, &seenTotal)) seenRecords = 0;
  // The file of the last look again (each run's first read brings the
  // room's file whole): the copy stands as it is.
  if (file && last && seenRecords > 0 && sameStart(*last, *file, seenTotal)) {
    char more = 0;
    if (file->read(&more, 1) == 0) return;
  }
  const bool begins = file && last && seenRecords > 0 && sameStart(*last, *file, seenBytes);
  if (judgeRoomCopy(seenRecords, file != nullptr, begins, ours) == RoomCopyChange::kLost) {
    last.reset();
    RoomLoss loss{seenRecords, recordsOf(file), ""};
    const std::string lost =
        fillIn(message("%s: the room has lost answers that this device saw (players then %s, "
                       "now %s)"),
               {room_ + kAnswerFileName, std::to_string(loss.seen), std::to_string(loss.now)});
    std::string kept;
    if (!keeps_) {
      loss.line = lost;
    } else if (keepLost(kept)) {
      loss.line = fillIn(message("%s; this device's last copy of the room is kept as %s "
                                 "(--import FILE adds its players back)"),
                         {lost, device_.shownName(kept)});
    } else {
      loss.line = fillIn(message("%s; this device's last copy of the room cannot be kept: %s"),
                         {lost, device_.lastError()});
      if (lost_) lost_(loss);
      // What was seen stays the copy, so that the next look tries again.
      return;
    }
    if (lost_) lost_(loss);
  }
  if (!file) {
    if (last) device_.remove(copyName_);
    return;
  }
  if (!write(file) && report_)
    report_(fillIn(message("this device's copy of the room cannot be written: %s"),
                   {device_.lastError()}));
}

// The last copy under the next free name; never over an earlier one.
bool RoomCopy::keepLost(std::string& kept) {
  for (int k = 1; k <= 9999; ++k) {
    kept = keptName(k);
    OpenResult opened;
    if (device_.openRead(kept, opened) || opened != OpenResult::kMissing) continue;
    if (!device_.replace(copyName_, kept)) return false;
    device_.syncDirectory();
    return true;
  }
  return false;
}

// `file` as the device's copy: written whole under a name of its own, then
// put in place in one rename, so two games of this device never mix theirs.
bool RoomCopy::write(InputFile* file) {
  if (!file->seek(0)) return false;
  const std::string temp = stem_ + ".tmp-" + std::to_string(std::random_device{}() & 0xffffffu);
  std::unique_ptr<OutputFile> out = device_.createFresh(temp, "");
  if (!out) return false;
  auto buf = std::make_unique<char[]>(kChunk);
  bool ok = true;
  for (;;) {
    const long n = file->read(buf.get(), kChunk);
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!out->write(buf.get(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ok = ok && out->close();
  out.reset();
  if (!ok || !device_.replace(temp, copyName_)) {
    device_.remove(temp);
    return false;
  }
  return true;
}

}  // namespace vm
