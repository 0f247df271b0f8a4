// The room client against a server that fails in every way a server can
// (hostile_server.py, a script of the test's own on 127.0.0.1): what the
// player is told, how long it takes, and that every survey ends in the room
// or in the outbox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/webdav_room.h"
#include "room/shell_process.h"
#include "support/replay_harness.h"

namespace {

using vm::test::fileExists;
using vm::test::finish;
using vm::test::readFile;
using vm::test::spawnShell;
using vm::test::startScriptedServer;
using vm::test::TempDir;
using vm::test::writeFile;
using Clock = std::chrono::steady_clock;

// The hostile server, started once for the whole program and stopped with it.
class HostileServer {
 public:
  // With `tls`, HTTPS with a self-signed certificate of its own (cert()).
  explicit HostileServer(bool tls = false) : tls_(tls) {
    const std::string portFile = dir_.file("port");
    std::string extra;
    if (tls) {
      const std::string made =
          "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
          "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
          dir_.file("key.pem") + "' -out '" + cert() + "' 2>/dev/null";
      EXPECT_EQ(std::system(made.c_str()), 0);
      extra = " --tls '" + cert() + "' '" + dir_.file("key.pem") + "'";
    }
    pid_ = startScriptedServer(VISAMESTARI_ROOM_HOSTILE, portFile, extra);
    port_ = readFile(portFile);
  }
  ~HostileServer() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    finish(pid_);
  }
  // The room of `behaviour` on this server; "refused" is one on a port
  // where nothing listens.
  std::string room(const std::string& behaviour) const {
    const std::string port = behaviour == "refused" ? "1" : port_;
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + port + "/huoneet/" + behaviour +
           "/";
  }
  std::string cert() const { return dir_.file("cert.pem"); }
  const std::string& port() const { return port_; }
  // The server's lines for the room `behaviour`: "METHOD AUTH SENT".
  std::vector<std::string> log(const std::string& behaviour) const {
    std::vector<std::string> lines;
    const std::string text = readFile(dir_.file("port.log"));
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line.rfind(behaviour + " ", 0) == 0) lines.push_back(line.substr(behaviour.size() + 1));
    }
    return lines;
  }

 private:
  TempDir dir_;
  bool tls_ = false;
  pid_t pid_ = -1;
  std::string port_;
};

// The largest body the server got to send: at most the room's limit, and
// the buffers of the connection on the way.
uint64_t mostSent(const std::vector<std::string>& log) {
  uint64_t most = 0;
  for (const std::string& line : log)
    most = std::max<uint64_t>(most, std::stoull(line.substr(line.rfind(' ') + 1)));
  return most;
}

// A survey whose answer 2 is `mark`, then the menu's end.
// The shots "before" and "after" stand around the save: the last question,
// and the analysis that follows the save.
std::string surveyScript(const std::string& mark) {
  std::string keys = vm::test::kIntroKeys + "{Enter}pelaaja{Enter}" + mark + "{Enter}";
  for (int q = 3; q < 100; ++q) keys += "vastaus{Enter}";
  return keys + "{shot before}vastaus{Enter}{shot after}{Enter}4{Enter}";
}

enum class Act {
  kList,    // visamestari --room URL --list
  kSurvey,  // one survey in the replay runner
  kView,    // the view by player in the replay runner
};

// The view by player, which shows "Ei vastauksia!" at once when the room
// cannot be read (shot "view"; "before" is the menu before it), and the
// menu's end.
const std::string kViewScript =
    vm::test::kIntroKeys + "{shot before}2{Enter}{shot view}{Enter}4{Enter}";

// The room's bounds as the game has them.
const double kReadBound = std::chrono::duration<double>(vm::WebDavBounds{}.readDeadline).count();
const double kSaveBound = std::chrono::duration<double>(vm::WebDavBounds{}.saveDeadline).count();
// What a loaded machine may add to a bound.
constexpr double kSlack = 3;

// What the player does against which server, and what must come of it.
struct Row {
  const char* behaviour;  // the room's behaviour on the server
  Act act;
  const char* told;  // in the stderr line
  double atLeast;    // seconds the program may take, at least and at most
  double atMost;
  const char* netrcPassword = nullptr;  // in ~/.netrc for the server, when given
  // On the HTTPS server, trusted as named: by nothing, --room-ca, the
  // environment of curl.
  enum { kPlain, kUntrusted, kRoomCa, kSslCertFile, kCurlCaBundle } tls = kPlain;
  // The port named by --netrc-port: none, the room's own, another server's
  // on the same machine.
  enum { kNoPort, kOwnPort, kOtherPort } netrcPort = kNoPort;
  // The bound of the operation that the player waits for, from the shot
  // "before" to the next (0: not measured): it takes at least most of it
  // and at most it with kSlack.
  double operationBound = 0;
  // A survey waits in the outbox for the room when the program starts.
  bool surveyWaits = false;
};

// The survey that waits in the outbox of surveyWaits rows.
const std::string kWaitingName = "odottaja";

struct Played {
  TempDir dir;
  pid_t pid = -1;
  Clock::time_point start;
  std::chrono::system_clock::time_point startedAt;  // as the file system's times are compared
  double seconds = 0;
  int status = -1;
  std::string mark;
  std::string errors() const { return readFile(dir.file("stderr")); }
  // When shot `name` was written.
  std::chrono::system_clock::time_point shotAt(const std::string& name) const {
    return std::chrono::file_clock::to_sys(
        std::filesystem::last_write_time(dir.file("shots/" + name + ".txt")));
  }
  // Seconds from shot "before" to shot `to`.
  double between(const std::string& to) const {
    return std::chrono::duration<double>(shotAt(to) - shotAt("before")).count();
  }
  std::string outbox() const {
    const std::string path = dir.file("data/visamestari/outbox.dat");
    return fileExists(path) ? readFile(path) : std::string();
  }
};

void start(Played& run, const Row& row, const HostileServer& server, const HostileServer& other) {
  const std::string room = server.room(row.behaviour);
  // Only the row's own certificates are trusted, whatever this machine's
  // environment names.
  std::string env = "cd '" + run.dir.path() +
                    "' && exec env -u CURL_CA_BUNDLE -u SSL_CERT_FILE -u SSL_CERT_DIR HOME='" +
                    run.dir.path() + "' XDG_DATA_HOME='" + run.dir.file("data") + "' ";
  std::string extra;
  if (row.tls == Row::kRoomCa) extra = " --room-ca '" + server.cert() + "'";
  if (row.netrcPort != Row::kNoPort)
    extra += " --netrc-port " + (row.netrcPort == Row::kOwnPort ? server : other).port();
  if (row.tls == Row::kSslCertFile) env += "SSL_CERT_FILE='" + server.cert() + "' ";
  if (row.tls == Row::kCurlCaBundle) env += "CURL_CA_BUNDLE='" + server.cert() + "' ";
  if (row.surveyWaits) {
    std::string entry = room + "\r\n-\r\n" + kWaitingName + "\r\n";
    for (int q = 2; q <= 100; ++q) entry += "vastaus\r\n";
    std::filesystem::create_directories(run.dir.file("data/visamestari"));
    writeFile(run.dir.file("data/visamestari/outbox.dat"), entry);
  }
  if (row.netrcPassword)
    writeFile(run.dir.file(".netrc"),
              std::string("machine 127.0.0.1 login pelaaja password ") + row.netrcPassword + "\n");
  std::string cmd;
  if (row.act == Act::kList) {
    cmd = env + "'" VISAMESTARI_GAME_BIN "' --room '" + room + "' --list" + extra;
  } else if (row.act == Act::kView) {
    writeFile(run.dir.file("script.txt"), kViewScript);
    cmd = env + "'" VISAMESTARI_REPLAY_BIN "' --shots shots --room '" + room + "' script.txt";
  } else {
    run.mark = std::string("merkki-") + row.behaviour;
    writeFile(run.dir.file("script.txt"), surveyScript(run.mark));
    cmd = env + "'" VISAMESTARI_REPLAY_BIN "' --shots shots --room '" + room + "' script.txt";
  }
  run.start = Clock::now();
  run.startedAt = std::chrono::system_clock::now();
  run.pid = spawnShell(cmd + " >stdout 2>stderr </dev/null");
}

// What --list says of a room that the server says has no file yet: the
// server was reached and trusted.
constexpr const char* kReached = "no answers stored";

// Every row at once: the slow ones take their bounds side by side.
TEST(RoomHostile, EachFaultIsToldWithinItsBoundAndNoSurveyIsLost) {
  const HostileServer server;
  const HostileServer tlsServer(true);
  const std::vector<Row> rows = {
      // A body of 10 GiB: refused at its header, nothing of it kept.
      {"refused", Act::kList, "no network: the room's server cannot be reached", 0, 4},
      {"failing", Act::kSurvey, "server error: the server answered 503", 0, 4},
      {"huge", Act::kList, "larger than a room's limit of 64 MiB", 0, 4},
      // A body with no length that never ends: refused at the limit.
      {"chunked", Act::kList, "larger than a room's limit of 64 MiB", 0, 4},
      // A read's bound is 5 s; then the survey waits in the outbox.
      {"silent", Act::kList, "no answer in time from the room's server", 4.5, 8},
      {"silent-save", Act::kSurvey, "no answer in time from the room's server", 4.5, 12},
      {"trickle", Act::kList, "no answer in time from the room's server", 4.5, 8},
      {"changing", Act::kList, "the room's file kept changing while it was read", 0, 4},
      {"full", Act::kSurvey, "the room is full", 0, 4},
      // A 204 to the PUT, and the file not stored: the survey is kept.
      {"nostore", Act::kSurvey,
       "the server said it stored the file, but the room's file is not the one sent", 0, 4},
      {"password", Act::kList, "the server wants a user name and password", 0, 4},
      // A ~/.netrc entry names a machine only: on a port of its own the room
      // gets it when the player names that port, and no other port ever does.
      {"password-wrong", Act::kList, "the server refused the user name or password", 0, 4, "vaara",
       Row::kPlain, Row::kOwnPort},
      {"password-netrc", Act::kList, "~/.netrc entry serves port", 0, 4, "oikea"},
      {"password-elsewhere", Act::kList, "~/.netrc entry serves port", 0, 4, "oikea", Row::kPlain,
       Row::kOtherPort},
      {"password-named", Act::kList, kReached, 0, 4, "oikea", Row::kPlain, Row::kOwnPort},
      // A view shows what it shows of no answers, and stderr says why.
      {"silent-view", Act::kView, "no answer in time from the room's server", 4.5, 8},
      // A survey waits and the server never answers: the start's sending and
      // the view's start, with its sending and its read, take a read's bound
      // each.
      {"silent-waiting", Act::kView, "no answer in time from the room's server", 2 * kReadBound - 1,
       2 * kReadBound + kSlack, nullptr, Row::kPlain, Row::kNoPort, kReadBound, true},
      // Every answer 3.5 s late: one by one the save's requests would take
      // 17.5 s; the save takes its bound, and the survey waits in the outbox
      // (the lock's release, left, goes as the program ends).
      {"slow-save", Act::kSurvey, "no answer in time from the room's server", kSaveBound - 1,
       kSaveBound + kReadBound + kSlack, nullptr, Row::kPlain, Row::kNoPort, kSaveBound},
      {"huge-view", Act::kView, "larger than a room's limit of 64 MiB", 0, 4},
      {"changing-view", Act::kView, "the room's file kept changing while it was read", 0, 4},
      {"password-view", Act::kView, "the server wants a user name and password", 0, 4},
      // A self-signed certificate: refused in plain words, unless trusted.
      {"cert", Act::kList, "the server's certificate is not trusted", 0, 4, nullptr,
       Row::kUntrusted},
      {"cert-roomca", Act::kList, kReached, 0, 4, nullptr, Row::kRoomCa},
      {"cert-sslfile", Act::kList, kReached, 0, 4, nullptr, Row::kSslCertFile},
      {"cert-bundle", Act::kList, kReached, 0, 4, nullptr, Row::kCurlCaBundle},
  };
  std::vector<Played> runs(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    start(runs[i], rows[i], rows[i].tls == Row::kPlain ? server : tlsServer,
          rows[i].tls == Row::kPlain ? tlsServer : server);
  // Each as it ends, whichever ends first.
  for (size_t left = runs.size(); left > 0;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    ASSERT_GT(pid, 0);
    for (Played& run : runs)
      if (run.pid == pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.seconds = std::chrono::duration<double>(Clock::now() - run.start).count();
        --left;
      }
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const Played& run = runs[i];
    SCOPED_TRACE(row.behaviour);
    const std::string errors = run.errors();
    std::printf("%-14s %5.2f s  %s", row.behaviour, run.seconds, errors.c_str());
    EXPECT_GE(run.seconds, row.atLeast);
    EXPECT_LE(run.seconds, row.atMost);
    if (row.operationBound > 0) {
      const double took = run.between(row.act == Act::kView ? "view" : "after");
      std::printf("%-14s %5.2f s  the operation, of a bound of %.0f s\n", row.behaviour, took,
                  row.operationBound);
      EXPECT_GE(took, row.operationBound - 1);
      EXPECT_LE(took, row.operationBound + kSlack);
    }
    if (row.surveyWaits) {
      // The start's sending, before the first shot: a read's bound.
      const double sending =
          std::chrono::duration<double>(run.shotAt("before") - run.startedAt).count();
      std::printf("%-14s %5.2f s  the start's sending, of a bound of %.0f s\n", row.behaviour,
                  sending, kReadBound);
      EXPECT_GE(sending, kReadBound - 1);
      EXPECT_LE(sending, kReadBound + kSlack);
    }
    EXPECT_NE(errors.find(row.told), std::string::npos) << errors;
    if (row.netrcPassword) {
      // The password of ~/.netrc went with every request, or with none.
      const std::vector<std::string> asked = server.log(row.behaviour);
      EXPECT_FALSE(asked.empty());
      for (const std::string& line : asked)
        EXPECT_EQ(line.find(" auth ") != std::string::npos, row.netrcPort == Row::kOwnPort) << line;
    }
    // One line, naming the room; where a survey waits, each time it is
    // sent too.
    if (!row.surveyWaits) {
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
    for (size_t at = 0; at < errors.size(); at = errors.find('\n', at) + 1)
      EXPECT_NE(errors.substr(at, errors.find('\n', at) - at)
                    .find((row.tls == Row::kPlain ? server : tlsServer).room(row.behaviour)),
                std::string::npos)
          << errors;
    if (row.surveyWaits) {
      EXPECT_NE(run.outbox().find(kWaitingName), std::string::npos);
    }
    if (row.act == Act::kList) {
      EXPECT_NE(run.status, 0);
    } else if (row.act == Act::kView) {
      EXPECT_EQ(run.status, 0);
      vm::test::ReplayResult shots;
      shots.shotsDir = run.dir.file("shots");
      EXPECT_EQ(vm::test::cells(shots.row("view", 7), 10, 14), "Ei vastauksia!");
    } else {
      // The survey ended in the outbox, whole.
      EXPECT_EQ(run.status, 0);
      EXPECT_NE(run.outbox().find(run.mark), std::string::npos) << run.outbox().size();
    }
  }
  for (const char* big : {"huge", "chunked"}) {
    const uint64_t sent = mostSent(server.log(big));
    std::printf("%s: the server got %llu bytes sent\n", big, static_cast<unsigned long long>(sent));
    EXPECT_LT(sent, (uint64_t{64} << 20) + (uint64_t{16} << 20)) << big;
  }
}

// A password written into the address is off the process's arguments
// while it runs (here while the server keeps its read waiting).
TEST(RoomHostile, APasswordInTheAddressIsNotInTheProcesssArguments) {
  const HostileServer server;
  TempDir dir;
  const std::string room = server.room("silent-args");
  const std::string url = room.substr(0, 7) + "pelaaja:salainen@" + room.substr(7);
  const pid_t pid = spawnShell("cd '" + dir.path() + "' && HOME='" + dir.path() + "' exec '" +
                               VISAMESTARI_GAME_BIN "' --room '" + url + "' --list 2>stderr");
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (server.log("silent-args").empty() && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(server.log("silent-args").empty());
  std::string arguments = readFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::replace(arguments.begin(), arguments.end(), '\0', ' ');
  EXPECT_NE(arguments.find(room), std::string::npos) << arguments;
  EXPECT_EQ(arguments.find("salainen"), std::string::npos) << arguments;
  kill(pid, SIGTERM);
  finish(pid);
  EXPECT_EQ(readFile(dir.file("stderr")).find("salainen"), std::string::npos);
}

// Over plain http a password goes to this machine alone, unless the player
// asks for it: refused before anything is sent, with the way out named.
TEST(RoomHostile, APasswordGoesOverPlainHttpOnlyToThisMachine) {
  TempDir dir;
  const std::string cmd = "cd '" + dir.path() + "' && HOME='" + dir.path() + "' '" +
                          VISAMESTARI_GAME_BIN
                          "' --room 'http://pelaaja:salainen@rooms.invalid/h/' "
                          "--list 2>stderr";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  const std::string errors = readFile(dir.file("stderr"));
  EXPECT_NE(errors.find("a password goes over plain http only to this machine: use https, or "
                        "--plain-http-password"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("salainen"), std::string::npos) << errors;
}

}  // namespace
