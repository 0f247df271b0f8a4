#pragma once
// What this device last saw of a shared room. A member can write anything
// into a room's file (empty it, write over it, remove a player), and the
// server takes it; a save only ever adds records at the end. So while the
// room's file begins with the records this device saw last, nothing was
// lost; otherwise the device says so and keeps its last copy under a name
// of its own, which --import adds back into the room.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"

namespace vm {

// How the room's file now stands to the device's last copy of it.
enum class RoomCopyChange {
  kNothingLost,  // every record of the copy is still there, first: the file is the new copy
  kLost,         // records of the copy are gone or changed
};

// The copy held `seenRecords` whole records; the room now has its file
// (`there`), whose first bytes are those records or not (`beginsWithSeen`,
// false too when the file is shorter); `ours`: a file this program wrote
// (a removal of its own is no loss).
RoomCopyChange judgeRoomCopy(uint64_t seenRecords, bool there, bool beginsWithSeen, bool ours);

// A loss as it is told: the players of the copy and of the room's file
// now, and one line that says it all (where the copy is kept, too).
struct RoomLoss {
  uint64_t seen = 0;
  uint64_t now = 0;
  std::string line;
};

class RoomCopy {
 public:
  using Report = std::function<void(const std::string&)>;
  using Lost = std::function<void(const RoomLoss&)>;

  // The copy of the room at `room` (its address as shown) in `device`, a
  // folder of this device; `keeps`: whether a copy that the room lost is
  // kept there as a file (else only told). `lost` is told of a loss,
  // `report` in one line of a copy that cannot be kept or written.
  RoomCopy(FileSystem& device, const std::string& room, bool keeps, Lost lost, Report report);

  // The room's file is now `file` (nullptr: missing); `ours` as above.
  void seen(InputFile* file, bool ours);

  // Where the device keeps its last copy, and the k-th copy kept after a
  // loss (from 1).
  const std::string& copyName() const { return copyName_; }
  std::string keptName(int k) const;

 private:
  bool keepLost(std::string& kept);
  bool write(InputFile* file);

  FileSystem& device_;
  std::string room_;
  bool keeps_;
  Lost lost_;
  Report report_;
  std::string stem_;
  std::string copyName_;
};

}  // namespace vm
