#include "platform/room_address.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(RoomAddress, WhatCanBeARoom) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://127.0.0.1:8080/huoneet/abc/", true},
      {"https://rooms.example/huoneet/abc/", true},
      {"https://user:pw@rooms.example/h/", true},
      {"https://rooms.example/", true},
      {"https://rooms.example/huoneet/abc", false},  // a file, not a folder
      {"https://rooms.example", false},
      {"ftp://rooms.example/h/", false},
      {"file:///tmp/h/", false},
      {"rooms.example/h/", false},
      {"https:///h/", false},
      {"https://rooms.example/h/?x=1/", false},
      {"https://rooms.example/h/#x/", false},
      {"https://rooms.example/a b/", false},
      {"https://rooms.example/a\nb/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(roomAddressProblem(c.url).empty(), c.ok)
        << c.url << ": " << roomAddressProblem(c.url);
}

TEST(RoomAddress, CredentialsGoOverPlainHttpOnlyToThisMachineUnlessAsked) {
  const struct {
    const char* url;
    bool plainHttp;
    bool mayGo;
  } cases[] = {
      {"https://rooms.example/h/", false, true},
      {"https://p:s@rooms.example:8443/h/", false, true},
      {"http://rooms.example/h/", false, false},
      {"http://rooms.example/h/", true, true},
      {"http://p:s@rooms.example/h/", false, false},
      {"http://127.0.0.1:8080/h/", false, true},
      {"http://127.1.2.3/h/", false, true},
      {"http://localhost:1/h/", false, true},
      {"http://[::1]:8080/h/", false, true},
      // Names and addresses that only look like this machine's.
      {"http://127.0.0.1.rooms.example/h/", false, false},
      {"http://127.0.0.1@rooms.example/h/", false, false},
      {"http://localhost.rooms.example/h/", false, false},
      {"http://[::1].rooms.example/h/", false, false},
      {"http://[::2]/h/", false, false},
      {"ftp://127.0.0.1/h/", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(credentialsMayGo(c.url, c.plainHttp), c.mayGo) << c.url << " " << c.plainHttp;
}

// A ~/.netrc entry names a machine only: it goes to the room's scheme on
// that scheme's own port, to another port only when the player named it,
// and never to a request that leads anywhere else.
TEST(RoomAddress, NetrcServesTheRoomsOwnSchemeAndPortOnly) {
  const struct {
    const char* room;
    const char* url;  // the request's
    unsigned netrcPort;
    bool serves;
  } cases[] = {
      {"https://rooms.example/h/", "https://rooms.example/h/vastot.dat", 0, true},
      {"https://rooms.example:443/h/", "https://rooms.example:443/h/vastot.dat", 0, true},
      {"https://Rooms.Example/h/", "https://rooms.example:443/h/vastot.dat", 0, true},
      {"https://p:s@rooms.example/h/", "https://p:s@rooms.example/h/vastot.dat", 0, true},
      {"http://127.0.0.1/h/", "http://127.0.0.1/h/vastot.dat", 0, true},
      {"http://[::1]:80/h/", "http://[::1]/h/vastot.dat", 0, true},
      // Another port of the machine: only when named, and only the room's.
      {"https://rooms.example:8443/h/", "https://rooms.example:8443/h/vastot.dat", 0, false},
      {"https://rooms.example:8443/h/", "https://rooms.example:8443/h/vastot.dat", 8443, true},
      {"https://rooms.example:8443/h/", "https://rooms.example:8443/h/vastot.dat", 9443, false},
      {"http://127.0.0.1:8080/h/", "http://127.0.0.1:8080/h/vastot.dat", 0, false},
      {"http://[::1]:8080/h/", "http://[::1]:8080/h/vastot.dat", 8080, true},
      {"http://rooms.example:443/h/", "http://rooms.example:443/h/vastot.dat", 0, false},
      {"https://rooms.example:80/h/", "https://rooms.example:80/h/vastot.dat", 0, false},
      // A request that leads elsewhere than the room.
      {"https://rooms.example/h/", "http://rooms.example/h/vastot.dat", 0, false},
      {"https://rooms.example/h/", "https://rooms.example:8443/h/vastot.dat", 8443, false},
      {"https://rooms.example/h/", "https://other.example/h/vastot.dat", 0, false},
      {"https://rooms.example/h/", "https://rooms.example.other.example/h/", 0, false},
      {"https://rooms.example/h/", "https://rooms.example@other.example/h/", 0, false},
      {"https://rooms.example/h/", "file:///h/vastot.dat", 0, false},
      // Ports that are none.
      {"https://rooms.example:0/h/", "https://rooms.example:0/h/", 0, false},
      {"https://rooms.example:99999/h/", "https://rooms.example:99999/h/", 99999, false},
      {"https://rooms.example:x/h/", "https://rooms.example:x/h/", 0, false},
      {"ftp://rooms.example/h/", "ftp://rooms.example/h/", 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(netrcServes(c.room, c.url, c.netrcPort), c.serves)
        << c.room << " " << c.url << " " << c.netrcPort;
  EXPECT_EQ(roomPort("https://rooms.example/h/"), 443u);
  EXPECT_EQ(roomPort("http://p:s@[::1]:8080/h/"), 8080u);
  EXPECT_EQ(roomPort("http://rooms.example:/h/"), 80u);
}

TEST(RoomAddress, ShownWithoutCredentials) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://rooms.example/h/", "https://rooms.example/h/"},
      {"https://pelaaja:salainen@rooms.example/h/", "https://rooms.example/h/"},
      {"https://pelaaja@rooms.example:8443/h/", "https://rooms.example:8443/h/"},
      {"http://a:b@c@rooms.example/h/", "http://rooms.example/h/"},
      // An @ in the path is no user name.
      {"https://rooms.example/h/x@y/", "https://rooms.example/h/x@y/"},
      {"https://rooms.example:8443/h/x@y/", "https://rooms.example:8443/h/x@y/"},
      // A password with a '/' (or more) of its own, not written as %2F.
      {"http://pelaaja:sala/inen@127.0.0.1:1/h/", "http://127.0.0.1:1/h/"},
      {"https://p:a/b/c@rooms.example/h/", "https://rooms.example/h/"},
      // Nothing of the password is shown, though the path then goes too.
      {"https://p:a/b/c@rooms.example/h/x@y/", "https://y/"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withoutCredentials(c.url), c.shown) << c.url;
    // In place, as the process's arguments are hidden: the same text, then
    // zero bytes to the old end.
    std::string arg = std::string("--room=") + c.url;
    const size_t size = arg.size();
    vm::hideCredentialsInPlace(arg.data());
    EXPECT_EQ(std::string(arg.c_str()), std::string("--room=") + c.shown) << c.url;
    EXPECT_EQ(arg.size(), size);
    EXPECT_EQ(arg.find_first_not_of('\0', std::string(arg.c_str()).size()), std::string::npos);
  }
}

TEST(RoomAddress, ThePagesLinkOrTheFolder) {
  const struct {
    std::string url;
    const char* folder;  // empty: no room
    const char* link;
  } cases[] = {
      // The page's link, at the server's root or below a path: the folder is
      // on the page's server, as the page joins it.
      {"https://pelit.example/#huone=abcdefghijklmnopqrstuvwxyz",
       "https://pelit.example/huoneet/abcdefghijklmnopqrstuvwxyz/",
       "https://pelit.example/#huone=abcdefghijklmnopqrstuvwxyz"},
      {"https://pelit.example#huone=k2", "https://pelit.example/huoneet/k2/",
       "https://pelit.example/#huone=k2"},
      {"https://pelit.example/visa/peli/?seed=1#huone=k2", "https://pelit.example/huoneet/k2/",
       "https://pelit.example/visa/peli/?seed=1#huone=k2"},
      {"http://127.0.0.1:8080/index.html#huone=A-b_9", "http://127.0.0.1:8080/huoneet/A-b_9/",
       "http://127.0.0.1:8080/index.html#huone=A-b_9"},
      // Credentials go to the server, never into the link passed on.
      {"https://pelaaja:salainen@pelit.example/visa/#huone=k2",
       "https://pelaaja:salainen@pelit.example/huoneet/k2/",
       "https://pelit.example/visa/#huone=k2"},
      // A bad code, as the page refuses it.
      {"https://pelit.example/#huone=", "", ""},
      {"https://pelit.example/#huone=ab!c", "", ""},
      {"https://pelit.example/#huone=a/b", "", ""},
      {"https://pelit.example/#huone=k2#x", "", ""},
      {"https://pelit.example/#huone=k 2", "", ""},
      {"https://pelit.example/#huone=k2%20", "", ""},
      {"https://pelit.example/#huone=" + std::string(65, 'a'), "", ""},
      {"https://pelit.example/#huone="
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "https://pelit.example/huoneet/"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/",
       "https://pelit.example/"
       "#huone=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      // Another fragment, or no server, is no link of the page's.
      {"https://pelit.example/#room=k2", "", ""},
      {"https:///#huone=k2", "", ""},
      {"ftp://pelit.example/#huone=k2", "", ""},
      // A folder of the page's rooms gives the page's link at the root.
      {"https://pelit.example/huoneet/k2/", "https://pelit.example/huoneet/k2/",
       "https://pelit.example/#huone=k2"},
      {"https://pelaaja:pw@pelit.example:8443/huoneet/k2/",
       "https://pelaaja:pw@pelit.example:8443/huoneet/k2/", "https://pelit.example:8443/#huone=k2"},
      // Any other folder is its own link.
      {"https://dav.example/h/", "https://dav.example/h/", "https://dav.example/h/"},
      {"https://u:p@dav.example/huoneet/a/b/", "https://u:p@dav.example/huoneet/a/b/",
       "https://dav.example/huoneet/a/b/"},
      {"https://dav.example/huoneet/", "https://dav.example/huoneet/",
       "https://dav.example/huoneet/"},
      {"https://dav.example/h", "", ""},
  };
  for (const auto& c : cases) {
    const RoomLink r = roomOfLink(c.url);
    EXPECT_EQ(r.folder, c.folder) << c.url;
    EXPECT_EQ(r.link, c.link) << c.url;
    EXPECT_EQ(r.problem.empty(), *c.folder != 0) << c.url << ": " << r.problem;
  }
}

TEST(RoomAddress, HowAPutEnded) {
  const struct {
    bool reached;
    bool answered;
    long status;
    RoomWrite outcome;
  } cases[] = {
      {false, false, 0, RoomWrite::kFailed},     // no connection: nothing sent
      {true, false, 0, RoomWrite::kUncertain},   // sent, the answer lost
      {true, true, 201, RoomWrite::kStored},     // created
      {true, true, 204, RoomWrite::kStored},     // replaced
      {true, true, 412, RoomWrite::kUncertain},  // a resent copy of a stored file
      {true, true, 423, RoomWrite::kConflict},   // the lock timed out; another holds one
      {true, true, 502, RoomWrite::kUncertain},  // a gateway's failure
      {true, true, 500, RoomWrite::kUncertain}, {true, true, 403, RoomWrite::kFailed},  // refused
      {true, true, 413, RoomWrite::kFull},  // over the body limit
      {true, true, 401, RoomWrite::kFailed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(putOutcome(c.reached, c.answered, c.status), c.outcome)
        << c.reached << c.answered << " " << c.status;
}

TEST(RoomAddress, APutIsConfirmedByTheFileTheServerShowsAfter) {
  const struct {
    bool answered;
    long status;
    const char* tagAfter;
    int64_t sizeAfter;
    bool existed;
    const char* tagBefore;
    PutCheck check;
  } cases[] = {
      {true, 200, "\"b\"", 300, true, "\"a\"", PutCheck::kConfirmed},
      {true, 200, "\"b\"", 300, false, "", PutCheck::kConfirmed},     // the room's first file
      {true, 200, "\"b\"", -1, true, "\"a\"", PutCheck::kConfirmed},  // no length given
      {true, 200, "", 300, true, "", PutCheck::kConfirmed},           // no tags at all
      // A 2xx to the PUT, and yet the old file or none at all.
      {true, 200, "\"a\"", 300, true, "\"a\"", PutCheck::kNotStored},
      {true, 404, "", -1, false, "", PutCheck::kNotStored},
      {true, 200, "\"b\"", 200, true, "\"a\"", PutCheck::kNotStored},  // another length
      // Nothing said: the next save searches the room first.
      {false, 0, "", -1, true, "\"a\"", PutCheck::kUnknown},
      {true, 503, "", -1, true, "\"a\"", PutCheck::kUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checkPut(c.answered, c.status, c.tagAfter, c.sizeAfter, c.existed, c.tagBefore, 300),
              c.check)
        << c.status << " " << c.tagAfter << " " << c.sizeAfter;
}

TEST(RoomAddress, ConditionsOfAPut) {
  const std::string token = "<opaquelocktoken:1>";
  const struct {
    bool exists;
    const char* tag;
    std::vector<std::string> headers;
  } cases[] = {
      // A room's first file: created only where none is.
      {false, "", {"If: (<opaquelocktoken:1>)", "If-None-Match: *"}},
      // The weak tag that the server gives right after a change, beside the
      // token: an If-Match with it would always be refused.
      {true, "W/\"5-aa\"", {"If: (<opaquelocktoken:1> [W/\"5-aa\"])"}},
      {true, "\"5-aa\"", {"If: (<opaquelocktoken:1> [\"5-aa\"])"}},
      // No tag came with the file: the lock alone.
      {true, "", {"If: (<opaquelocktoken:1>)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(putHeaders(token, c.exists, c.tag), c.headers) << c.tag;
}

}  // namespace
}  // namespace vm
