#include "store/outbox.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "platform/messages.h"
#include "store/line_reader.h"

namespace vm {

namespace {

// A wait for a lock of `files` that gives up at `deadline`: measured on the
// file system's wait clock, as every change of the answer file measures it.
LockWait waitUntil(FileSystem& files, WaitClock::time_point deadline) {
  return [&files, deadline] {
    if (files.waitClockNow() > deadline) return false;
    files.restBeforeRetry(std::chrono::milliseconds(2));
    return true;
  };
}

WaitClock::time_point lockDeadline(FileSystem& files) {
  return files.waitClockNow() + std::chrono::seconds(kLockWaitSeconds);
}

}  // namespace

std::string recordBytes(const AnswerRecord& record) {
  std::string out;
  for (const Text& line : record) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool roomHoldsRecord(InputFile& in, const std::string& bytes, uint64_t after) {
  LineReader reader(in);
  std::string seen;
  bool atOrAfter = false;
  bool anywhere = false;
  for (;;) {
    const uint64_t start = reader.offset();
    seen.clear();
    const auto st = reader.copyLines(kLinesPerRecord, [&](const char* p, size_t n) {
      seen.append(p, n);
      return true;
    });
    if (st == LineReader::Status::kError) return false;
    if (st != LineReader::Status::kLine) break;
    if (seen == bytes) {
      anywhere = true;
      if (start >= after) atOrAfter = true;
    }
  }
  const uint64_t size = reader.offset();
  if (size < after + bytes.size()) return anywhere;
  return atOrAfter;
}

Outbox::Outbox(FileSystem& files, RoomFileSystem& room, FileSystem& device, Report report)
    : files_(files), room_(room), device_(device), report_(std::move(report)) {}

std::unique_ptr<FileLock> Outbox::lockOutbox(std::string& why) {
  auto lock = device_.lock(kOutboxLockName, waitUntil(device_, lockDeadline(device_)));
  if (!lock) {
    why = device_.lastError();
    if (why.empty())
      why =
          kOutboxLockName + ": " + std::string(message("the outbox is locked by another program"));
  }
  return lock;
}

// An entry of the outbox file: the room's address, "-" or where the record
// would begin in the room's file, then the record's 100 lines.
bool Outbox::readEntries(std::vector<Entry>& entries, std::string& why) {
  entries.clear();
  OpenResult opened;
  auto in = device_.openRead(kOutboxFileName, opened);
  if (!in) {
    if (opened == OpenResult::kMissing) return true;
    why = device_.lastError();
    return false;
  }
  LineReader reader(*in);
  for (;;) {
    Entry e;
    Text after;
    auto st = reader.readLine(e.room);
    if (st == LineReader::Status::kEnd) return true;
    if (st == LineReader::Status::kLine) st = reader.readLine(after);
    for (Text& line : e.record)
      if (st == LineReader::Status::kLine) st = reader.readLine(line);
    if (st != LineReader::Status::kLine) {
      // Rewriting a damaged outbox would drop what is in it: it is set
      // aside whole.
      why = kOutboxFileName + ": " + std::string(message("the outbox is damaged"));
      return false;
    }
    if (after != "-") {
      uint64_t at = 0;
      const auto [p, ec] = std::from_chars(after.data(), after.data() + after.size(), at);
      if (ec != std::errc() || p != after.data() + after.size()) {
        why = kOutboxFileName + ": " + std::string(message("the outbox is damaged"));
        return false;
      }
      e.after = at;
    }
    entries.push_back(std::move(e));
  }
}

bool Outbox::setAside(std::string& why) {
  for (int n = 1; n <= 999; ++n) {
    const std::string name = "outbox.damaged-" + std::to_string(n) + ".dat";
    OpenResult opened;
    if (device_.openRead(name, opened) || opened != OpenResult::kMissing) continue;
    if (!device_.replace(kOutboxFileName, name)) {
      why = device_.lastError();
      return false;
    }
    device_.syncDirectory();
    if (report_)
      report_(fillIn(message("%s; it is kept as %s and a new outbox begins"),
                     {why, device_.shownName(name)}));
    return true;
  }
  return false;
}

bool Outbox::readOrSetAside(std::vector<Entry>& entries, std::string& why) {
  if (readEntries(entries, why)) return true;
  entries.clear();
  return setAside(why);
}

bool Outbox::writeEntries(const std::vector<Entry>& entries, std::string& why) {
  auto out = device_.createFresh(kOutboxTempName, kOutboxFileName);
  if (!out) {
    why = device_.lastError();
    return false;
  }
  std::string text;
  for (const Entry& e : entries) {
    text += e.room + "\r\n";
    text += (e.after ? std::to_string(*e.after) : std::string("-")) + "\r\n";
    text += recordBytes(e.record);
  }
  const bool ok = out->write(text.data(), text.size()) && out->sync() && out->close() &&
                  device_.replace(kOutboxTempName, kOutboxFileName);
  if (!ok) {
    why = device_.lastError();
    if (out->isAt(kOutboxTempName)) device_.remove(kOutboxTempName);
    return false;
  }
  device_.syncDirectory();
  return true;
}

bool Outbox::deliver(Entry& entry, std::string& why) {
  const auto deadline = lockDeadline(files_);
  const std::string bytes = recordBytes(entry.record);
  for (;;) {
    // The lock is held from the search through the write, so that no other
    // player's save comes between them.
    auto lock = files_.lock(kLockFileName, waitUntil(files_, deadline));
    if (!lock) {
      why = files_.lastError();
      return false;
    }
    if (entry.after) {
      OpenResult opened;
      auto in = files_.openRead(kAnswerFileName, opened);
      if (!in && opened != OpenResult::kMissing) {
        why = files_.lastError();
        return false;
      }
      if (in && roomHoldsRecord(*in, bytes, *entry.after)) return true;
    }
    if (appendRecord(files_, entry.record, &why)) return true;
    const RoomWrite how = room_.lastWrite();
    if (how == RoomWrite::kUncertain || how == RoomWrite::kUnconfirmed) {
      // The new file was the old one's records, this record and the
      // closing empty line.
      const uint64_t sent = room_.lastWriteBytes();
      const uint64_t at = sent >= bytes.size() + 2 ? sent - bytes.size() - 2 : 0;
      entry.after = entry.after ? std::min(*entry.after, at) : at;
    }
    // Tried again while the time lasts: after a write that may have been
    // stored, the search above comes first.
    if ((how != RoomWrite::kConflict && how != RoomWrite::kUncertain) ||
        files_.waitClockNow() > deadline)
      return false;
  }
}

void Outbox::tellWaiting(size_t count, const std::string& why) {
  if (!report_ || count == 0) return;
  report_(std::to_string(count) + (count == 1 ? " survey waits" : " surveys wait") +
          " in the outbox (" + kOutboxFileName + ") for the room " + room_.shownAddress() +
          (why.empty() ? std::string() : ": " + why));
}

// Lines of the held locks' file: the room, a tab, the lock's token.
void Outbox::takeOverLocks() {
  if (locksTaken_) return;
  locksTaken_ = true;
  OpenResult opened;
  auto in = device_.openRead(kHeldLocksName, opened);
  if (!in) return;
  LineReader reader(*in);
  const std::string prefix = room_.shownAddress() + "\t";
  Text line;
  std::vector<std::string> mine;
  while (reader.readLine(line) == LineReader::Status::kLine)
    if (line.rfind(prefix, 0) == 0) mine.push_back(line.substr(prefix.size()));
  locksKept_ = mine;
  if (!mine.empty()) room_.releaseLocks(mine);
  keepUnreleasedLocks();
}

void Outbox::keepUnreleasedLocks() {
  const std::vector<std::string> now = room_.unreleasedLocks();
  if (now == locksKept_) return;
  // The other rooms' lines stay as they are.
  std::string text;
  OpenResult opened;
  if (auto in = device_.openRead(kHeldLocksName, opened)) {
    LineReader reader(*in);
    const std::string prefix = room_.shownAddress() + "\t";
    Text line;
    while (reader.readLine(line) == LineReader::Status::kLine)
      if (line.rfind(prefix, 0) != 0) text += line + "\n";
  }
  for (const std::string& token : now) text += room_.shownAddress() + "\t" + token + "\n";
  auto out = device_.createFresh(kHeldLocksTempName, kHeldLocksName);
  if (out && out->write(text.data(), text.size()) && out->sync() && out->close() &&
      device_.replace(kHeldLocksTempName, kHeldLocksName))
    locksKept_ = now;
  else if (out && out->isAt(kHeldLocksTempName))
    device_.remove(kHeldLocksTempName);
}

void Outbox::send() {
  std::string why;
  const auto lock = lockOutbox(why);
  if (!lock) return;
  takeOverLocks();
  std::vector<Entry> entries;
  if (!readOrSetAside(entries, why)) {
    if (report_) report_(why);
    return;
  }
  const std::string room = room_.shownAddress();
  std::vector<Entry> still;
  bool changed = false;
  bool reachable = true;
  for (Entry& e : entries) {
    if (e.room != room || !reachable) {
      still.push_back(std::move(e));
      continue;
    }
    const std::optional<uint64_t> before = e.after;
    if (deliver(e, why)) {
      changed = true;
      continue;
    }
    // A room that cannot be reached is not asked again for the rest.
    if (room_.lastWrite() != RoomWrite::kStored) reachable = false;
    changed = changed || e.after != before;
    still.push_back(std::move(e));
  }
  if (changed && !writeEntries(still, why) && report_) report_(why);
  keepUnreleasedLocks();
  const size_t waitingHere = static_cast<size_t>(
      std::count_if(still.begin(), still.end(), [&](const Entry& e) { return e.room == room; }));
  tellWaiting(waitingHere, why);
}

size_t Outbox::waiting() {
  std::string why;
  const auto lock = lockOutbox(why);
  std::vector<Entry> entries;
  if (!lock || !readEntries(entries, why)) return 0;
  const std::string room = room_.shownAddress();
  return static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                           [&](const Entry& e) { return e.room == room; }));
}

bool Outbox::save(const AnswerRecord& record, std::string* why) {
  send();
  Entry entry{room_.shownAddress(), std::nullopt, record};
  std::string reason;
  const bool delivered = deliver(entry, reason);
  std::string kept;
  const auto lock = lockOutbox(kept);
  if (lock) keepUnreleasedLocks();
  if (delivered) return true;
  std::vector<Entry> entries;
  if (lock && readOrSetAside(entries, kept)) {
    entries.push_back(entry);
    if (writeEntries(entries, kept)) {
      tellWaiting(
          static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                            [&](const Entry& e) { return e.room == entry.room; })),
          reason);
      return true;
    }
  }
  if (why) *why = reason + "; and not kept in the outbox: " + kept;
  return false;
}

}  // namespace vm
