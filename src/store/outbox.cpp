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
  // True means try the lock again, after a rest of 2 ms; false means give up. `files` is held by
  // reference and must outlive the wait.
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

// CR LF is also what copyLines puts behind each line, so these bytes can be compared with a record
// read from a file whatever line ends that file has.
std::string recordBytes(const AnswerRecord& record) {
  std::string out;
  for (const Text& line : record) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// Reads from the start in steps of kLinesPerRecord lines, so a match counts only at a record
// boundary; a shorter rest, such as a closing empty line, ends the search.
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
  // A file too short to hold the record at `after` has changed since, so a match anywhere counts.
  // With `after` 5000 and a record of 300 bytes, a file of 5200 bytes takes any match; one of 5302
  // needs a match that starts at 5000 or later, since an earlier one may be another survey with
  // equal answers.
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
std::string Outbox::entryBytes(const Entry& e) {
  return e.room + "\r\n" + (e.after ? std::to_string(*e.after) : std::string("-")) + "\r\n" +
         recordBytes(e.record);
}

bool Outbox::readEntries(const EachEntry& each, std::string& why) {
  OpenResult opened;
  auto in = device_.openRead(kOutboxFileName, opened);
  if (!in) {
    if (opened == OpenResult::kMissing) return true;
    why = device_.lastError();
    return false;
  }
  LineReader reader(*in);
  const std::string damaged =
      kOutboxFileName + ": " + std::string(message("the outbox is damaged"));
  // No line this program writes comes near it; a longer one is damage, and
  // is never held whole.
  constexpr size_t kLongestLine = 64 * 1024;
  auto readLine = [&](Text& line) {
    const auto st = reader.readLine(line, kLongestLine + 1);
    return st == LineReader::Status::kLine && line.size() > kLongestLine
               ? LineReader::Status::kError
               : st;
  };
  Entry e;
  Text after;
  for (;;) {
    const uint64_t start = reader.offset();
    e.after.reset();
    auto st = readLine(e.room);
    if (st == LineReader::Status::kEnd) return true;
    if (st == LineReader::Status::kLine) st = readLine(after);
    for (Text& line : e.record)
      if (st == LineReader::Status::kLine) st = readLine(line);
    if (st != LineReader::Status::kLine) {
      // Rewriting a damaged outbox would drop what is in it: it is set
      // aside whole.
      why = damaged;
      return false;
    }
    if (after != "-") {
      uint64_t at = 0;
      const auto [p, ec] = std::from_chars(after.data(), after.data() + after.size(), at);
      if (ec != std::errc() || p != after.data() + after.size()) {
        why = damaged;
        return false;
      }
      e.after = at;
    }
    if (!each(e, start)) return false;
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

bool Outbox::countWaiting(size_t& count, std::string& why) {
  count = 0;
  const std::string room = room_.shownAddress();
  return readEntries(
      [&](Entry& e, uint64_t) {
        count += e.room == room ? 1 : 0;
        return true;
      },
      why);
}

bool Outbox::readOrSetAside(size_t& count, std::string& why) {
  if (countWaiting(count, why)) return true;
  count = 0;
  return setAside(why);
}

bool Outbox::copyOutbox(OutputFile& out, uint64_t bytes, bool& endsLine, std::string& why) {
  endsLine = true;
  OpenResult opened;
  auto in = device_.openRead(kOutboxFileName, opened);
  if (!in) {
    if (opened == OpenResult::kMissing) return true;
    why = device_.lastError();
    return false;
  }
  std::vector<char> buf(LineReader::kDefaultBuffer);
  while (bytes > 0) {
    const long n = in->read(buf.data(), static_cast<size_t>(std::min<uint64_t>(buf.size(), bytes)));
    if (n < 0) {
      why = device_.lastError();
      return false;
    }
    if (n == 0) break;
    if (!out.write(buf.data(), static_cast<size_t>(n))) {
      why = device_.lastError();
      return false;
    }
    endsLine = buf[static_cast<size_t>(n) - 1] == '\n';
    bytes -= static_cast<uint64_t>(n);
  }
  return true;
}

// Puts the written outbox in the old one's place; a failed one is removed.
bool Outbox::finishOutbox(std::unique_ptr<OutputFile> out, std::string& why) {
  const bool ok = out->sync() && out->close() && device_.replace(kOutboxTempName, kOutboxFileName);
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
  const std::string line =
      fillIn(messageFor(count, "%s survey waits in the outbox (%s) for the room %s",
                        "%s surveys wait in the outbox (%s) for the room %s"),
             {std::to_string(count), kOutboxFileName, room_.shownAddress()});
  report_(why.empty() ? line : line + ": " + why);
}

// Lines of the held locks' file: the room, a tab, the lock's token.
void Outbox::takeOverLocks() {
  if (locksTaken_) return;
  // Set before the file is opened, so this is tried once per Outbox, even when there is no file.
  locksTaken_ = true;
  OpenResult opened;
  auto in = device_.openRead(kHeldLocksName, opened);
  if (!in) return;
  LineReader reader(*in);
  // With the tab in the prefix, a room whose address merely begins with this one does not match.
  const std::string prefix = room_.shownAddress() + "\t";
  Text line;
  std::vector<std::string> mine;
  while (reader.readLine(line) == LineReader::Status::kLine)
    if (line.rfind(prefix, 0) == 0) mine.push_back(line.substr(prefix.size()));
  locksKept_ = mine;
  if (!mine.empty()) room_.releaseLocks(mine);
  keepUnreleasedLocks();
}

// Needs the outbox lock, since the file is read and rewritten whole. `locksKept_` changes only
// once the replace has succeeded, so a failed write is tried again at the next call.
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
  size_t count = 0;
  if (!readOrSetAside(count, why)) {
    if (report_) report_(why);
    return;
  }
  const std::string room = room_.shownAddress();
  // The new outbox is begun at the first entry that changes: the ones
  // before it are copied as they stand, each after it is written as it is
  // read.
  std::unique_ptr<OutputFile> out;
  std::string kept;
  auto begin = [&](uint64_t start) {
    if (out) return true;
    out = device_.createFresh(kOutboxTempName, kOutboxFileName);
    if (!out) {
      kept = device_.lastError();
      return false;
    }
    bool endsLine = true;
    return copyOutbox(*out, start, endsLine, kept);
  };
  auto keep = [&](const Entry& e) {
    if (!out) return true;
    const std::string bytes = entryBytes(e);
    if (out->write(bytes.data(), bytes.size())) return true;
    kept = device_.lastError();
    return false;
  };
  size_t waitingHere = 0;
  bool reachable = true;
  const bool read = readEntries(
      [&](Entry& e, uint64_t start) {
        if (e.room != room || !reachable) {
          waitingHere += e.room == room ? 1 : 0;
          return keep(e);
        }
        const std::optional<uint64_t> before = e.after;
        if (deliver(e, why)) return begin(start);
        // A room that cannot be reached is not asked again for the rest.
        if (room_.lastWrite() != RoomWrite::kStored) reachable = false;
        ++waitingHere;
        if (e.after != before && !begin(start)) return false;
        return keep(e);
      },
      kept);
  if (out) {
    if (!read) {
      if (out->isAt(kOutboxTempName)) device_.remove(kOutboxTempName);
      if (report_) report_(kept);
    } else if (!finishOutbox(std::move(out), kept) && report_) {
      report_(kept);
    }
  } else if (!read && report_) {
    report_(kept);
  }
  keepUnreleasedLocks();
  tellWaiting(waitingHere, why);
}

size_t Outbox::waiting() {
  std::string why;
  const auto lock = lockOutbox(why);
  size_t count = 0;
  if (!lock || !countWaiting(count, why)) return 0;
  return count;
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
  size_t count = 0;
  if (lock && readOrSetAside(count, kept)) {
    // What waited is copied as it stands and the survey put after it.
    auto out = device_.createFresh(kOutboxTempName, kOutboxFileName);
    bool endsLine = true;
    const std::string bytes = entryBytes(entry);
    if (!out) {
      kept = device_.lastError();
    } else if (!copyOutbox(*out, UINT64_MAX, endsLine, kept) ||
               !(endsLine || out->write("\r\n", 2)) || !out->write(bytes.data(), bytes.size())) {
      if (kept.empty()) kept = device_.lastError();
      if (out->isAt(kOutboxTempName)) device_.remove(kOutboxTempName);
    } else if (finishOutbox(std::move(out), kept)) {
      tellWaiting(count + 1, reason);
      return true;
    }
  }
  if (why) *why = reason + "; and not kept in the outbox: " + kept;
  return false;
}

}  // namespace vm
