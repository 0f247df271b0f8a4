#include "platform/webdav_room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vm {
namespace {

// A server that answers from a script, and remembers what it was asked.
struct Scripted {
  struct Reply {
    long status;
    std::string tag;
    std::string body;
    std::string lockToken;
    bool answered = true;
    long ms = 0;  // how long the answer takes to come
  };
  std::deque<Reply> replies;
  std::vector<std::string> asked;      // "METHOD header|header|..."
  std::vector<std::string> sent;       // the bodies of the PUTs
  std::vector<long> deadlines;         // each request's, in milliseconds
  std::chrono::milliseconds clock{0};  // the transport's time
};

class ScriptedTransport final : public HttpTransport {
 public:
  explicit ScriptedTransport(Scripted& s) : s_(s) {}
  HttpAnswer exchange(const HttpRequest& q) override {
    std::string line = q.method;
    for (const std::string& h : q.headers)
      if (h.rfind("Content-Type", 0) != 0 && h.rfind("Timeout", 0) != 0 && h.rfind("Depth", 0) != 0)
        line += " " + h;
    s_.asked.push_back(line);
    if (q.method == "PUT" && q.readBody) {
      std::string body(q.bodySize, '\0');
      body.resize(static_cast<size_t>(std::max(0L, q.readBody(0, body.data(), body.size()))));
      s_.sent.push_back(body);
    }
    s_.deadlines.push_back(static_cast<long>(q.deadline.count()));
    HttpAnswer a;
    a.reached = true;
    if (s_.replies.empty()) return a;
    const Scripted::Reply r = s_.replies.front();
    s_.replies.pop_front();
    if (q.deadline.count() > 0 && r.ms > q.deadline.count()) {
      s_.clock += q.deadline;
      a.failure = HttpFailure::kTimedOut;
      return a;
    }
    s_.clock += std::chrono::milliseconds(r.ms);
    a.answered = r.answered;
    if (!r.answered) return a;
    a.status = r.status;
    if (!r.tag.empty()) a.headers.emplace_back("etag", r.tag);
    if (!r.lockToken.empty()) a.headers.emplace_back("lock-token", r.lockToken);
    if (q.takeBody && !r.body.empty()) q.takeBody(a.status, r.body.data(), r.body.size());
    return a;
  }
  void pause(std::chrono::microseconds time) override {
    s_.clock += std::chrono::duration_cast<std::chrono::milliseconds>(time);
  }
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point(s_.clock);
  }

 private:
  Scripted& s_;
};

std::unique_ptr<RoomFileSystem> roomOf(Scripted& s) {
  std::string error;
  auto room = makeWebDavRoom("http://127.0.0.1:1/huoneet/h/", "vastot.dat",
                             std::make_unique<ScriptedTransport>(s), error);
  EXPECT_TRUE(room) << error;
  return room;
}

std::string readAll(InputFile* in) {
  std::string bytes;
  char buf[64];
  for (long n; in && (n = in->read(buf, sizeof buf)) > 0;)
    bytes.append(buf, static_cast<size_t>(n));
  return bytes;
}

std::string readWhole(RoomFileSystem& room, OpenResult& opened) {
  return readAll(room.openRead("vastot.dat", opened).get());
}

// A save as the store makes one: the lock, the read under it, the new file
// `bytes` put in its place.
void saveInto(RoomFileSystem& room, const std::string& bytes,
              std::unique_ptr<InputFile>* keepReading = nullptr) {
  const auto lock = room.lock("vastot.lck", [] { return true; });
  ASSERT_TRUE(lock);
  OpenResult opened;
  auto in = room.openRead("vastot.dat", opened);
  auto out = room.createFresh("vastot.tmp", "vastot.dat");
  ASSERT_TRUE(out && out->write(bytes.data(), bytes.size()) && out->close());
  EXPECT_TRUE(room.replace("vastot.tmp", "vastot.dat")) << room.lastError();
  if (keepReading) *keepReading = std::move(in);
}

// Outside the lock a file that came changed is read again until the
// server confirms it unchanged (a server may send a new file cut to the
// size it took before, under the old tag); a copy held is revalidated.
TEST(WebDavRoom, AChangedFileIsReadUntilTheServerConfirmsIt) {
  const struct {
    const char* what;
    std::vector<Scripted::Reply> replies;
    std::vector<std::string> asked;
    std::string read;
  } cases[] = {
      {"confirmed at once",
       {{200, "\"a\"", "abc", ""}, {304, "", "", ""}},
       {"GET", "GET If-None-Match: \"a\""},
       "abc"},
      {"changed between the two",
       {{200, "\"a\"", "ab", ""}, {200, "\"b\"", "abcdef", ""}, {304, "", "", ""}},
       {"GET", "GET If-None-Match: \"a\"", "GET If-None-Match: \"b\""},
       "abcdef"},
      {"no tag to confirm by", {{200, "", "abc", ""}}, {"GET"}, "abc"},
      {"missing", {{404, "", "", ""}}, {"GET"}, ""},
  };
  for (const auto& c : cases) {
    Scripted s;
    s.replies.assign(c.replies.begin(), c.replies.end());
    const auto room = roomOf(s);
    OpenResult opened;
    EXPECT_EQ(readWhole(*room, opened), c.read) << c.what;
    EXPECT_EQ(s.asked, c.asked) << c.what;
  }
}

// A save: the lock, one read under it (nothing changes the file then),
// the write with the lock's token and the tag read, its tag, the release.
// A release that got no answer is sent again before the next lock.
TEST(WebDavRoom, ASaveWritesUnderTheLockWithTheTagItReadAndAReleaseLostIsSentAgain) {
  Scripted s;
  s.replies = {{200, "", "", "<opaquelocktoken:1>"},
               {200, "W/\"a\"", "old", ""},
               {204, "", "", ""},
               {200, "\"n\"", "", ""},
               {0, "", "", "", false},  // the release's answer is lost
               {204, "", "", ""},
               {200, "", "", "<opaquelocktoken:2>"},
               {204, "", "", ""}};
  const auto room = roomOf(s);
  {
    const auto lock = room->lock("vastot.lck", [] { return true; });
    ASSERT_TRUE(lock);
    OpenResult opened;
    EXPECT_EQ(readWhole(*room, opened), "old");
    auto out = room->createFresh("vastot.tmp", "vastot.dat");
    ASSERT_TRUE(out && out->write("new", 3) && out->close());
    EXPECT_TRUE(room->replace("vastot.tmp", "vastot.dat")) << room->lastError();
    EXPECT_EQ(room->lastWrite(), RoomWrite::kStored);
  }
  EXPECT_EQ(room->unreleasedLocks(), std::vector<std::string>{"<opaquelocktoken:1>"});
  {
    const auto lock = room->lock("vastot.lck", [] { return true; });
    EXPECT_TRUE(lock);
  }
  EXPECT_TRUE(room->unreleasedLocks().empty());
  const std::vector<std::string> asked = {
      "LOCK",
      "GET",
      "PUT If: (<opaquelocktoken:1> [W/\"a\"])",
      "HEAD",
      "UNLOCK Lock-Token: <opaquelocktoken:1>",
      "UNLOCK Lock-Token: <opaquelocktoken:1>",
      "LOCK",
      "UNLOCK Lock-Token: <opaquelocktoken:2>",
  };
  EXPECT_EQ(s.asked, asked);
}

// A copy that a newer file replaced keeps its temporary file for the next
// file, which is written over it: only once nothing reads the old copy, and
// what counts of it is only what was written last, however long it was.
TEST(WebDavRoom, AReplacedCopyIsWrittenOverOnlyOnceNothingReadsIt) {
  for (const bool stillRead : {true, false}) {
    SCOPED_TRACE(stillRead ? "a reader still open on the old copy" : "no reader");
    Scripted s;
    s.replies = {{200, "", "", "<opaquelocktoken:1>"},
                 {200, "\"a\"", "the room's file, a long one", ""},
                 {204, "", "", ""},
                 {200, "\"b\"", "", ""},
                 {204, "", "", ""},
                 // Another member's save, read outside the lock and confirmed.
                 {200, "\"c\"", "another's", ""},
                 {304, "", "", ""},
                 {200, "", "", "<opaquelocktoken:2>"},
                 {304, "", "", ""},
                 {204, "", "", ""},
                 {200, "\"d\"", "", ""},
                 {204, "", "", ""}};
    const auto room = roomOf(s);
    std::unique_ptr<InputFile> reader;
    saveInto(*room, "new file", &reader);
    if (!stillRead) reader.reset();
    OpenResult opened;
    EXPECT_EQ(readWhole(*room, opened), "another's");
    if (reader) {
      EXPECT_EQ(readAll(reader.get()), "the room's file, a long one");
    }
    saveInto(*room, "x");
    EXPECT_EQ(s.sent, (std::vector<std::string>{"new file", "x"}));
    EXPECT_TRUE(s.replies.empty());
  }
}

// What the copy became is told to the program as it happens outside the
// room's lock, and under it only once the lock is released, in order: the
// file another player saved, then the program's own.
TEST(WebDavRoom, WhatTheCopyBecameUnderTheLockIsToldOnceTheLockIsReleased) {
  Scripted s;
  s.replies = {{200, "\"a\"", "first", ""},
               {304, "", "", ""},
               {200, "", "", "<opaquelocktoken:1>"},
               {200, "\"b\"", "theirs", ""},
               {204, "", "", ""},
               {200, "\"c\"", "", ""},
               {204, "", "", ""}};
  const auto room = roomOf(s);
  room->onCopyChanged([&](const std::string& name, InputFile* copy, bool ours) {
    s.asked.push_back("told " + name + (ours ? " ours: " : ": ") + readAll(copy));
  });
  OpenResult opened;
  readWhole(*room, opened);
  saveInto(*room, "theirs and mine");
  const std::vector<std::string> asked = {"GET",
                                          "GET If-None-Match: \"a\"",
                                          "told vastot.dat: first",
                                          "LOCK",
                                          "GET If-None-Match: \"a\"",
                                          "PUT If: (<opaquelocktoken:1> [\"b\"])",
                                          "HEAD",
                                          "UNLOCK Lock-Token: <opaquelocktoken:1>",
                                          "told vastot.dat: theirs",
                                          "told vastot.dat ours: theirs and mine"};
  EXPECT_EQ(s.asked, asked);
}

// The player waits for an operation, not for each of its requests: every
// request has what is left of its operation's time (at most its own
// bound), and none is sent once that is gone.
TEST(WebDavRoom, EveryRequestHasWhatIsLeftOfItsOperation) {
  enum class Act { kSave, kViewWithWaitingSurvey, kRead };
  const WebDavBounds bounds;
  const long read = static_cast<long>(bounds.readDeadline.count());
  const long save = static_cast<long>(bounds.saveDeadline.count());
  const struct {
    const char* what;
    Act act;
    std::vector<Scripted::Reply> replies;
    std::vector<std::string> asked;
    std::vector<long> deadlines;
    long took;  // milliseconds in all
  } cases[] = {
      {"a save, answered at once: each request has its own bound",
       Act::kSave,
       {{200, "", "", "<t>"},
        {200, "\"a\"", "old", ""},
        {204, "", "", ""},
        {200, "\"n\"", "", ""},
        {204, "", "", ""}},
       {"LOCK", "GET", "PUT If: (<t> [\"a\"])", "HEAD", "UNLOCK Lock-Token: <t>"},
       {read, save, save, save, read},
       0},
      {"a save whose every answer takes 3 s: the confirmation has what is left, the release "
       "waits for the next request",
       Act::kSave,
       {{200, "", "", "<t>", true, 3000},
        {200, "\"a\"", "old", "", true, 3000},
        {204, "", "", "", true, 3000},
        {200, "\"n\"", "", "", true, 3000},
        {204, "", "", "", true, 3000}},
       {"LOCK", "GET", "PUT If: (<t> [\"a\"])", "HEAD"},
       {read, save - 3000, save - 6000, save - 9000},
       save},
      {"a view's start with a survey waiting, the server silent: no read after the lock's",
       Act::kViewWithWaitingSurvey,
       {{0, "", "", "", true, 60000}},
       {"LOCK"},
       {read},
       read},
      {"a file that keeps changing, slowly: read again while the read's time lasts",
       Act::kRead,
       {{200, "\"a\"", "a", "", true, 2000},
        {200, "\"b\"", "b", "", true, 2000},
        {200, "\"c\"", "c", "", true, 2000}},
       {"GET", "GET If-None-Match: \"a\"", "GET If-None-Match: \"b\""},
       {read, read - 2000, read - 4000},
       read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scripted s;
    s.replies.assign(c.replies.begin(), c.replies.end());
    const auto room = roomOf(s);
    OpenResult opened;
    switch (c.act) {
      case Act::kSave: {
        const RoomOperationScope saving(*room, RoomOperation::kChange);
        const auto lock = room->lock("vastot.lck", [] { return true; });
        ASSERT_TRUE(lock);
        EXPECT_EQ(readWhole(*room, opened), "old");
        auto out = room->createFresh("vastot.tmp", "vastot.dat");
        ASSERT_TRUE(out && out->write("new", 3) && out->close());
        room->replace("vastot.tmp", "vastot.dat");
        break;
      }
      case Act::kViewWithWaitingSurvey: {
        const RoomOperationScope opening(*room, RoomOperation::kRead);
        EXPECT_FALSE(room->lock("vastot.lck", [] { return true; }));
        readWhole(*room, opened);
        EXPECT_EQ(opened, OpenResult::kFailed);
        EXPECT_NE(room->lastError().find("no answer in time"), std::string::npos)
            << room->lastError();
        break;
      }
      case Act::kRead:
        readWhole(*room, opened);
        EXPECT_EQ(opened, OpenResult::kFailed);
        break;
    }
    EXPECT_EQ(s.asked, c.asked);
    EXPECT_EQ(s.deadlines, c.deadlines);
    EXPECT_EQ(s.clock.count(), c.took);
  }
}

}  // namespace
}  // namespace vm
