// Shared rooms on the private Apache httpd of the fixture: players are
// replay runners (the whole program) saving into one room at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp850.h"
#include "platform/dav/dav_room.h"
#include "platform/posix/posix_file_system.h"
#include "room/curl_request.h"
#include "room/shell_process.h"
#include "store/answer_store.h"
#include "support/replay_harness.h"
#include "support/store_contract.h"

namespace {

using vm::test::finish;
using vm::test::readFile;
using vm::test::ReplayResult;
using vm::test::spawnShell;
using vm::test::TempDir;
using vm::test::writeFile;
using Clock = std::chrono::steady_clock;

// The port of a server that the fixture's script started in `dir`.
std::string portOf(const std::string& dir) {
  return vm::test::readLine(dir + "/port");
}

std::string serverPort() {
  return portOf(VISAMESTARI_ROOM_DIR);
}

std::string origin(const std::string& port) {
  return "http://127.0.0.1:" + port;
}

using HttpReply = vm::test::CurlAnswer;

// One request on a fresh connection, with `headers` of its own; status 0
// when none came back.
HttpReply http(const std::string& method, const std::string& url, const std::string* body = nullptr,
               const std::vector<std::string>& headers = {}) {
  return vm::test::curlRequest({method, url, headers, body, "", ""});
}

// A new room of its own for each test, made as the page makes one.
std::string newRoom(const std::string& name) {
  static int made = 0;
  const std::string url = origin(serverPort()) + "/huoneet/" + name + "-" +
                          std::to_string(getpid()) + "-" + std::to_string(++made) + "/";
  const HttpReply r = http("MKCOL", url);
  EXPECT_EQ(r.status, 201) << url;
  return url;
}

// The mark of player p's survey k.
std::string mark(int player, int k) {
  std::string m = vm::test::numbered("s", player);
  m += "-";
  m += std::to_string(k);
  return m;
}

// Player p's survey k: the name "p<p>", answer 2 the survey's own mark.
std::string surveyKeys(int player, int k) {
  std::string keys = "{Enter}p" + std::to_string(player) + "{Enter}";
  keys += mark(player, k) + "{Enter}";
  for (int q = 3; q <= 100; ++q) keys += "vastaus " + std::to_string(q) + "{Enter}";
  return keys + "{Enter}";  // the analysis, back to the menu
}

std::string playerScript(int player, int surveys) {
  std::string s = vm::test::kIntroKeys;
  for (int k = 1; k <= surveys; ++k) s += surveyKeys(player, k);
  return s + "4{Enter}";
}

// A start and an end: what waits in the outbox is sent at the start.
const std::string kStartOnly = vm::test::kIntroKeys + "4{Enter}";

// A player on a device of its own: its own folder, data folder and outbox.
struct Player {
  TempDir dir;
  std::string outbox() const { return dir.file("data/visamestari/outbox.dat"); }
  std::string errors() const { return readFile(dir.file("stderr")); }
  size_t waiting() const { return readFile(outbox()).size(); }
};

// Starts the replay runner for `player` on `room` with `script`.
pid_t startPlayer(const Player& player, const std::string& room, const std::string& script,
                  const std::string& extra = "") {
  const std::string scriptFile = player.dir.file("script.txt");
  writeFile(scriptFile, script);
  return spawnShell("cd '" + player.dir.path() + "' && XDG_DATA_HOME='" + player.dir.file("data") +
                    "' exec '" VISAMESTARI_REPLAY_BIN "' " + extra + " --room '" + room + "' '" +
                    scriptFile + "' 2>>stderr");
}

// The records of an answer file as the game writes it (records of 100
// lines, CR LF after every line, one empty line after the last), as the
// mark of each survey (line 2) with its count; a failure when the bytes are
// anything else.
testing::AssertionResult wholeAnswerFile(const std::string& bytes,
                                         std::map<std::string, int>* marks = nullptr) {
  if (bytes.empty()) return testing::AssertionSuccess();
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return testing::AssertionFailure() << "a line without CR LF";
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() % 100 != 1 || !lines.back().empty())
    return testing::AssertionFailure() << lines.size() << " lines";
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].empty()) return testing::AssertionFailure() << "empty line " << i + 1;
    if (marks && i % 100 == 1) ++(*marks)[lines[i]];
  }
  return testing::AssertionSuccess();
}

// Every survey of every player exactly once: player p (from 1) made
// `surveysOf[p - 1]` surveys. Returns the marks in the order of the file.
std::vector<std::string> expectEverySurveyOnce(const std::string& room,
                                               const std::vector<int>& surveysOf) {
  const HttpReply r = http("GET", room + "vastot.dat");
  EXPECT_EQ(r.status, 200);
  std::map<std::string, int> marks;
  EXPECT_TRUE(wholeAnswerFile(r.body, &marks));
  int kept = 0;
  int duplicated = 0;
  int total = 0;
  for (int p = 1; p <= static_cast<int>(surveysOf.size()); ++p)
    for (int k = 1; k <= surveysOf[p - 1]; ++k) {
      const int n = marks[mark(p, k)];
      EXPECT_EQ(n, 1) << "survey " << p << "-" << k;
      kept += n > 0;
      duplicated += n > 1 ? n - 1 : 0;
      ++total;
    }
  EXPECT_EQ(marks.size(), static_cast<size_t>(total));
  std::printf("room: %d of %d surveys kept, %d duplicated\n", kept, total, duplicated);
  std::vector<std::string> order;
  for (size_t at = 0, line = 0; at < r.body.size(); ++line) {
    const size_t end = r.body.find("\r\n", at);
    if (end == std::string::npos) break;
    if (line % 100 == 1) order.push_back(r.body.substr(at, end - at));
    at = end + 2;
  }
  return order;
}

void expectEverySurveyOnce(const std::string& room, int players, int surveys) {
  expectEverySurveyOnce(room, std::vector<int>(static_cast<size_t>(players), surveys));
}

// Starts every player at once with a start alone (which sends the outbox
// and releases the locks that an earlier run could not) until no outbox
// holds anything. A lock that the server granted as it stopped, unseen by
// the player, holds them up until it times out (180 s).
void sendOutboxes(std::vector<Player>& players, const std::string& room) {
  const auto deadline = Clock::now() + std::chrono::seconds(240);
  for (;;) {
    bool waiting = false;
    for (Player& p : players) waiting = waiting || p.waiting() > 0;
    if (!waiting) return;
    std::vector<pid_t> pids;
    for (Player& p : players) pids.push_back(startPlayer(p, room, kStartOnly));
    for (const pid_t pid : pids) EXPECT_EQ(finish(pid), 0);
    ASSERT_LT(Clock::now(), deadline) << "the outboxes were not sent";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

void fixture(const std::string& command) {
  const std::string cmd = "bash '" VISAMESTARI_ROOM_FIXTURE "' " + command + " '" +
                          VISAMESTARI_ROOM_DIR "' '" VISAMESTARI_ROOM_CONF "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Four browser tabs (players 9 to 12) in two Chromium profiles and Firefox,
// playing the page of the room's own server: `kTabSurveys` each, since a
// survey in the page takes some ten seconds (typing and the analysis's
// pause) where a desktop player's takes milliseconds.
constexpr int kTabSurveys = 5;

struct Tabs {
  TempDir dir;
  pid_t pid = -1;
  std::string ready() const { return dir.file("ready"); }
  std::string output() const { return readFile(dir.file("output")); }
};

void startTabs(Tabs& tabs, const std::string& room) {
  const std::string code = room.substr(room.find("/huoneet/") + 9, std::string::npos);
  const std::string cmd = "exec '" VISAMESTARI_NODE "' '" VISAMESTARI_ROOM_TABS "' --origin '" +
                          origin(serverPort()) + "' --room '" + code.substr(0, code.size() - 1) +
                          "' --surveys " + std::to_string(kTabSurveys) +
                          " --first 9 --modules '" VISAMESTARI_WEB_MODULES "' --ready '" +
                          tabs.ready() + "' >'" + tabs.dir.file("output") + "' 2>&1";
  tabs.pid = spawnShell(cmd);
  ASSERT_GT(tabs.pid, 0);
}

TEST(RoomPlayers, EightSaveTwentyEachAtOnceWhileTheFileIsRead) {
  const std::string room = newRoom("busy");
  std::vector<Player> players(8);
  std::atomic<bool> done{false};
  // While only the tabs play, a save comes every few seconds: the reader
  // then reads at a calmer pace, leaving the processor to the browsers.
  std::atomic<bool> onlyTabs{true};
  int polls = 0;
  int pollsWithRecords = 0;
  // The reader reads as the game does, through the room's file system.
  std::thread reader([&] {
    std::string error;
    vm::DavRoomOptions options;
    options.address = room;
    options.answerFile = "vastot.dat";
    const auto files = vm::makeDavRoom(options, error);
    ASSERT_TRUE(files) << error;
    while (!done) {
      vm::OpenResult opened;
      const auto in = files->openRead("vastot.dat", opened);
      ASSERT_TRUE(in || opened == vm::OpenResult::kMissing) << files->lastError();
      std::string bytes;
      char buf[65536];
      for (long n; in && (n = in->read(buf, sizeof buf)) > 0;)
        bytes.append(buf, static_cast<size_t>(n));
      ASSERT_TRUE(wholeAnswerFile(bytes)) << "poll " << polls << ": " << bytes.size() << " bytes";
      ++polls;
      pollsWithRecords += !bytes.empty();
      if (onlyTabs) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::vector<int> surveysOf(8, 20);
  Tabs tabs;
  const bool withTabs = std::string(VISAMESTARI_ROOM_TABS).size() > 0;
  if (withTabs) {
    // The desktop players start as the tabs' second surveys reach the room,
    // so that the rest of that round is saved among theirs.
    startTabs(tabs, room);
    const auto guard = Clock::now() + std::chrono::seconds(180);
    const auto secondRoundBegun = [&] {
      const std::string file = http("GET", room + "vastot.dat").body;
      for (int p = 9; p <= 12; ++p)
        if (file.find("\r\n" + mark(p, 2) + "\r\n") != std::string::npos) return true;
      return false;
    };
    while (!(vm::test::fileExists(tabs.ready()) && secondRoundBegun()) && Clock::now() < guard)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(vm::test::fileExists(tabs.ready())) << tabs.output();
    surveysOf.resize(12, kTabSurveys);
  } else {
    std::printf("room: no browser tabs (the build was given no VISAMESTARI_WEB_SITE)\n");
  }
  onlyTabs = false;
  std::vector<pid_t> pids;
  for (int p = 0; p < 8; ++p)
    pids.push_back(startPlayer(players[p], room, playerScript(p + 1, 20)));
  for (const pid_t pid : pids) EXPECT_EQ(finish(pid), 0);
  onlyTabs = true;
  if (withTabs) {
    EXPECT_EQ(finish(tabs.pid), 0) << tabs.output();
  }
  done = true;
  reader.join();
  std::printf("room: %d polls, %d of them with records\n", polls, pollsWithRecords);
  const std::vector<std::string> order = expectEverySurveyOnce(room, surveysOf);
  if (withTabs) {
    std::printf("%s", tabs.output().c_str());
    // How many of the tabs' surveys came in among the desktop players'.
    const auto isDesktop = [](const std::string& m) {
      return m.size() > 1 && std::atoi(m.c_str() + 1) <= 8;
    };
    const auto firstDesktop = std::find_if(order.begin(), order.end(), isDesktop);
    const auto lastDesktop = std::find_if(order.rbegin(), order.rend(), isDesktop).base();
    std::printf(
        "room: %ld tab surveys saved among the desktop players' saves\n",
        static_cast<long>(std::count_if(firstDesktop, lastDesktop,
                                        [&](const std::string& m) { return !isDesktop(m); })));
  }
  for (const Player& p : players) {
    EXPECT_EQ(p.waiting(), 0u) << p.errors();
    EXPECT_EQ(p.errors(), "");
  }
}

TEST(RoomFaults, ServerStoppedAndStartedAgainMidSaves) {
  const std::string room = newRoom("restart");
  std::vector<Player> players(4);
  std::vector<pid_t> pids;
  for (int p = 0; p < 4; ++p)
    pids.push_back(startPlayer(players[p], room, playerScript(p + 1, 15)));
  // Stopped once some surveys are in, started again once one of them waits.
  const auto guard = Clock::now() + std::chrono::seconds(120);
  while (http("GET", room + "vastot.dat").body.size() < 4000 && Clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Stopped as an administrator stops it, answering the requests under way:
  // a server killed outright may grant a lock whose answer never leaves it,
  // and that lock then holds the room until it times out (180 s).
  fixture("graceful-stop");
  const auto anyWaiting = [&] {
    for (const Player& p : players)
      if (p.waiting() > 0) return true;
    return false;
  };
  while (!anyWaiting() && Clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(anyWaiting());
  fixture("restart");
  // A player that ended while the server was down may have left the room
  // locked (until the lock times out): its next start releases the lock,
  // as a player would start the game again.
  // Each in the order they end: waitpid blocks until the next one does.
  for (size_t left = pids.size(); left > 0;) {
    int status = 0;
    const pid_t ended = waitpid(-1, &status, 0);
    ASSERT_GT(ended, 0) << "a player was lost";
    const auto i = static_cast<size_t>(std::find(pids.begin(), pids.end(), ended) - pids.begin());
    if (i == pids.size()) continue;
    --left;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(finish(startPlayer(players[i], room, kStartOnly)), 0);
  }
  bool told = false;
  for (const Player& p : players)
    told = told || p.errors().find("in the outbox") != std::string::npos;
  EXPECT_TRUE(told) << "stderr says that surveys wait";
  sendOutboxes(players, room);
  expectEverySurveyOnce(room, 4, 15);
}

TEST(RoomFaults, AnswersLostAfterTheServerStoredTheFile) {
  const std::string room = newRoom("lost");
  TempDir proxyDir;
  const std::string portFile = proxyDir.file("port");
  const pid_t proxy =
      vm::test::startScriptedServer(VISAMESTARI_ROOM_PROXY, portFile, " " + serverPort());
  ASSERT_GT(proxy, 0);
  ASSERT_TRUE(vm::test::fileExists(portFile)) << "the proxy did not start";
  std::string proxied = room;
  proxied.replace(proxied.find(serverPort()), serverPort().size(), readFile(portFile));

  std::vector<Player> players(3);
  std::vector<pid_t> pids;
  for (int p = 0; p < 3; ++p)
    pids.push_back(startPlayer(players[p], proxied, playerScript(p + 1, 6)));
  for (const pid_t pid : pids) EXPECT_EQ(finish(pid), 0);
  EXPECT_GT(readFile(portFile + ".dropped").size(), 0u) << "no answer was lost on the way";
  sendOutboxes(players, proxied);
  kill(proxy, SIGTERM);
  finish(proxy);
  expectEverySurveyOnce(room, 3, 6);
}

TEST(RoomFaults, AGarbageFileIsShownAsNoAnswersAndNeverWrittenOver) {
  const std::string room = newRoom("garbage");
  std::string garbage;
  for (int i = 0; i < 3000; ++i) garbage += static_cast<char>(0x20 + (i * 37) % 200);
  ASSERT_EQ(http("PUT", room + "vastot.dat", &garbage).status, 201);
  Player player;
  // Both views, then a whole survey, then the view by player again.
  const std::string script = vm::test::kIntroKeys + "2{Enter}{Enter}{shot byPlayer}{Enter}" +
                             "3{Enter}{shot byQuestion}{Esc}1" + surveyKeys(1, 1) +
                             "2{Enter}{Enter}{shot after}{Enter}4{Enter}";
  ASSERT_EQ(finish(startPlayer(player, room, script, "--shots shots")), 0) << player.errors();
  ReplayResult shots;
  shots.shotsDir = player.dir.file("shots");
  EXPECT_EQ(vm::test::cells(shots.row("byPlayer", 7), 10, 14), "Ei vastauksia!");
  EXPECT_EQ(vm::test::cells(shots.row("after", 7), 10, 14), "Ei vastauksia!");
  // The view by question shows its heading and no player.
  EXPECT_EQ(vm::test::cells(shots.row("byQuestion", 8), 1, 10), std::string(10, ' '));
  EXPECT_EQ(http("GET", room + "vastot.dat").body, garbage);
  EXPECT_GT(player.waiting(), 0u) << "the survey waits in the outbox";
  EXPECT_NE(player.errors().find("no whole record"), std::string::npos) << player.errors();
}

// A room with a Finnish and an English player: each reads both surveys, the
// questions in the reader's own language, the answers as they were typed.
TEST(RoomViews, EachReaderSeesTheQuestionsInTheirOwnLanguage) {
  const std::string room = newRoom("languages");
  Player finnish, english;
  ASSERT_EQ(finish(startPlayer(finnish, room, playerScript(1, 1), "--language fi")), 0)
      << finnish.errors();
  ASSERT_EQ(finish(startPlayer(english, room, playerScript(2, 1), "--language en")), 0)
      << english.errors();
  // The view by question at question 2, then the English player's page.
  const std::string views = vm::test::kIntroKeys + "3{Enter}{Right}{shot byQuestion}{Esc}" +
                            "2{Enter}{Right}{Enter}{shot byPlayer}{Esc}{Esc}4{Enter}";
  struct Reader {
    Player& player;
    const char* language;
    std::string question2, question1;
  };
  const Reader readers[] = {
      {finnish, "fi", "2. Anna puhelinnumerosi.", "1.Anna ihan ensimmäiseksi nimesi"},
      {english, "en", "2. Give your telephone number.", "1.First of all, give your name"},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.language);
    const std::string extra = std::string("--shots shots --language ") + r.language;
    ASSERT_EQ(finish(startPlayer(r.player, room, views, extra)), 0) << r.player.errors();
    ReplayResult shots;
    shots.shotsDir = r.player.dir.file("shots");
    const int length = static_cast<int>(vm::cp850FromUtf8(r.question2)->size());
    EXPECT_EQ(vm::test::cells(shots.row("byQuestion", 7), 4, length), r.question2);
    EXPECT_EQ(vm::test::cells(shots.row("byQuestion", 8), 1, 10), "p1: s1-1  ");
    EXPECT_EQ(vm::test::cells(shots.row("byQuestion", 9), 1, 10), "p2: s2-1  ");
    const int length1 = static_cast<int>(vm::cp850FromUtf8(r.question1)->size());
    EXPECT_EQ(vm::test::cells(shots.row("byPlayer", 7), 3, length1), r.question1);
    EXPECT_EQ(vm::test::cells(shots.row("byPlayer", 8), 6, 2), "p2");
  }
}

TEST(RoomViews, AnUnchangedRoomCostsOnlyItsValidation) {
  const std::string room = newRoom("views");
  Player writer;
  ASSERT_EQ(finish(startPlayer(writer, room,
                               vm::test::kIntroKeys + surveyKeys(1, 1) + surveyKeys(2, 1) +
                                   surveyKeys(3, 1) + "4{Enter}")),
            0);
  const std::string log = std::string(VISAMESTARI_ROOM_DIR) + "/logs/access.log";
  const size_t before = readFile(log).size();
  Player reader;
  ASSERT_EQ(finish(startPlayer(reader, room,
                               vm::test::kIntroKeys + "2{Enter}{Right}{Right}{Enter}{Esc}{Esc}" +
                                   "3{Enter}{Right}{Down}{Esc}2{Enter}{Esc}4{Enter}")),
            0);
  const std::string path = room.substr(room.find("/huoneet/")) + "vastot.dat";
  int full = 0;
  int validated = 0;
  std::string lines = readFile(log).substr(before);
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    at = end == std::string::npos ? lines.size() : end + 1;
    if (line.rfind("GET " + path + " ", 0) != 0) continue;
    if (line.find(" 200 ") != std::string::npos) ++full;
    if (line == "GET " + path + " 304 0") ++validated;
  }
  // The first read fetches the file, every later one is a 304 without a body.
  EXPECT_EQ(full, 1) << lines;
  EXPECT_GE(validated, 8) << lines;
}

// A member of a room on a device of its own, saving as the game saves:
// through the room's store and its outbox.
struct Member {
  explicit Member(const std::string& room) {
    vm::DavRoomOptions options;
    options.address = room;
    options.answerFile = vm::kAnswerFileName;
    std::string error;
    files = vm::makeDavRoom(options, error);
    EXPECT_TRUE(files) << error;
    device = vm::makePosixFileSystem(dir.path());
    store = std::make_unique<vm::RoomAnswerStore>(*files, *files, *device, nullptr);
  }
  // Player p's survey k, as surveyKeys types it.
  bool save(int player, int k) {
    vm::AnswerRecord record;
    record[0] = "p" + std::to_string(player);
    record[1] = mark(player, k);
    for (size_t q = 2; q < record.size(); ++q) record[q] = "vastaus " + std::to_string(q + 1);
    std::string why;
    const bool saved = store->save(record, &why);
    EXPECT_TRUE(saved) << why;
    return saved && store->waiting() == 0;
  }
  TempDir dir;
  std::unique_ptr<vm::RoomFileSystem> files;
  std::unique_ptr<vm::FileSystem> device;
  std::unique_ptr<vm::RoomAnswerStore> store;
};

// The lines the server logged (method, path, status, body bytes) for `path`
// from byte `from` of its log on, once it has logged the release of a lock
// there: the server logs a request after its answer has gone.
std::vector<std::string> loggedSave(const std::string& log, size_t from, const std::string& path) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::vector<std::string> lines;
    const std::string text = readFile(log).substr(from);
    bool released = false;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line.find(" " + path + " ") == std::string::npos) continue;
      lines.push_back(line);
      released = released || line.rfind("UNLOCK ", 0) == 0;
    }
    if (released || Clock::now() > deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The reads of `path` between a lock taken and its release, as "STATUS
// BYTES" each.
std::vector<std::string> readsUnderTheLock(const std::vector<std::string>& lines,
                                           const std::string& path) {
  std::vector<std::string> reads;
  bool locked = false;
  for (const std::string& line : lines) {
    if (line.rfind("LOCK " + path + " 200 ", 0) == 0) locked = true;
    if (line.rfind("UNLOCK ", 0) == 0) locked = false;
    if (locked && line.rfind("GET " + path + " ", 0) == 0)
      reads.push_back(line.substr(path.size() + 5));
  }
  return reads;
}

// A save under the room's lock reads the room's file only to learn whether
// it changed: the copy of a member who has the room's last state is
// revalidated (a 304, no body), also right after the member's own save,
// whose tag is still weak; after another member's save the file comes whole
// and the save goes after that member's survey.
TEST(RoomSaves, AnUnchangedRoomIsRevalidatedUnderTheLockAndAChangedOneFetched) {
  const std::string room = newRoom("saves");
  const std::string path = room.substr(room.find("/huoneet/")) + "vastot.dat";
  const std::string log = std::string(VISAMESTARI_ROOM_DIR) + "/logs/access.log";
  Member first(room), second(room);
  ASSERT_TRUE(first.save(1, 1));
  // A view, which revalidates the copy that the save left.
  ASSERT_EQ(first.store->open().recordCount, 1u);
  // The file's size where the server keeps it: a request of the test's own
  // might be logged among the save's.
  const std::string served =
      std::string(VISAMESTARI_ROOM_DIR) + "/rooms" + path.substr(std::string("/huoneet").size());
  const auto fileSize = [&] { return std::to_string(std::filesystem::file_size(served)); };
  struct Step {
    Member& member;
    int player, survey;
    bool changedByAnother;  // since this member last read the room
  };
  const Step steps[] = {
      {first, 1, 2, false},  // after the view
      {first, 1, 3, false},  // right after its own save
      {second, 2, 1, true},  // a member who has never read the room
      {first, 1, 4, true},   // after the second member's save
      {first, 1, 5, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(mark(step.player, step.survey));
    const std::string before = fileSize();
    const size_t from = readFile(log).size();
    ASSERT_TRUE(step.member.save(step.player, step.survey));
    const std::vector<std::string> lines = loggedSave(log, from, path);
    std::string shown;
    for (const std::string& line : lines) shown += line + "\n";
    EXPECT_EQ(readsUnderTheLock(lines, path),
              std::vector<std::string>{step.changedByAnother ? "200 " + before : "304 0"})
        << shown;
  }
  const std::vector<std::string> order = expectEverySurveyOnce(room, {5, 1});
  EXPECT_EQ(order, (std::vector<std::string>{mark(1, 1), mark(1, 2), mark(1, 3), mark(2, 1),
                                             mark(1, 4), mark(1, 5)}));
}

// A lock on a room's file as the game takes one; its token ("" when refused)
// and the status.
std::pair<long, std::string> lockRoom(const std::string& room) {
  const HttpReply r = http("LOCK", room + "vastot.dat", &vm::test::kExclusiveLockBody,
                           {"Depth: 0", "Timeout: Second-180", "Content-Type: application/xml"});
  return {r.status, vm::test::lockTokenOf(r.headers)};
}

TEST(RoomLocks, ALockOutlivesARestartAndTheHostsStepClearsIt) {
  const std::string room = newRoom("lock");
  const std::string file = "vastaus\r\n";
  ASSERT_EQ(http("PUT", room + "vastot.dat", &file).status, 201);
  const auto [status, token] = lockRoom(room);
  ASSERT_EQ(status, 200);
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(lockRoom(room).first, 423);
  fixture("graceful-stop");
  fixture("restart");
  EXPECT_EQ(lockRoom(room).first, 423) << "the lock outlives a restart";
  // The host's step: the server stopped, the lock database removed.
  fixture("graceful-stop");
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(VISAMESTARI_ROOM_DIR) + "/locks"))
    if (e.path().filename().string().rfind("davlock", 0) == 0) std::filesystem::remove(e.path());
  fixture("restart");
  // The save that held the lock finds its token unknown, and so may search
  // the room before it sends its survey again; the room is free.
  EXPECT_EQ(http("PUT", room + "vastot.dat", &file, {"If: (" + token + ")"}).status, 412);
  const auto [again, fresh] = lockRoom(room);
  EXPECT_EQ(again, 200);
  EXPECT_EQ(http("UNLOCK", room + "vastot.dat", nullptr, {"Lock-Token: " + fresh}).status, 204);
}

// The copies job as the shipped unit runs it, on this server's rooms.
int runKeepJob(const std::string& kept) {
  const std::string unit = readFile(VISAMESTARI_SOURCE_DIR "/deploy/keep/visamestari-keep.service");
  const size_t at = unit.find("\nExecStart=");
  if (at == std::string::npos) return -1;
  std::string command = unit.substr(at + 11, unit.find('\n', at + 1) - at - 11);
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t i = command.find(from);
    if (i != std::string::npos) command.replace(i, from.size(), to);
  };
  replace("/usr/local/sbin/visamestari-keep",
          VISAMESTARI_SOURCE_DIR "/deploy/keep/visamestari-keep");
  replace("/srv/visamestari/rooms", std::string(VISAMESTARI_ROOM_DIR) + "/rooms");
  replace("/srv/visamestari/kept", kept);
  const int status = std::system(("sh " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The dated copies that the job kept of one room.
std::vector<std::string> keptCopies(const std::string& kept, const std::string& room) {
  std::string code = room.substr(0, room.size() - 1);
  code = code.substr(code.rfind('/') + 1);
  std::vector<std::string> copies;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(kept + "/" + code, ec))
    if (e.path().filename().string().find('T') == 10) copies.push_back(e.path().string());
  return copies;
}

TEST(RoomKeep, ARoomEmptiedByOneMemberIsPutBackWithWhatWasSavedSince) {
  const std::string room = newRoom("keep");
  TempDir kept;
  std::vector<Player> players(3);
  const auto play = [&](int p, int surveys) {
    EXPECT_EQ(finish(startPlayer(players[p - 1], room, playerScript(p, surveys))), 0);
  };
  play(1, 2);
  ASSERT_EQ(runKeepJob(kept.path()), 0);
  play(2, 1);
  ASSERT_EQ(runKeepJob(kept.path()), 0);
  // Surveys only add: nothing is kept beside the room's last state.
  EXPECT_EQ(keptCopies(kept.path(), room).size(), 0u);
  // One member empties the room; another player saves into it after.
  const std::string nothing;
  ASSERT_EQ(http("PUT", room + "vastot.dat", &nothing).status, 204);
  play(3, 1);
  ASSERT_EQ(runKeepJob(kept.path()), 0);
  const std::vector<std::string> copies = keptCopies(kept.path(), room);
  ASSERT_EQ(copies.size(), 1u);
  // The documented step: the kept copy's surveys added back into the room.
  TempDir home;
  const std::string cmd = "HOME='" + home.path() + "' XDG_DATA_HOME='" + home.path() +
                          "/data' '" VISAMESTARI_GAME_BIN "' --room '" + room + "' --import '" +
                          copies[0] + "' >'" + home.file("out") + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(home.file("out"));
  expectEverySurveyOnce(room, {2, 1, 1});
}

// The file that the line of `errors` telling of a loss names as kept.
std::string keptCopyOf(const std::string& errors) {
  const std::string said = "is kept as ";
  const size_t at = errors.rfind(said);
  if (at == std::string::npos) return "";
  const size_t from = at + said.size();
  return errors.substr(from, errors.find(" (", from) - from);
}

TEST(RoomLoss, ARoomEmptiedBehindTheDeviceIsToldItsCopyKeptAndImportedBack) {
  const std::string room = newRoom("lost");
  Player player;
  EXPECT_EQ(finish(startPlayer(player, room, playerScript(1, 2))), 0);
  EXPECT_EQ(player.errors(), "");
  // Another member empties the room; this device's next survey still goes
  // into it, and the device says what the room lost and keeps its copy.
  const std::string nothing;
  ASSERT_EQ(http("PUT", room + "vastot.dat", &nothing).status, 204);
  const std::string third = vm::test::kIntroKeys + surveyKeys(1, 3) + "4{Enter}";
  EXPECT_EQ(finish(startPlayer(player, room, third)), 0);
  const std::string errors = player.errors();
  EXPECT_NE(errors.find("the room has lost answers that this device saw (players then 2, now 0)"),
            std::string::npos)
      << errors;
  const std::string kept = keptCopyOf(errors);
  ASSERT_EQ(kept, player.dir.file("data/visamestari/") + kept.substr(kept.rfind('/') + 1));
  std::map<std::string, int> marks;
  EXPECT_TRUE(wholeAnswerFile(readFile(kept), &marks));
  EXPECT_EQ(marks, (std::map<std::string, int>{{mark(1, 1), 1}, {mark(1, 2), 1}}));
  EXPECT_EQ(player.waiting(), 0u);
  std::map<std::string, int> inRoom;
  EXPECT_TRUE(wholeAnswerFile(http("GET", room + "vastot.dat").body, &inRoom));
  EXPECT_EQ(inRoom, (std::map<std::string, int>{{mark(1, 3), 1}}));
  // The import the line points at puts them back, once, behind survey 3;
  // this device's own write is no loss.
  const std::string import = "cd '" + player.dir.path() + "' && XDG_DATA_HOME='" +
                             player.dir.file("data") + "' '" VISAMESTARI_GAME_BIN "' --room '" +
                             room + "' --import '" + kept + "' 2>>stderr >/dev/null";
  ASSERT_EQ(std::system(import.c_str()), 0) << player.errors();
  EXPECT_EQ(expectEverySurveyOnce(room, {3}),
            (std::vector<std::string>{mark(1, 3), mark(1, 1), mark(1, 2)}));
  EXPECT_EQ(player.errors(), errors);
  // A second loss, seen by a view of the tools, keeps a copy of its own
  // beside the first.
  ASSERT_EQ(http("PUT", room + "vastot.dat", &nothing).status, 204);
  const std::string list = "cd '" + player.dir.path() + "' && XDG_DATA_HOME='" +
                           player.dir.file("data") + "' '" VISAMESTARI_GAME_BIN "' --room '" +
                           room + "' --list 2>>stderr >/dev/null";
  EXPECT_EQ(std::system(list.c_str()), 0);
  const std::string again = keptCopyOf(player.errors());
  EXPECT_NE(again, kept);
  EXPECT_NE(player.errors().find("(players then 3, now 0)"), std::string::npos) << player.errors();
  marks.clear();
  EXPECT_TRUE(wholeAnswerFile(readFile(kept), &marks));
  EXPECT_EQ(marks.size(), 2u);
  marks.clear();
  EXPECT_TRUE(wholeAnswerFile(readFile(again), &marks));
  EXPECT_EQ(marks.size(), 3u);
}

// Whether the room at `url` holds player p's surveys 1 to n, each once, and
// nothing else.
testing::AssertionResult holdsSurveys(const std::string& url, int player, int n) {
  const HttpReply r = http("GET", url + "vastot.dat");
  if (r.status != 200) return testing::AssertionFailure() << url << ": " << r.status;
  std::map<std::string, int> marks;
  if (testing::AssertionResult whole = wholeAnswerFile(r.body, &marks); !whole) return whole;
  std::map<std::string, int> expected;
  for (int k = 1; k <= n; ++k) expected[mark(player, k)] = 1;
  if (marks != expected)
    return testing::AssertionFailure() << url << ": " << marks.size() << " surveys";
  return testing::AssertionSuccess();
}

// The fixture's script on a server of a test's own in `dir`, with the
// request body limit `limit` when given.
int ownServer(const std::string& command, const std::string& dir, const std::string& limit = "") {
  const std::string cmd = "bash '" VISAMESTARI_ROOM_FIXTURE "' " + command + " '" + dir +
                          "' '" VISAMESTARI_ROOM_CONF "' " + limit;
  return std::system(cmd.c_str());
}

TEST(RoomLimits, AFullRoomKeepsWhatItHoldsAndItsSurveysWait) {
  TempDir dir;
  const std::string server = dir.file("server");
  // A limit that one survey's file keeps under and two surveys' do not.
  ASSERT_EQ(ownServer("start", server, "1800"), 0);
  const std::string room = origin(portOf(server)) + "/huoneet/full/";
  EXPECT_EQ(http("MKCOL", room).status, 201);
  Player player;
  EXPECT_EQ(finish(startPlayer(player, room, playerScript(1, 2))), 0);
  EXPECT_TRUE(holdsSurveys(room, 1, 1));
  EXPECT_GT(player.waiting(), 0u);
  EXPECT_NE(player.errors().find("413"), std::string::npos) << player.errors();
  EXPECT_EQ(ownServer("stop", server), 0);
}

// Three room servers of their own, each set up as a host sets one up
// behind the proxy (debian-fixture's room-server, in a folder of `dir`),
// behind HAProxy with the shipped configuration: its servers' addresses
// these, plain HTTP on a free port of 127.0.0.1 in place of its HTTPS and
// the redirect to it, no syslog. Everything stops with the object.
class ThreeServers {
 public:
  ThreeServers() {
    for (int i = 1; i <= 3; ++i) {
      dirs_.push_back(dir_.file("server" + std::to_string(i)));
      run("start", i);
    }
    std::string cfg = readFile(VISAMESTARI_SOURCE_DIR "/deploy/haproxy/visamestari.cfg");
    std::string out;
    for (size_t at = 0; at < cfg.size();) {
      const size_t end = cfg.find('\n', at);
      std::string line = cfg.substr(at, end - at);
      at = end == std::string::npos ? cfg.size() : end + 1;
      if (line.find("bind :443") != std::string::npos ||
          line.find("redirect scheme https") != std::string::npos ||
          line.find("log /dev/log") != std::string::npos)
        continue;
      if (line.find("bind :80") != std::string::npos) line = "  bind 127.0.0.1:" + port_;
      for (int i = 1; i <= 3; ++i) {
        const std::string from = "10.0.0.1" + std::to_string(i) + ":8080";
        if (const size_t f = line.find(from); f != std::string::npos)
          line.replace(f, from.size(),
                       "127.0.0.1:" + readFile(dirs_[i - 1] + "/port").substr(0, 5));
      }
      const std::string map = "/etc/haproxy/visamestari-rooms.map";
      if (const size_t f = line.find(map); f != std::string::npos)
        line.replace(f, map.size(), VISAMESTARI_SOURCE_DIR "/deploy/haproxy/visamestari-rooms.map");
      out += line + "\n";
    }
    writeFile(dir_.file("haproxy.cfg"), out);
    const std::string cmd = "PATH=$PATH:/usr/sbin exec haproxy -db -f '" +
                            dir_.file("haproxy.cfg") + "' >'" + dir_.file("haproxy.log") + "' 2>&1";
    haproxy_ = spawnShell(cmd);
  }
  ~ThreeServers() {
    if (haproxy_ > 0) {
      kill(haproxy_, SIGTERM);
      finish(haproxy_);
    }
    for (size_t i = 1; i <= dirs_.size(); ++i) run("stop", static_cast<int>(i));
  }
  // Whether HAProxy answers, within 20 s.
  bool started() const {
    const auto guard = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < guard) {
      if (http("GET", origin() + "/").status > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string origin() const { return "http://127.0.0.1:" + port_; }
  // Server i's folder of rooms.
  std::string rooms(int i) const { return dirs_[static_cast<size_t>(i - 1)] + "/srv/rooms/"; }
  std::string log() const { return readFile(dir_.file("haproxy.log")); }
  int run(const std::string& command, int i) const {
    std::string cmd = "bash '" VISAMESTARI_DEBIAN_FIXTURE "' " + command + " '" +
                      dirs_[static_cast<size_t>(i - 1)] + "'";
    if (command == "start") cmd += " '" VISAMESTARI_ROOM_CONF "' room-server";
    return std::system(cmd.c_str());
  }

 private:
  TempDir dir_;
  std::vector<std::string> dirs_;
  std::string port_ = freePort();
  pid_t haproxy_ = -1;

  // A port that nothing listens on now, as the fixture's script picks one.
  static std::string freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0;
    if (fd >= 0) close(fd);
    return bound ? std::to_string(ntohs(a.sin_port)) : "0";
  }
};

// Surveys `first` to `last` of player p, started and ended as a player does.
std::string surveysScript(int player, int first, int last) {
  std::string s = vm::test::kIntroKeys;
  for (int k = first; k <= last; ++k) s += surveyKeys(player, k);
  return s + "4{Enter}";
}

TEST(RoomServers, TheShippedProxyConfigurationIsValidWhole) {
  // As a host installs it, with a certificate of the test's own in place of
  // theirs: HAProxy checks it (HTTPS and every line the other test leaves
  // out included).
  TempDir dir;
  const std::string make =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
      "-subj /CN=127.0.0.1 -keyout '" +
      dir.file("key.pem") + "' -out '" + dir.file("cert.pem") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  writeFile(dir.file("visamestari.pem"),
            readFile(dir.file("cert.pem")) + readFile(dir.file("key.pem")));
  writeFile(dir.file("visamestari-rooms.map"),
            readFile(VISAMESTARI_SOURCE_DIR "/deploy/haproxy/visamestari-rooms.map"));
  std::string cfg = readFile(VISAMESTARI_SOURCE_DIR "/deploy/haproxy/visamestari.cfg");
  for (size_t at; (at = cfg.find("/etc/haproxy/")) != std::string::npos;)
    cfg.replace(at, 13, dir.path() + "/");
  writeFile(dir.file("haproxy.cfg"), cfg);
  const std::string check = "PATH=$PATH:/usr/sbin haproxy -c -f '" + dir.file("haproxy.cfg") +
                            "' >'" + dir.file("check") + "' 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << readFile(dir.file("check"));
  EXPECT_EQ(readFile(dir.file("check")).find("WARNING"), std::string::npos)
      << readFile(dir.file("check"));
}

TEST(RoomServers, ThirtyRoomsOnThreeServersBehindHaproxyOneStoppedAndStartedAgain) {
  ThreeServers servers;
  ASSERT_TRUE(servers.started()) << servers.log();
  // Which server the shipped map gives each first character.
  std::map<char, int> serverOf;
  const std::string map = readFile(VISAMESTARI_SOURCE_DIR "/deploy/haproxy/visamestari-rooms.map");
  for (size_t at = 0; at < map.size();) {
    const size_t end = map.find('\n', at);
    const std::string line = map.substr(at, end - at);
    at = end == std::string::npos ? map.size() : end + 1;
    if (line.size() == 8 && line[0] != '#') serverOf[line[0]] = line[7] - '0';
  }
  ASSERT_EQ(serverOf.size(), 32u);
  // Thirty rooms, codes as the page makes them: each on the server that its
  // first character names, and on no other.
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz234567";
  constexpr int kRooms = 30;
  std::vector<std::string> codes;
  std::vector<int> held(kRooms);
  for (int r = 0; r < kRooms; ++r) {
    std::string code = alphabet.substr(static_cast<size_t>(r), 1) + "huone";
    code += std::to_string(r);
    codes.push_back(code);
    held[static_cast<size_t>(r)] = serverOf[code[0]];
    ASSERT_EQ(http("MKCOL", servers.origin() + "/huoneet/" + code + "/").status, 201) << code;
  }
  const auto url = [&](int r) {
    return servers.origin() + "/huoneet/" + codes[static_cast<size_t>(r)] + "/";
  };
  const auto where = [&](int r) {
    std::vector<int> on;
    for (int i = 1; i <= 3; ++i)
      if (vm::test::fileExists(servers.rooms(i) + codes[static_cast<size_t>(r)])) on.push_back(i);
    return on;
  };
  for (int r = 0; r < kRooms; ++r)
    EXPECT_EQ(where(r), std::vector<int>{held[static_cast<size_t>(r)]}) << codes[r];
  EXPECT_EQ(std::count(held.begin(), held.end(), 2), kRooms / 3);

  // One player a room, two surveys each, all at once.
  std::vector<Player> players(kRooms);
  const auto play = [&](int first, int last) {
    std::vector<pid_t> pids;
    for (int r = 0; r < kRooms; ++r)
      pids.push_back(
          startPlayer(players[static_cast<size_t>(r)], url(r), surveysScript(r + 1, first, last)));
    for (const pid_t pid : pids) EXPECT_EQ(finish(pid), 0);
  };
  play(1, 2);
  for (int r = 0; r < kRooms; ++r) {
    EXPECT_TRUE(holdsSurveys(url(r), r + 1, 2));
    EXPECT_TRUE(vm::test::fileExists(servers.rooms(held[static_cast<size_t>(r)]) +
                                     codes[static_cast<size_t>(r)] + "/vastot.dat"));
  }

  // Server 2 stops: its rooms' surveys wait, the other rooms carry on.
  ASSERT_EQ(servers.run("graceful-stop", 2), 0);
  const auto stopped = Clock::now();
  play(3, 4);
  std::printf(
      "room: two surveys in each of 30 rooms, one server of three stopped: %lld ms\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped).count()));
  int waiting = 0;
  for (int r = 0; r < kRooms; ++r) {
    const Player& p = players[static_cast<size_t>(r)];
    if (held[static_cast<size_t>(r)] == 2) {
      EXPECT_GT(p.waiting(), 0u) << codes[r];
      waiting += p.waiting() > 0;
    } else {
      EXPECT_EQ(p.waiting(), 0u) << codes[r] << ": " << p.errors();
      EXPECT_TRUE(holdsSurveys(url(r), r + 1, 4));
    }
  }
  // Started again: every survey that waited arrives, once.
  ASSERT_EQ(servers.run("restart", 2), 0);
  for (int r = 0; r < kRooms; ++r) {
    if (held[static_cast<size_t>(r)] != 2) continue;
    Player& p = players[static_cast<size_t>(r)];
    for (int tries = 0; p.waiting() > 0 && tries < 5; ++tries)
      EXPECT_EQ(finish(startPlayer(p, url(r), kStartOnly)), 0);
    EXPECT_EQ(p.waiting(), 0u) << codes[r] << ": " << p.errors();
  }
  for (int r = 0; r < kRooms; ++r) {
    EXPECT_TRUE(holdsSurveys(url(r), r + 1, 4));
    EXPECT_EQ(where(r), std::vector<int>{held[static_cast<size_t>(r)]}) << codes[r];
  }
  std::printf("room: %d players' surveys waited for their server and arrived once\n", waiting);
}

TEST(RoomCommandLine, ListsTheRoomAndNeverShowsItsPassword) {
  const std::string room = newRoom("list");
  Player writer;
  ASSERT_EQ(finish(startPlayer(writer, room, vm::test::kIntroKeys + surveyKeys(7, 1) + "4{Enter}")),
            0);
  TempDir home;
  const std::string env = "HOME='" + home.path() + "' XDG_DATA_HOME='" + home.path() + "/data' ";
  const std::string listed = home.file("list.out");
  ASSERT_EQ(std::system((env + "'" VISAMESTARI_GAME_BIN "' --room '" + room + "' --list >'" +
                         listed + "' 2>&1")
                            .c_str()),
            0);
  EXPECT_NE(readFile(listed).find("p7"), std::string::npos) << readFile(listed);
  // A server that is not there: the message names the room, not the secret.
  const std::string failed = home.file("fail.out");
  EXPECT_NE(
      std::system((env +
                   "'" VISAMESTARI_GAME_BIN "' --room 'http://pelaaja:salainen@127.0.0.1:1/h/' "
                   "--list >'" +
                   failed + "' 2>&1")
                      .c_str()),
      0);
  EXPECT_NE(readFile(failed).find("http://127.0.0.1:1/h/"), std::string::npos) << readFile(failed);
  EXPECT_EQ(readFile(failed).find("salainen"), std::string::npos) << readFile(failed);
}

// The room's store on a room of its own, with its outbox in a data folder
// of its own; another program's save is a PUT of the whole file.
class RoomPlace : public vm::test::StorePlace {
 public:
  static std::unique_ptr<RoomPlace> make(const std::optional<std::string>& file) {
    auto place = std::unique_ptr<RoomPlace>(new RoomPlace());
    if (file && http("PUT", place->url_ + "vastot.dat", &*file).status != 201) return nullptr;
    vm::DavRoomOptions options;
    options.address = place->url_;
    options.answerFile = vm::kAnswerFileName;
    std::string error;
    place->room_ = vm::makeDavRoom(options, error);
    if (!place->room_) return nullptr;
    place->device_ = vm::makePosixFileSystem(place->dir_.path());
    place->store_ = std::make_unique<vm::RoomAnswerStore>(*place->room_, *place->room_,
                                                          *place->device_, nullptr);
    return place;
  }
  vm::AnswerStore& store() override { return *store_; }
  std::optional<std::string> file() override {
    const HttpReply r = http("GET", url_ + "vastot.dat");
    if (r.status == 404) return std::nullopt;
    EXPECT_EQ(r.status, 200);
    return r.body;
  }
  void put(const std::string& bytes) override {
    const long status = http("PUT", url_ + "vastot.dat", &bytes).status;
    EXPECT_TRUE(status == 201 || status == 204) << status;
  }
  size_t waiting() override { return store_->waiting(); }

 private:
  RoomPlace() : url_(newRoom("store")) {}
  std::string url_;
  TempDir dir_;
  std::unique_ptr<vm::RoomFileSystem> room_;
  std::unique_ptr<vm::FileSystem> device_;
  std::unique_ptr<vm::RoomAnswerStore> store_;
};

TEST(RoomStore, TheRoomsStoreKeepsTheContract) {
  vm::test::checkStoreContract(
      [](const std::optional<std::string>& file) { return RoomPlace::make(file); });
}

}  // namespace
