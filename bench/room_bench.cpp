// A shared room beside a local file: the save and the browse keys against a
// room of 10, 1,000 and 10,000 records on a private Apache httpd (started
// from deploy/apache on 127.0.0.1 when the benchmark first needs it, and
// stopped at the end), each beside the same work on a local answer file of
// the same records. The keys are those of the chooser at the last player
// and of the view by question at the last window of players on the last
// question, with the record index warm: in the room each read also asks the
// server whether the file changed (a 304 without a body). "local_us" is the
// local file's time and "ratio" the room's over it. The save appends one
// record, so the file grows by one record each iteration; it is measured
// interleaved with the same save into the local file and with its floor, one
// whole upload of the same bytes (a PUT through libcurl, nothing else), and
// reports the medians. All go through the files of a Program, the stack the
// game reads and saves through, and the room's through the store that the
// game's start puts in place (its outbox, and this device's copy of the
// room, which each save brings up to date).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "platform/dav/dav_room.h"
#include "platform/posix/posix_file_system.h"
#include "store/answer_file.h"
#include "store/answer_store.h"
#include "store/record_index.h"

#ifndef VISAMESTARI_ROOM_FIXTURE
#error "the room benchmark needs the fixture script and the configuration"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using vm::bench::check;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The server, started once and stopped when the program ends.
struct Server {
  vm::bench::TempFolder home;
  std::string port;
  Server() {
    // The server takes what a room's client ever sends (kRoomBodyLimit).
    const std::string cmd = "bash '" VISAMESTARI_ROOM_FIXTURE "' start '" + home.path +
                            "/server' '" VISAMESTARI_ROOM_CONF "' 1073741824";
    check(std::system(cmd.c_str()) == 0, "the room server did not start");
    port = vm::bench::readText(home.path + "/server/port");
    while (!port.empty() && (port.back() == '\n' || port.back() == '\r')) port.pop_back();
  }
  ~Server() {
    const std::string cmd = "bash '" VISAMESTARI_ROOM_FIXTURE "' stop '" + home.path + "/server'";
    check(std::system(cmd.c_str()) == 0, "the room server did not stop");
  }
  // A room `name` of `records` records, its file written on the server's
  // side.
  std::string room(size_t records, const std::string& name) {
    const std::string folder = home.path + "/server/rooms/" + name;
    std::filesystem::create_directory(folder);
    vm::bench::TempFolder::writeRecordsTo(folder + "/" + vm::kAnswerFileName, records);
    if (::getuid() == 0)
      check(std::system(("chown -R www-data:www-data '" + folder + "'").c_str()) == 0, "chown");
    return "http://127.0.0.1:" + port + "/huoneet/" + name + "/";
  }
};

Server& server() {
  static Server s;
  return s;
}

// One answer file in each place, made when first needed.
struct Places {
  explicit Places(size_t records) {
    local.writeRecords(vm::kAnswerFileName, records, false);
    localFiles = vm::makePosixFileSystem(local.path);
    vm::DavRoomOptions options;
    options.address = server().room(records, "bench" + std::to_string(records));
    floorRoom = server().room(records, "floor" + std::to_string(records));
    options.answerFile = vm::kAnswerFileName;
    std::string error;
    roomFiles = vm::makeDavRoom(options, error);
    check(roomFiles != nullptr, "room");
    localProgram = std::make_unique<vm::bench::ProgramFiles>(*localFiles);
    roomProgram = std::make_unique<vm::bench::ProgramFiles>(*roomFiles);
    // The room's store as the game's start puts it in place: its outbox and
    // its copy of the room in the user's data folder.
    deviceFiles = vm::makePosixFileSystem(device.path);
    roomProgram->program.store =
        std::make_unique<vm::RoomAnswerStore>(roomProgram->files(), *roomFiles, *deviceFiles,
                                              nullptr, nullptr, nullptr, deviceFiles.get());
    // For a second after a change the server gives a weak tag, which the
    // record index does not trust; a room's file has long been quiet.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  vm::bench::TempFolder local;
  vm::bench::TempFolder device;  // the room's player's data folder
  std::unique_ptr<vm::FileSystem> deviceFiles;
  std::string floorRoom;  // where the floor's uploads go
  std::unique_ptr<vm::FileSystem> localFiles;
  std::unique_ptr<vm::RoomFileSystem> roomFiles;
  // Both as the game reads and saves through them.
  std::unique_ptr<vm::bench::ProgramFiles> localProgram;
  std::unique_ptr<vm::bench::ProgramFiles> roomProgram;
};

Places& placesOf(size_t records) {
  static std::map<size_t, std::unique_ptr<Places>> places;
  auto& p = places[records];
  if (!p) p = std::make_unique<Places>(records);
  return *p;
}

using Work = bool (*)(vm::AnswerStore& store, uint64_t records);

// Runs `work` on the local file and then on the room, each after a warm-up
// that lets the store's record index know the file; the iteration time is
// the room's.
void roomBesideLocal(benchmark::State& state, Work work) {
  const auto records = static_cast<uint64_t>(state.range(0));
  Places& places = placesOf(records);
  constexpr int kLocalRounds = 20;
  check(work(places.localProgram->store(), records), "local warm-up");
  const auto l0 = Clock::now();
  for (int i = 0; i < kLocalRounds; ++i)
    check(work(places.localProgram->store(), records), "local");
  const double localSeconds = seconds(l0, Clock::now()) / kLocalRounds;
  if (!work(places.roomProgram->store(), records))
    check(false, places.roomFiles->lastError().c_str());
  double roomSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    check(work(places.roomProgram->store(), records), "room");
    const auto t1 = Clock::now();
    roomSeconds += seconds(t0, t1);
    state.SetIterationTime(seconds(t0, t1));
  }
  const double room = roomSeconds / static_cast<double>(state.iterations());
  state.counters["local_us"] = localSeconds * 1e6;
  state.counters["ratio"] = room / localSeconds;
}

bool chooserKey(vm::AnswerStore& store, uint64_t records) {
  vm::Text name;
  return store.readRecordLine(records, 1, name);
}

bool questionKey(vm::AnswerStore& store, uint64_t records) {
  const uint64_t shown = records < 10 ? records : 10;
  return store.readLineOfRecords(records - shown + 1, shown, 100,
                                 [](const vm::Text&, const vm::Text&) {});
}

bool save(vm::AnswerStore& store, uint64_t records) {
  vm::AnswerRecord record;
  for (size_t q = 0; q < record.size(); ++q) record[q] = vm::bench::answer(records, q + 1);
  return store.save(record);
}

// One upload of the file at `path`, whole, into the room at `room` over one
// connection kept open (as the room's own requests are): the least that a
// save which sends the whole file costs. Its seconds.
double upload(CURL* curl, const std::string& room, const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  check(in != nullptr, "the floor's file");
  std::fseek(in, 0, SEEK_END);
  const long size = std::ftell(in);
  std::rewind(in);
  const std::string url = room + vm::kAnswerFileName;
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READDATA, in);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  const auto t0 = Clock::now();
  const CURLcode code = curl_easy_perform(curl);
  const auto t1 = Clock::now();
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  std::fclose(in);
  check(code == CURLE_OK && (status == 201 || status == 204), "the floor's upload");
  return seconds(t0, t1);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The save into the room, the save into the local file and the floor's
// upload, one of each per iteration, each iteration begun by another of the
// three; the iteration time is the room's. "room_ms", "local_ms" and
// "put_ms" are the medians, "ratio" the room's over the local one and
// "over_put" the room's over its floor.
void BM_RoomSave(benchmark::State& state) {
  const auto records = static_cast<uint64_t>(state.range(0));
  Places& places = placesOf(records);
  CURL* curl = curl_easy_init();
  check(curl != nullptr, "curl");
  const std::string localFile = places.local.file(vm::kAnswerFileName);
  // The room's first save fetches the file (this device has no copy yet);
  // every later one finds its copy current.
  check(save(places.localProgram->store(), records), "local warm-up");
  if (!save(places.roomProgram->store(), records))
    check(false, places.roomFiles->lastError().c_str());
  upload(curl, places.floorRoom, localFile);
  std::array<std::vector<double>, 3> times;
  const auto timed = [](auto&& work) {
    const auto t0 = Clock::now();
    work();
    return seconds(t0, Clock::now());
  };
  int round = 0;
  for (auto _ : state) {
    double room = 0;
    for (int k = 0; k < 3; ++k) {
      switch ((round + k) % 3) {
        case 0:
          room = timed([&] { check(save(places.roomProgram->store(), records), "room"); });
          times[0].push_back(room);
          break;
        case 1:
          times[1].push_back(
              timed([&] { check(save(places.localProgram->store(), records), "local"); }));
          break;
        default:
          times[2].push_back(upload(curl, places.floorRoom, localFile));
      }
    }
    ++round;
    state.SetIterationTime(room);
  }
  curl_easy_cleanup(curl);
  const double room = median(times[0]), local = median(times[1]), put = median(times[2]);
  state.counters["room_ms"] = room * 1e3;
  state.counters["local_ms"] = local * 1e3;
  state.counters["put_ms"] = put * 1e3;
  state.counters["ratio"] = room / local;
  state.counters["over_put"] = room / put;
}

void BM_RoomChooserKey(benchmark::State& state) {
  roomBesideLocal(state, chooserKey);
}
void BM_RoomQuestionKey(benchmark::State& state) {
  roomBesideLocal(state, questionKey);
}

// The largest room the benchmarks use holds 10,000 records (36 MB): a room's
// file is refused above kRoomBodyLimit (64 MiB), so 100,000 records (362 MB)
// cannot be saved into a room at all.
BENCHMARK(BM_RoomChooserKey)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomQuestionKey)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoomSave)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace
