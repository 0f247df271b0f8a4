#pragma once
// Surveys that could not reach a shared room wait on this device, in
// "outbox.dat" of the user's data folder, and are sent at the next start,
// save or view. Each one ends up in the room once, also when the server
// stored it but its answer was lost on the way back: an entry whose file
// may have been stored remembers where in the room's file its record would
// begin, and before it is sent again the room's file is searched for it
// from there on.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/room_file_system.h"
#include "store/answer_file.h"

namespace vm {

inline const std::string kOutboxFileName = "outbox.dat";
inline const std::string kOutboxTempName = "outbox.tmp";
inline const std::string kOutboxLockName = "outbox.lck";
// The rooms' locks that a run could not release, released by the next one.
inline const std::string kHeldLocksName = "outbox.locks";
inline const std::string kHeldLocksTempName = "outbox.locks.tmp";

// A record as a save writes it: 100 lines, each with CR LF.
std::string recordBytes(const AnswerRecord& record);

// Whether the answer file `in` holds a record of exactly `bytes` (as
// recordBytes writes one) that starts at byte `after` or later; when the
// file has become too short for that (records were removed since), one
// anywhere. False also when the file cannot be read.
bool roomHoldsRecord(InputFile& in, const std::string& bytes, uint64_t after);

class Outbox {
 public:
  // One line for the player (stderr): that surveys wait, and why.
  using Report = std::function<void(const std::string&)>;

  // `files` are the room's files as the store uses them (they may wrap
  // `room`); `device` is the user's data folder, where the outbox lives.
  Outbox(FileSystem& files, RoomFileSystem& room, FileSystem& device, Report report);

  // Saves `record` into the room, after what already waited. A save that
  // another player's save keeps from the room is tried again for up to
  // kLockWaitSeconds; one that cannot reach the room waits in the outbox.
  // True when the record is in the room or in the outbox; false (and `why`)
  // only when it is in neither.
  bool save(const AnswerRecord& record, std::string* why = nullptr);

  // Sends what waits for this room, oldest first; says what still waits.
  void send();

  // The surveys that wait for this room (as the outbox file says now).
  size_t waiting();

 private:
  struct Entry {
    std::string room;
    // Where the record begins in the room's file if a write of it was
    // stored unseen; nullopt while no write of it can have been.
    std::optional<uint64_t> after;
    AnswerRecord record;
  };

  // Each entry in turn with the byte of the file where it begins; only one
  // is held at a time, so a long outbox costs no more memory than a short
  // one. Stops when `each` returns false (false, with `why` as it set it).
  using EachEntry = std::function<bool(Entry&, uint64_t start)>;

  static std::string entryBytes(const Entry& e);
  bool deliver(Entry& entry, std::string& why);
  bool readEntries(const EachEntry& each, std::string& why);
  // How many entries of this room the outbox holds; false when it cannot
  // be read.
  bool countWaiting(size_t& count, std::string& why);
  // An outbox that cannot be read (damaged, or a link to elsewhere) is
  // kept under a name of its own, said once, and a new one begins: what it
  // held is never written over, and the next survey still has a place.
  // `count` is how many entries of this room it holds after.
  bool setAside(std::string& why);
  bool readOrSetAside(size_t& count, std::string& why);
  // The outbox's first `bytes` bytes (all of it when there are fewer) into
  // `out`, as they are; `endsLine` whether what was copied ends a line.
  bool copyOutbox(OutputFile& out, uint64_t bytes, bool& endsLine, std::string& why);
  bool finishOutbox(std::unique_ptr<OutputFile> out, std::string& why);
  std::unique_ptr<FileLock> lockOutbox(std::string& why);
  void tellWaiting(size_t count, const std::string& why);
  // Hands the room the locks an earlier run left, or keeps those that this
  // run leaves, beside the outbox.
  void takeOverLocks();
  void keepUnreleasedLocks();

  FileSystem& files_;
  RoomFileSystem& room_;
  FileSystem& device_;
  Report report_;
  bool locksTaken_ = false;
  std::vector<std::string> locksKept_;
};

}  // namespace vm
