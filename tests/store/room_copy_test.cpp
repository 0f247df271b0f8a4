/*
 * Checks when a room's answer file counts as having lost records since the device last looked, and
 * what is then reported and kept. The bare decision is tried first as a table of flags. Then whole
 * sequences of files go through one RoomCopy, whose state on the device carries over from look to
 * look, so the order of the looks decides each verdict. The last test has a RoomCopy that may keep
 * no files and checks that the loss is still told, with its counts.
 */
#include "store/room_copy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"

namespace vm {
namespace {

// A loss needs all three: at least one record seen before, a change that is not this program's
// own, and a file that is missing or no longer begins with what was seen.
TEST(RoomCopy, ALossIsRecordsSeenThatAreNoLongerTheFilesStart) {
  struct Case {
    uint64_t seenRecords;
    bool there;
    bool beginsWithSeen;
    bool ours;
    RoomCopyChange expected;
  };
  const Case cases[] = {
      {2, true, true, false, RoomCopyChange::kNothingLost},   // records added, or none
      {2, true, false, false, RoomCopyChange::kLost},         // emptied, shrunk, written over
      {2, false, false, false, RoomCopyChange::kLost},        // the file is gone
      {0, true, false, false, RoomCopyChange::kNothingLost},  // nothing was seen to lose
      {0, false, false, false, RoomCopyChange::kNothingLost},
      {2, true, false, true, RoomCopyChange::kNothingLost},  // this program's own removal
      {2, false, false, true, RoomCopyChange::kNothingLost},
  };
  for (const Case& c : cases)
    EXPECT_EQ(judgeRoomCopy(c.seenRecords, c.there, c.beginsWithSeen, c.ours), c.expected)
        << c.seenRecords << " " << c.there << " " << c.beginsWithSeen << " " << c.ours;
}

// `n` records of the game's form whose answers are `answer`, with the
// closing empty line unless `open`.
std::string records(int n, const std::string& answer = "a", bool open = false) {
  // A record is 100 lines, so records(1) is 300 bytes of "a" CR LF and 2 for the closing line, 302
  // in all.
  std::string bytes;
  for (int r = 0; r < n * 100; ++r) bytes += answer + "\r\n";
  return open ? bytes : bytes + "\r\n";
}

// The room's file seen in turn as each of `files` (nullopt: missing, or a
// file written by this program when `ours`): what is told and kept.
TEST(RoomCopy, EachFileTheRoomShowsIsJudgedAgainstTheLastOne) {
  struct Seen {
    std::optional<std::string> file;
    bool ours = false;
  };
  struct Case {
    const char* what;
    std::vector<Seen> files;
    std::vector<std::string> told;  // what each report begins with
    std::vector<std::string> kept;  // the copies kept, in order
  };
  // The closing line must not count as seen content: `one` has CR LF at offset 300 where `two`
  // goes on with "a", yet going from one to the other is no loss.
  const std::string one = records(1);
  const std::string two = records(2);
  std::string twoCr;  // lone CRs, no closing line
  // 200 lines make two records whatever the line end; the case that uses this appends CR LF
  // records after them.
  for (int k = 0; k < 200; ++k) twoCr += "a\r";
  // Each look becomes the baseline for the next, even after a loss or an own removal. In "lost
  // twice", two records shrink to one, which keeps `two`; then the "b" record replaces that one,
  // which keeps `one`. In the own removal, the second look at `one` is not marked as ours and
  // still loses nothing.
  const Case cases[] = {
      {"added", {{one}, {two}, {records(3)}}, {}, {}},
      {"the same file again", {{two}, {two}}, {}, {}},
      {"without its closing line, then added to", {{records(1, "a", true)}, {two}}, {}, {}},
      {"lone CRs, then added to in CR LF", {{twoCr}, {twoCr + records(1)}}, {}, {}},
      {"emptied", {{two}, {""}}, {"room/vastot.dat: the room has lost answers"}, {two}},
      {"shrunk", {{two}, {one}}, {"room/vastot.dat: the room has lost answers"}, {two}},
      {"written over", {{two}, {records(2, "b")}}, {"room/vastot.dat: the room"}, {two}},
      {"gone", {{two}, {std::nullopt}}, {"room/vastot.dat: the room has lost"}, {two}},
      {"lost twice: two copies",
       {{two}, {one}, {records(1, "b")}},
       {"room/vastot.dat", "room/vastot.dat"},
       {two, one}},
      {"garbage seen: nothing to lose", {{"junk\r\n"}, {""}}, {}, {}},
      {"a removal of this program's own", {{two}, {one, true}, {one}}, {}, {}},
      {"first sight of a room", {{std::nullopt}, {two}}, {}, {}},
  };
  for (const Case& c : cases) {
    MemoryFileSystem device;
    std::vector<std::string> told;
    // The last callback fails the test on any line it gets, so no case may report trouble of
    // another kind.
    RoomCopy copy(
        device, "room/", true, [&](const RoomLoss& loss) { told.push_back(loss.line); },
        [&](const std::string& line) { ADD_FAILURE() << c.what << ": " << line; });
    for (const Seen& s : c.files) {
      if (!s.file) {
        copy.seen(nullptr, s.ours);
        continue;
      }
      // A new room for each look leaves `device` and `copy` as the only things that remember
      // earlier ones.
      MemoryFileSystem room;
      room.files["f"] = *s.file;
      OpenResult opened;
      auto in = room.openRead("f", opened);
      ASSERT_TRUE(in) << c.what;
      copy.seen(in.get(), s.ours);
    }
    // Stops here on a wrong count, since the loop below indexes both lists by the same k.
    ASSERT_EQ(told.size(), c.told.size()) << c.what << ": " << (told.empty() ? "" : told[0]);
    for (size_t k = 0; k < told.size(); ++k) {
      // rfind from position 0 matches only at the start, so this is a prefix test.
      EXPECT_EQ(told[k].rfind(c.told[k], 0), 0u) << c.what << ": " << told[k];
      EXPECT_NE(told[k].find(copy.keptName(static_cast<int>(k) + 1)), std::string::npos)
          << c.what << ": " << told[k];
    }
    for (size_t k = 0; k < c.kept.size(); ++k)
      EXPECT_EQ(device.files[copy.keptName(static_cast<int>(k) + 1)], c.kept[k]) << c.what;
    // Kept copies are numbered from 1 without gaps, so the next number must be absent; count()
    // looks without creating an entry as [] would.
    EXPECT_EQ(device.files.count(copy.keptName(static_cast<int>(c.kept.size()) + 1)), 0u) << c.what;
    // The last file seen is the copy the next look compares with.
    const Seen& last = c.files.back();
    if (last.file)
      EXPECT_EQ(device.files[copy.copyName()], *last.file) << c.what;
    else
      EXPECT_EQ(device.files.count(copy.copyName()), 0u) << c.what;
  }
}

TEST(RoomCopy, ARoomOfTheDeviceWithoutAFolderIsToldAndNothingKept) {
  MemoryFileSystem device;
  std::vector<RoomLoss> told;
  RoomCopy copy(
      device, "room/", false, [&](const RoomLoss& loss) { told.push_back(loss); }, nullptr);
  MemoryFileSystem room;
  // "f" and "g" stand for the same room file at two moments; the report takes its path from the
  // "room/" prefix, not from these names.
  room.files["f"] = records(2);
  room.files["g"] = records(1, "b");
  OpenResult opened;
  copy.seen(room.openRead("f", opened).get(), false);
  copy.seen(room.openRead("g", opened).get(), false);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].seen, 2u);
  EXPECT_EQ(told[0].now, 1u);
  EXPECT_EQ(told[0].line,
            "room/vastot.dat: the room has lost answers that this device saw (players then 2, "
            "now 1)");
  EXPECT_EQ(device.files.count(copy.keptName(1)), 0u);
}

}  // namespace
}  // namespace vm
