// The game's window with a view open in a shared room of the room tests'
// Apache httpd while another player saves into the room: the view shows the
// new survey within seconds, without a key, asking the server no more often
// than every two seconds, and not at all once the view is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "browser/browser.h"
#include "room/curl_request.h"
#include "room/shell_process.h"
#include "support/replay_harness.h"
#include "support/survey_script.h"
#include "window/x11_game.h"

namespace vm::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

std::string serverOrigin() {
  return "http://127.0.0.1:" + readLine(VISAMESTARI_ROOM_DIR "/port");
}

std::string survey(const std::string& name) {
  return surveyKeys(makeAnswers(name, [](int n) { return numbered("vastaus ", n); })) + "{Enter}";
}

// A player on a device of its own saves one survey into `room`.
int saveSurvey(const TempDir& dir, const std::string& room, const std::string& name) {
  writeFile(dir.file("script.txt"), kIntroKeys + survey(name) + "4{Enter}");
  return finish(spawnShell("cd '" + dir.path() + "' && XDG_DATA_HOME='" + dir.file("data") +
                           "' exec '" VISAMESTARI_REPLAY_BIN "' --room '" + room +
                           "' script.txt 2>>stderr"));
}

// The server's log of requests ("METHOD PATH STATUS BYTES" lines) from
// `from` on, only those of `path`.
std::vector<std::string> requestsOf(const std::string& path, size_t from) {
  const std::string log = readFile(VISAMESTARI_ROOM_DIR "/logs/access.log");
  std::vector<std::string> lines;
  for (size_t at = from; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) break;  // a line still being written
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    if (line.find(" " + path + " ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

size_t logSize() {
  return readFile(VISAMESTARI_ROOM_DIR "/logs/access.log").size();
}

double secondsSince(SteadyClock::time_point t) {
  return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

TEST(WindowRoomView, AnOpenViewShowsAnotherPlayersSurveyAskingNoMoreThanEveryTwoSeconds) {
  XSetErrorHandler(ignoreXErrors);
  ASSERT_FALSE(displayName().empty()) << "the window tests need an X server";
  setLayout("us");
  const std::string room = serverOrigin() + "/huoneet/view-" + std::to_string(getpid()) + "/";
  ASSERT_EQ(curlRequest({"MKCOL", room, {}, nullptr, "", ""}).status, 201);
  const std::string file = room.substr(room.find("/huoneet/")) + "vastot.dat";
  TempDir first, second;
  ASSERT_EQ(saveSurvey(first, room, "p1"), 0) << readFile(first.file("stderr"));

  // What the chooser shows with the room's one player, and with two.
  TempDir rendered;
  const CurlAnswer got = curlRequest({"GET", room + "vastot.dat", {}, nullptr, "", ""});
  ASSERT_EQ(got.status, 200);
  const std::string& one = got.body;
  writeFile(rendered.file("vastot.dat"), one);
  const std::string chooser = "{shot title}" + kIntroKeys + "{shot menu}2{Enter}";
  const ReplayResult alone =
      runScript(rendered, chooser + "{shot one}{Esc}{shot back}", withSeed(1));
  ASSERT_EQ(alone.status, 3);
  const std::string two =
      one.substr(0, one.size() - 2) +
      recordBytes({makeAnswers("p2", [](int n) { return numbered("vastaus ", n); })});
  writeFile(rendered.file("vastot.dat"), two);
  const ReplayResult both =
      runScript(rendered, chooser + "{shot first}{Right}{shot second}", withSeed(1));
  ASSERT_EQ(both.status, 3);
  // The arrows blink by the real clock.
  const std::vector<PixelBox> arrows = {{38, 131, 47, 139}, {193, 131, 202, 139}};

  TempDir dir;
  Game g(dir, {"VISAMESTARI_SEED=1", kHeadlessPace, "XDG_DATA_HOME=" + dir.file("data")},
         {"--room", room});
  const Window w = g.waitForWindow();
  ASSERT_NE(w, 0u) << g.errors();
  ASSERT_EQ(waitForScreen(g, w, alone, "title"), 0);
  xdotool("key Return Return");
  ASSERT_EQ(waitForScreen(g, w, alone, "menu"), 0);
  xdotool("key 2 Return");
  ASSERT_EQ(waitForScreen(g, w, alone, "one", arrows), 0) << g.errors();

  // While nothing changes, every look is a 304 without a body, two seconds
  // apart at the least.
  size_t from = logSize();
  auto since = SteadyClock::now();
  while (requestsOf(file, from).size() < 3 && secondsSince(since) < 30)
    std::this_thread::sleep_for(50ms);
  double seconds = secondsSince(since);
  std::vector<std::string> looks = requestsOf(file, from);
  ASSERT_GE(looks.size(), 3u) << "no look in 30 s";
  EXPECT_LE(static_cast<double>(looks.size()), seconds / kRoomLookSeconds + 1) << seconds << " s";
  for (const std::string& line : looks) EXPECT_EQ(line, "GET " + file + " 304 0");
  std::printf("window: %zu looks in %.1f s while the room did not change\n", looks.size(), seconds);

  // Another player saves; the chooser shows the room's second player
  // without a key, on the first player still.
  ASSERT_EQ(saveSurvey(second, room, "p2"), 0) << readFile(second.file("stderr"));
  since = SteadyClock::now();
  from = logSize();
  EXPECT_EQ(waitForScreen(g, w, both, "first", arrows, 10s), 0);
  std::printf("window: the other player's survey shown %.1f s after its save\n",
              secondsSince(since));
  looks = requestsOf(file, from);
  ASSERT_FALSE(looks.empty());
  EXPECT_NE(looks.front().find(" 200 "), std::string::npos) << looks.front();
  xdotool("key Right");
  EXPECT_EQ(waitForScreen(g, w, both, "second", arrows), 0);

  // Out of the view no look goes out.
  xdotool("key Escape");
  ASSERT_EQ(waitForScreen(g, w, alone, "back"), 0);
  from = logSize();
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(kRoomLookSeconds * 2500)));
  EXPECT_TRUE(requestsOf(file, from).empty()) << requestsOf(file, from).front();

  g.sendClose();
  EXPECT_EQ(g.exitStatus(), 0) << g.errors();
}

}  // namespace
}  // namespace vm::test
