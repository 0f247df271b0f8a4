#pragma once
// A file system whose answer file lives in a shared room on a server: the
// store reads and saves through it as through any other, and a save that
// goes out over the network can end in ways a local one cannot.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vm {

// How the last replace() of a room ended.
enum class RoomWrite {
  kNone,       // nothing sent yet
  kStored,     // the server stored the new file
  kConflict,   // refused because another program holds the file's lock:
               // worth another try
  kUncertain,  // the file was sent, but no answer said whether it was stored
  // The server said it stored the file, but the room's file it shows after
  // is not the one sent: maybe stored, not worth another try at once.
  kUnconfirmed,
  kFailed,  // not stored (refused, or it never reached the server)
  // Not stored: the server takes no file this large (413), so no later
  // save of this room can be stored either until its host acts.
  kFull,
};

// What a player waits for from a room, each bounded as a whole: a read (a
// view's start with the sending of what waits, the start's sending, one
// read of the file) or a change (a save: the wait for the lock, the read,
// the write, its confirmation and the release).
enum class RoomOperation { kRead, kChange };

class RoomFileSystem : public FileSystem {
 public:
  // How the last replace() ended, and how many bytes it sent.
  virtual RoomWrite lastWrite() const = 0;
  virtual uint64_t lastWriteBytes() const = 0;
  // The room's address as it may be shown and logged: no user name or
  // password in it.
  virtual std::string shownAddress() const = 0;

  // Locks of the room that this program took and could not release (the
  // server did not answer), as the server names them; until they are
  // released or time out, every other player waits.
  virtual std::vector<std::string> unreleasedLocks() const = 0;
  // Releases such locks, taken by an earlier run on this device; those
  // that cannot be released yet are tried again later.
  virtual void releaseLocks(const std::vector<std::string>& locks) = 0;

  // While a request to the server goes on, `tick` is called every few
  // milliseconds (the window stays live); false from it gives the request
  // up, as one the server never answered.
  virtual void whileWaiting(std::function<bool()> tick) { (void)tick; }

  // An operation that the player waits for begins: until endOperation(),
  // every request gets only what is left of the operation's time (of the
  // operation around it, when that ends sooner), and once it is gone none
  // is sent (each fails as one the server did not answer in time).
  virtual void beginOperation(RoomOperation kind) { (void)kind; }
  virtual void endOperation() {}

  // While set, a request outside the room's lock (a view's read) asks
  // `giveUp` as often as the tick comes, and true from it gives the request
  // up as one the server never answered; nullptr gives none up.
  virtual void readsGiveWay(std::function<bool()> giveUp) { (void)giveUp; }

  // Told each time this program's copy of the room's file `name` becomes
  // another: one the server sent that is not the copy held before (the
  // first of the run too), the file found missing where it was not before,
  // or one this program wrote and the server confirmed (`ours`). `copy`
  // reads it from its start; nullptr when the room has no such file.
  using CopyChanged = std::function<void(const std::string& name, InputFile* copy, bool ours)>;
  virtual void onCopyChanged(CopyChanged changed) { (void)changed; }
};

// An operation of `room` for as long as this lives.
class RoomOperationScope {
 public:
  RoomOperationScope(RoomFileSystem& room, RoomOperation kind) : room_(room) {
    room_.beginOperation(kind);
  }
  ~RoomOperationScope() { room_.endOperation(); }
  RoomOperationScope(const RoomOperationScope&) = delete;
  RoomOperationScope& operator=(const RoomOperationScope&) = delete;

 private:
  RoomFileSystem& room_;
};

}  // namespace vm
