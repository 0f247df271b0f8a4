// The rooms as a host sets them up on Debian (tests/room/debian-fixture):
// Debian's Apache configuration with the shipped site enabled by a2enmod and
// a2ensite, over HTTPS: open, behind the password, and behind a password
// block of the host's own. What a member could try with curl is refused or
// capped in each alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "room/curl_request.h"
#include "support/replay_harness.h"

namespace {

using vm::test::readFile;
using vm::test::readLine;

// One of the fixture's servers.
struct Host {
  std::string dir;
  bool password;
  std::string origin() const { return "https://127.0.0.1:" + readLine(dir + "/https-port"); }
  std::string plainOrigin() const { return "http://127.0.0.1:" + readLine(dir + "/http-port"); }
  std::string credentials() const {
    return password ? "pelaaja:" + readLine(dir + "/password") : "";
  }
};

const Host kOpen{VISAMESTARI_DEBIAN_DIR "/open", false};
const Host kWithPassword{VISAMESTARI_DEBIAN_DIR "/password", true};
// The same password in a block of the host's own around the shipped file.
const Host kOwnBlock{VISAMESTARI_DEBIAN_DIR "/own-block", true};

using Answer = vm::test::CurlAnswer;

Answer request(const Host& host, const std::string& method, const std::string& url,
               const std::vector<std::string>& headers = {}, const std::string* body = nullptr,
               bool withCredentials = true) {
  return vm::test::curlRequest({method, url, headers, body, host.dir + "/cert.pem",
                                withCredentials ? host.credentials() : std::string()});
}

std::string roomName(const char* what) {
  static int made = 0;
  return vm::test::numbered(std::string(what) + "-" + std::to_string(getpid()) + "-", ++made);
}

// A request of the table: on the room made for the row ("{room}" in the
// path), with the expected status open, with the password given, and
// without it; `answerHas` lists texts that the answer's headers and body
// hold (in any of the three).
struct Row {
  const char* what;
  const char* method;
  std::string path;
  std::vector<std::string> headers;
  const std::string* body;
  long open;
  long withPassword;
  long withoutPassword;
  std::vector<std::string> answerHas;
};

TEST(RoomHost, OnlyARoomAndItsFileByTheGamesMethodsWithAndWithoutThePassword) {
  const std::string page = "<html><body><script>alert(document.cookie)</script></body></html>\r\n";
  const std::string file = "vastaus\r\n";
  const std::string lock = vm::test::kExclusiveLockBody;
  const std::vector<std::string> xml = {"Content-Type: application/xml"};
  const auto lockWith = [&](std::vector<std::string> more) {
    more.push_back("Content-Type: application/xml");
    return more;
  };
  const std::vector<Row> rows = {
      {"a room's file holding a page is bytes in a sandbox",
       "GET",
       "{room}vastot.dat",
       {},
       nullptr,
       200,
       200,
       401,
       {}},
      {"its HEAD", "HEAD", "{room}vastot.dat", {}, nullptr, 200, 200, 401, {}},
      {"another name in a room", "PUT", "{room}index.html", {}, &page, 403, 403, 403, {}},
      {"the save's own temporary name", "PUT", "{room}vastot.tmp", {}, &file, 403, 403, 403, {}},
      {"a folder in a room", "MKCOL", "{room}sub/", {}, nullptr, 403, 403, 403, {}},
      {"a folder for .htaccess", "MKCOL", "{room}.htaccess/", {}, nullptr, 403, 403, 403, {}},
      {"a folder in place of the file", "MKCOL", "{new}vastot.dat", {}, nullptr, 403, 403, 403, {}},
      {"a file deeper down", "PUT", "{room}sub/deep.html", {}, &page, 403, 403, 403, {}},
      {"lock-null state", "GET", "{room}.DAV/", {}, nullptr, 403, 403, 403, {}},
      {"a room's folder read", "GET", "{room}", {}, nullptr, 403, 403, 403, {}},
      {"the rooms' parent read", "GET", "/huoneet/", {}, nullptr, 403, 403, 403, {}},
      {"the rooms' parent made", "MKCOL", "/huoneet/", {}, nullptr, 403, 403, 403, {}},
      {"DELETE", "DELETE", "{room}vastot.dat", {}, nullptr, 405, 405, 405, {}},
      {"MOVE",
       "MOVE",
       "{room}vastot.dat",
       {"Destination: /huoneet/elsewhere/vastot.dat"},
       nullptr,
       405,
       405,
       405,
       {}},
      {"COPY",
       "COPY",
       "{room}vastot.dat",
       {"Destination: /huoneet/elsewhere/vastot.dat"},
       nullptr,
       405,
       405,
       405,
       {}},
      {"PROPFIND on a room", "PROPFIND", "{room}", {"Depth: 1"}, nullptr, 405, 405, 405, {}},
      {"PROPFIND on the rooms", "PROPFIND", "/huoneet/", {"Depth: 1"}, nullptr, 405, 405, 405, {}},
      {"TRACE on a room", "TRACE", "{room}vastot.dat", {}, nullptr, 405, 405, 405, {}},
      {"TRACE on the page", "TRACE", "/", {}, nullptr, 405, 405, 405, {}},
      {"PUT on the page", "PUT", "/index.html", {}, &page, 405, 405, 405, {}},
      {"a room's folder locked",
       "LOCK",
       "{room}",
       lockWith({"Depth: infinity"}),
       &lock,
       403,
       403,
       403,
       {}},
      {"the file locked at depth infinity",
       "LOCK",
       "{room}vastot.dat",
       lockWith({"Depth: infinity"}),
       &lock,
       403,
       403,
       403,
       {}},
      {"the file locked without a depth",
       "LOCK",
       "{room}vastot.dat",
       xml,
       &lock,
       403,
       403,
       403,
       {}},
      {"a lock for ever is capped to the game's",
       "LOCK",
       "{room}vastot.dat",
       lockWith({"Depth: 0", "Timeout: Infinite"}),
       &lock,
       200,
       200,
       401,
       {"<D:timeout>Second-180<"}},
      {"a lock of 130 years is too",
       "LOCK",
       "{room}vastot.dat",
       lockWith({"Depth: 0", "Timeout: Second-4100000000"}),
       &lock,
       200,
       200,
       401,
       {"<D:timeout>Second-180<"}},
      {"a lock without a timeout is too",
       "LOCK",
       "{room}vastot.dat",
       lockWith({"Depth: 0"}),
       &lock,
       200,
       200,
       401,
       {"<D:timeout>Second-180<"}},
      {"a shorter lock stays as asked",
       "LOCK",
       "{room}vastot.dat",
       lockWith({"Depth: 0", "Timeout: Second-30"}),
       &lock,
       200,
       200,
       401,
       {"<D:timeout>Second-30<"}},
      {"the file of a room not made yet locked",
       "LOCK",
       "{new}vastot.dat",
       lockWith({"Depth: 0", "Timeout: Infinite"}),
       &lock,
       409,
       409,
       401,
       {}},
      {"the folder of a room not made yet locked",
       "LOCK",
       "{new}",
       lockWith({"Depth: 0"}),
       &lock,
       403,
       403,
       403,
       {}},
      {"the page",
       "GET",
       "/",
       {},
       nullptr,
       200,
       200,
       200,
       {"Content-Security-Policy: default-src 'self'; script-src 'self' 'wasm-unsafe-eval'\r\n",
        "Cache-Control: no-cache\r\n", "X-Content-Type-Options: nosniff\r\n"}},
      {"a file of the page",
       "GET",
       "/icons/probe.png",
       {},
       nullptr,
       200,
       200,
       200,
       {"Cache-Control: public, max-age=31536000, immutable\r\n", "Content-Type: image/png\r\n"}},
      {"a script of the page, compressed",
       "GET",
       "/probe.js",
       {"Accept-Encoding: gzip"},
       nullptr,
       200,
       200,
       200,
       {"Content-Encoding: gzip\r\n", "Content-Type: text/javascript\r\n",
        "Cache-Control: public, max-age=31536000, immutable\r\n"}},
      {"a room's file asked for compressed",
       "GET",
       "{room}vastot.dat",
       {"Accept-Encoding: gzip"},
       nullptr,
       200,
       200,
       401,
       {}},
      {"plain HTTP sends to HTTPS",
       "GET",
       "http:/",
       {},
       nullptr,
       301,
       301,
       301,
       {"Location: https://127.0.0.1:"}},
  };
  // What every answer of a room's file carries.
  const std::vector<std::string> asData = {"Content-Type: application/octet-stream\r\n",
                                           "X-Content-Type-Options: nosniff\r\n",
                                           "Content-Security-Policy: sandbox\r\n"};
  for (const Host* host : {&kOpen, &kWithPassword, &kOwnBlock}) {
    // A file of the page under /icons/, which Debian's own Alias takes
    // unless the site's overrides it.
    // (The folder is there only when the build has the browser version's
    // site to serve.)
    std::filesystem::create_directories(host->dir + "/srv/site/icons");
    vm::test::writeFile(host->dir + "/srv/site/icons/probe.png", "\x89PNG\r\n\x1a\n");
    vm::test::writeFile(host->dir + "/srv/site/probe.js",
                        std::string(4000, ' ') + "console.log(\"probe\");\n");
    if (!vm::test::fileExists(host->dir + "/srv/site/index.html"))
      vm::test::writeFile(host->dir + "/srv/site/index.html", "<!doctype html>\n");
    for (const bool withCredentials : {true, false}) {
      if (!host->password && !withCredentials) continue;
      for (const Row& row : rows) {
        const std::string mode = std::string(!host->password   ? "open"
                                             : withCredentials ? "with the password"
                                                               : "without the password") +
                                 (host == &kOwnBlock ? ", the host's own block" : "");
        SCOPED_TRACE(std::string(row.what) + ", " + mode);
        // Each row on a room of its own, made (with the password) and holding
        // a page as its file, so that no row's lock holds up another.
        const std::string room = "/huoneet/" + roomName("r") + "/";
        ASSERT_EQ(request(*host, "MKCOL", host->origin() + room).status, 201);
        ASSERT_EQ(request(*host, "PUT", host->origin() + room + "vastot.dat", {}, &page).status,
                  201);
        std::string path = row.path;
        if (path.rfind("{room}", 0) == 0) path = room + path.substr(6);
        if (path.rfind("{new}", 0) == 0)
          path = "/huoneet/" + roomName("new") + "/" + path.substr(5);
        const std::string url = path.rfind("http:", 0) == 0 ? host->plainOrigin() + path.substr(5)
                                                            : host->origin() + path;
        const Answer a = request(*host, row.method, url, row.headers, row.body, withCredentials);
        const long expected = !host->password   ? row.open
                              : withCredentials ? row.withPassword
                                                : row.withoutPassword;
        EXPECT_EQ(a.status, expected) << a.headers << a.body;
        for (const std::string& text : row.answerHas) {
          if (a.status != expected || expected >= 400) continue;
          const std::string timeout = "<D:timeout>Second-";
          if (text.rfind(timeout, 0) == 0) {
            // The lock's time left: the clock may have turned a second or
            // two since it was granted.
            const size_t at = a.body.find(timeout);
            ASSERT_NE(at, std::string::npos) << a.body;
            const long asked = std::atol(text.c_str() + timeout.size());
            const long left = std::atol(a.body.c_str() + at + timeout.size());
            EXPECT_TRUE(left <= asked && left >= asked - 5) << left << " s left\n" << a.body;
            continue;
          }
          EXPECT_NE((a.headers + a.body).find(text), std::string::npos) << text << "\n"
                                                                        << a.headers << a.body;
        }
        // TRACE is refused before any folder's settings are read: it shows
        // nothing of a room.
        if (path.find("/huoneet/") == 0 && row.method != std::string("TRACE")) {
          for (const std::string& text : asData) {
            if (text.find("Content-Type") == std::string::npos ||
                (a.status == 200 && path.find("vastot.dat") != std::string::npos &&
                 (row.method == std::string("GET") || row.method == std::string("HEAD")))) {
              EXPECT_NE(a.headers.find(text), std::string::npos) << text << "\n" << a.headers;
            }
          }
          // Never compressed: the tag stays the file's.
          EXPECT_EQ(a.headers.find("Content-Encoding"), std::string::npos) << a.headers;
        }
        // A room whose name was locked before it was made is made all the same.
        if (row.path.rfind("{new}", 0) == 0) {
          const std::string folder = path.substr(0, path.rfind('/') + 1);
          EXPECT_EQ(request(*host, "MKCOL", host->origin() + folder).status, 201) << folder;
        }
        if (const std::string token = vm::test::lockTokenOf(a.headers); !token.empty()) {
          EXPECT_EQ(request(*host, "UNLOCK", url, {"Lock-Token: " + token}).status, 204);
        }
      }
    }
  }
}

// The game takes the password of ~/.netrc to the room behind it, on the
// server's port of its own, only with that port named: a ~/.netrc entry
// names a machine, and another port of it may be anyone's server.
TEST(RoomHost, TheGameTakesTheNetrcPasswordToARoomOnItsOwnPortOnlyWhenNamed) {
  const Host& host = kWithPassword;
  const std::string room = "/huoneet/" + roomName("netrc") + "/";
  ASSERT_EQ(request(host, "MKCOL", host.origin() + room).status, 201);
  std::string record = "netrcpel\r\n";
  for (int line = 2; line <= 100; ++line) record += "vastaus\r\n";
  record += "\r\n";
  ASSERT_EQ(request(host, "PUT", host.origin() + room + "vastot.dat", {}, &record).status, 201);
  vm::test::TempDir home;
  vm::test::writeFile(home.file(".netrc"), "machine 127.0.0.1 login pelaaja password " +
                                               readLine(host.dir + "/password") + "\n");
  const std::string port = readLine(host.dir + "/https-port");
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "--netrc-port given" : "no --netrc-port");
    const std::string cmd = "cd '" + home.path() + "' && HOME='" + home.path() +
                            "' XDG_DATA_HOME='" + home.file("data") +
                            "' '" VISAMESTARI_GAME_BIN "' --room '" + host.origin() + room +
                            "' --room-ca '" + host.dir + "/cert.pem' --list" +
                            (named ? " --netrc-port " + port : "") + " >out 2>err </dev/null";
    const int status = std::system(cmd.c_str());
    const std::string out = readFile(home.file("out"));
    const std::string err = readFile(home.file("err"));
    if (named) {
      EXPECT_EQ(status, 0) << err;
      EXPECT_EQ(out, "1. netrcpel\n") << err;
    } else {
      EXPECT_NE(status, 0);
      EXPECT_EQ(out, "");
      EXPECT_NE(
          err.find("the server wants a user name and password (a ~/.netrc entry serves port " +
                   port + " only with --netrc-port " + port + ")"),
          std::string::npos)
          << err;
    }
  }
}

}  // namespace
