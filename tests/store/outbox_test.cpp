#include "store/outbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"

namespace vm {
namespace {

// A room held in memory whose writes end as a list says: stored, stored
// with the answer lost, lost before it was stored, refused; and whose server
// can be down.
class ScriptedRoom : public RoomFileSystem {
 public:
  // All but kStored make replace return false with kUncertain, though only kLost leaves the
  // server's file as it was. The report alone therefore can't tell a stored record from a lost
  // one; the file's bytes can.
  enum class Put { kStored, kStoredAnswerLost, kLost, kDownAfter };
  MemoryFileSystem server;
  // Used up from the front, one for each replace. Once the list is empty every write is stored, so
  // later attempts succeed.
  std::deque<Put> puts;
  // Checked by openRead and lock only. Set by a test, or by a kDownAfter write.
  bool down = false;
  int writes = 0;

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    if (down) {
      // A failed open, so that an unreachable server is not mistaken for a room without an answer
      // file.
      result = OpenResult::kFailed;
      return nullptr;
    }
    return server.openRead(name, result);
  }
  std::unique_ptr<OutputFile> createFresh(const std::string& name,
                                          const std::string& permissionsOf) override {
    return server.createFresh(name, permissionsOf);
  }
  bool remove(const std::string& name) override { return server.remove(name); }
  bool replace(const std::string& from, const std::string& to) override {
    const Put put = puts.empty() ? Put::kStored : puts.front();
    if (!puts.empty()) puts.pop_front();
    // Taken before the file is removed or renamed below. It is the size of the whole new file, not
    // of the added record.
    bytes_ = server.files[from].size();
    ++writes;
    if (put == Put::kLost) {
      server.remove(from);
      last_ = RoomWrite::kUncertain;
      return false;
    }
    server.replace(from, to);
    last_ = put == Put::kStored ? RoomWrite::kStored : RoomWrite::kUncertain;
    // Goes down only after the bytes are in place, so a look at the file to settle the uncertain
    // write fails too until the test brings the server back.
    if (put == Put::kDownAfter) down = true;
    return put == Put::kStored;
  }
  bool syncDirectory() override { return true; }
  // The room's lock is taken again by the same program without waiting.
  std::unique_ptr<FileLock> lock(const std::string&, const LockWait&) override {
    // Cleared even when the lock is then refused, so lastWrite does not go on reporting an earlier
    // write.
    last_ = RoomWrite::kNone;
    if (down) return nullptr;
    return std::make_unique<FileLock>();
  }
  std::string lastError() const override { return down ? "the server is down" : ""; }
  RoomWrite lastWrite() const override { return last_; }
  uint64_t lastWriteBytes() const override { return bytes_; }
  std::string shownAddress() const override { return "http://room.test/h/"; }
  std::vector<std::string> unreleasedLocks() const override { return {}; }
  void releaseLocks(const std::vector<std::string>&) override {}

 private:
  RoomWrite last_ = RoomWrite::kNone;
  uint64_t bytes_ = 0;
};

// Every record has the same first line, so two surveys differ only from the second line on: "eka
// 1" against "toka 1".
AnswerRecord recordOf(const std::string& mark) {
  AnswerRecord r;
  for (size_t q = 0; q < r.size(); ++q) r[q] = q == 0 ? "nimi" : mark + " " + std::to_string(q);
  return r;
}

size_t countOf(const std::string& file, const AnswerRecord& record) {
  const std::string bytes = recordBytes(record);
  size_t n = 0;
  for (size_t at = file.find(bytes); at != std::string::npos; at = file.find(bytes, at + 1)) ++n;
  return n;
}

// An outbox entry as the outbox file holds it.
std::string entryOf(const std::string& room, const std::string& after, const AnswerRecord& r) {
  return room + "\r\n" + after + "\r\n" + recordBytes(r);
}

// Two surveys saved, then the room's outbox sent once the server is back:
// however each write ended, each survey is in the room exactly once.
TEST(Outbox, EverySurveyArrivesOnceHoweverItsWritesEnded) {
  using Put = ScriptedRoom::Put;
  const struct {
    const char* what;
    std::vector<Put> puts;
    bool downAtFirst;
  } cases[] = {
      {"all stored", {}, false},
      {"the server down, then back", {}, true},
      {"stored, its answer lost, then the server down", {Put::kDownAfter}, false},
      {"lost before it was stored, then stored", {Put::kLost}, false},
      {"stored, the answer lost twice over",
       {Put::kStoredAnswerLost, Put::kStoredAnswerLost},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRoom room;
    room.puts.assign(c.puts.begin(), c.puts.end());
    room.down = c.downAtFirst;
    MemoryFileSystem device;
    std::vector<std::string> told;
    Outbox outbox(room, room, device, [&](const std::string& line) { told.push_back(line); });
    const AnswerRecord first = recordOf("eka");
    const AnswerRecord second = recordOf("toka");
    EXPECT_TRUE(outbox.save(first));
    // Also undoes a kDownAfter write of the first save, not just downAtFirst.
    room.down = false;
    EXPECT_TRUE(outbox.save(second));
    outbox.send();
    const std::string file = room.server.files[kAnswerFileName];
    EXPECT_EQ(countOf(file, first), 1u);
    EXPECT_EQ(countOf(file, second), 1u);
    // Two records and one closing CR LF: this also catches stray bytes that countOf would pass
    // over.
    EXPECT_EQ(file.size(), recordBytes(first).size() + recordBytes(second).size() + 2) << file;
    EXPECT_EQ(outbox.waiting(), 0u);
  }
}

// The two Outbox objects share no state but the room and the device, so the second can learn of
// the waiting survey only from what the first left there.
TEST(Outbox, AWaitingSurveyIsToldAndKeptAcrossRuns) {
  ScriptedRoom room;
  room.down = true;
  MemoryFileSystem device;
  std::vector<std::string> told;
  {
    Outbox outbox(room, room, device, [&](const std::string& line) { told.push_back(line); });
    EXPECT_TRUE(outbox.save(recordOf("eka")));
    EXPECT_EQ(outbox.waiting(), 1u);
  }
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.back().find("1 survey waits in the outbox"), std::string::npos) << told.back();
  EXPECT_NE(told.back().find("http://room.test/h/"), std::string::npos);
  // The next run sends it.
  room.down = false;
  Outbox next(room, room, device, nullptr);
  next.send();
  EXPECT_EQ(next.waiting(), 0u);
  EXPECT_EQ(countOf(room.server.files[kAnswerFileName], recordOf("eka")), 1u);
}

// A damaged outbox, the room down: the next survey is kept in a new one,
// and the damaged one is kept whole under a name of its own, told once.
TEST(Outbox, ADamagedOutboxIsSetAsideAndTheNextSurveyKept) {
  ScriptedRoom room;
  room.down = true;
  MemoryFileSystem device;
  const std::string garbage = "http://room.test/h/\r\n-\r\nonly three\r\nlines";
  device.files[kOutboxFileName] = garbage;
  std::vector<std::string> told;
  Outbox outbox(room, room, device, [&](const std::string& line) { told.push_back(line); });
  std::string why;
  EXPECT_TRUE(outbox.save(recordOf("eka"), &why)) << why;
  EXPECT_TRUE(outbox.save(recordOf("toka"), &why)) << why;
  EXPECT_EQ(device.files["outbox.damaged-1.dat"], garbage);
  EXPECT_EQ(outbox.waiting(), 2u);
  EXPECT_EQ(std::count_if(told.begin(), told.end(),
                          [](const std::string& l) {
                            return l.find("kept as outbox.damaged-1.dat") != std::string::npos;
                          }),
            1)
      << (told.empty() ? "" : told.front());
  // Damaged again: the first copy stays, the second gets a name of its own.
  device.files[kOutboxFileName] = "x";
  EXPECT_TRUE(outbox.save(recordOf("kolmas"), &why)) << why;
  EXPECT_EQ(device.files["outbox.damaged-1.dat"], garbage);
  EXPECT_EQ(device.files["outbox.damaged-2.dat"], "x");
  // A line longer than any the outbox is written with is damage too.
  const std::string endless = entryOf(std::string(1 << 20, 'x'), "-", recordOf("pitka"));
  device.files[kOutboxFileName] = endless;
  EXPECT_EQ(outbox.waiting(), 0u);
  EXPECT_TRUE(outbox.save(recordOf("kolmas"), &why)) << why;
  EXPECT_EQ(device.files["outbox.damaged-3.dat"], endless);
  // Once the room is back, what the new outbox holds arrives.
  room.down = false;
  outbox.send();
  EXPECT_EQ(countOf(room.server.files[kAnswerFileName], recordOf("kolmas")), 1u);
  EXPECT_EQ(outbox.waiting(), 0u);
}

// The outbox is read and rewritten an entry at a time: other rooms' entries
// on either side of the one sent stay as they were, and a survey kept after
// a last line without its line end starts a line of its own.
TEST(Outbox, OtherRoomsEntriesStayWhileThisRoomsAreSentAndKept) {
  const std::string other = "http://other.test/h/";
  const std::string before = entryOf(other, "-", recordOf("muu1"));
  const std::string after = entryOf(other, "7", recordOf("muu2"));
  ScriptedRoom room;
  MemoryFileSystem device;
  device.files[kOutboxFileName] =
      before + entryOf(room.shownAddress(), "-", recordOf("eka")) + after;
  Outbox outbox(room, room, device, nullptr);
  EXPECT_EQ(outbox.waiting(), 1u);
  outbox.send();
  EXPECT_EQ(countOf(room.server.files[kAnswerFileName], recordOf("eka")), 1u);
  EXPECT_EQ(device.files[kOutboxFileName], before + after);
  EXPECT_EQ(outbox.waiting(), 0u);

  std::string cut = before + after;
  cut.resize(cut.size() - 2);
  device.files[kOutboxFileName] = cut;
  room.down = true;
  std::string why;
  EXPECT_TRUE(outbox.save(recordOf("toka"), &why)) << why;
  EXPECT_EQ(device.files[kOutboxFileName],
            before + after + entryOf(room.shownAddress(), "-", recordOf("toka")));
  EXPECT_EQ(outbox.waiting(), 1u);
}

TEST(Outbox, AFileThatIsNoAnswerFileIsNeverWrittenOver) {
  ScriptedRoom room;
  room.server.files[kAnswerFileName] = "not answers at all";
  MemoryFileSystem device;
  Outbox outbox(room, room, device, nullptr);
  // True although the room can't take the survey: it is kept on the device, and still waits there
  // after send.
  EXPECT_TRUE(outbox.save(recordOf("eka")));
  outbox.send();
  EXPECT_EQ(room.server.files[kAnswerFileName], "not answers at all");
  EXPECT_EQ(outbox.waiting(), 1u);
}

// The marks are one letter each, so a and b are equally long and a.size() is where a second record
// starts. In "b + a" the only b ends exactly there, with a whole record behind it, so it counts as
// an earlier survey. In "b" alone just the two closing bytes lie behind that place, too few for a
// record, so the b at offset 0 is accepted.
TEST(Outbox, ARecordIsFoundWhereAWriteWouldHavePutIt) {
  const std::string a = recordBytes(recordOf("a"));
  const std::string b = recordBytes(recordOf("b"));
  const struct {
    const char* what;
    std::string file;
    std::string record;
    uint64_t after;
    bool held;
  } cases[] = {
      {"at the place", a + b + "\r\n", b, a.size(), true},
      {"behind it", a + a + b + "\r\n", b, a.size(), true},
      {"only before it: an earlier survey of the same answers", b + a + "\r\n", b, a.size(), false},
      {"before it, in a file shortened since", b + "\r\n", b, a.size(), true},
      {"nowhere", a + a + "\r\n", b, 0, false},
      {"an empty file", "", b, 0, false},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.files["f"] = c.file;
    OpenResult opened;
    auto in = files.openRead("f", opened);
    ASSERT_TRUE(in);
    EXPECT_EQ(roomHoldsRecord(*in, c.record, c.after), c.held) << c.what;
  }
}

}  // namespace
}  // namespace vm
