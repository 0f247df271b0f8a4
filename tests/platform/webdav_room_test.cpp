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
  };
  std::deque<Reply> replies;
  std::vector<std::string> asked;  // "METHOD header|header|..."
  std::vector<std::string> sent;   // the bodies of the PUTs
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
    HttpAnswer a;
    a.reached = true;
    if (s_.replies.empty()) return a;
    const Scripted::Reply r = s_.replies.front();
    s_.replies.pop_front();
    a.answered = r.answered;
    if (!r.answered) return a;
    a.status = r.status;
    if (!r.tag.empty()) a.headers.emplace_back("etag", r.tag);
    if (!r.lockToken.empty()) a.headers.emplace_back("lock-token", r.lockToken);
    if (q.takeBody && !r.body.empty()) q.takeBody(a.status, r.body.data(), r.body.size());
    return a;
  }
  void pause(std::chrono::microseconds) override {}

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
void save(RoomFileSystem& room, const std::string& bytes,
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
    save(*room, "new file", &reader);
    if (!stillRead) reader.reset();
    OpenResult opened;
    EXPECT_EQ(readWhole(*room, opened), "another's");
    if (reader) {
      EXPECT_EQ(readAll(reader.get()), "the room's file, a long one");
    }
    save(*room, "x");
    EXPECT_EQ(s.sent, (std::vector<std::string>{"new file", "x"}));
    EXPECT_TRUE(s.replies.empty());
  }
}

}  // namespace
}  // namespace vm
