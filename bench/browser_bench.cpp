// The answer file's reads behind the answer browser where it reads the most,
// at every size up to a million records (3.6 GB), each beside the least its
// work could cost:
// - entering a view for the first time (the count of the records, which
//   notes where each starts) beside reading the same file once with plain
//   64 KiB read() calls, and entering it again with the file unchanged
//   ("again_ratio" is that over the plain read);
// - the reads of one key in the chooser at the last player (its name), and
//   in the view by question at the last window of players on the last
//   question, beside opening the file and one 8 KiB pread() where those
//   records start.
// Both of a pair run in turn in every iteration; "ratio" is the store's total
// time over the baseline's. The store is called through the files of a
// Program over the real file system, the stack the game reads through, so
// that a layer which loses the index's fast path shows in the figures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "game/program.h"
#include "platform/file_system.h"
#include "platform/headless/headless_backend.h"
#include "platform/posix/posix_file_system.h"
#include "platform/printer.h"
#include "store/answer_file.h"
#include "store/record_index.h"

namespace {

using Clock = std::chrono::steady_clock;

using vm::bench::check;
using vm::bench::plainRead;

// The answer file of `records` records in a folder of its own, and where its
// records start.
struct Folder : vm::bench::TempFolder {
  explicit Folder(size_t records) : offsets(vm::bench::recordOffsets(records)) {
    writeRecords(vm::kAnswerFileName, records, false);
    // A file changed a moment ago may change again unseen within the same
    // tick of the file system's clock, so the store trusts no index of it
    // yet; a player's answer file has long been quiet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::vector<uint64_t> offsets;
};

// Each size is written once, when a benchmark first needs it, and removed
// when the program ends.
const Folder& folderOf(size_t records) {
  static std::map<size_t, std::unique_ptr<Folder>> folders;
  auto& f = folders[records];
  if (!f) f = std::make_unique<Folder>(records);
  return *f;
}

// The folder's files as a program of the game sees them.
struct FolderProgram {
  explicit FolderProgram(const Folder& folder)
      : posix(vm::makePosixFileSystem(folder.path)), program(*posix) {}
  vm::FileSystem& files() { return program.files(); }
  vm::AnswerStore& store() { return program.store(); }

  std::unique_ptr<vm::FileSystem> posix;
  vm::bench::ProgramFiles program;
};

// Opening the file and reading 8 KiB at `offset`: the least a key costs that
// knows where its records are.
size_t openAndPread(const std::string& path, uint64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  check(fd >= 0, "open");
  static std::vector<char> buf(8 * 1024);
  const ssize_t n = ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(offset));
  check(n > 0, "pread");
  ::close(fd);
  return static_cast<size_t>(n);
}

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_EnterView(benchmark::State& state) {
  const auto records = static_cast<uint64_t>(state.range(0));
  const Folder& folder = folderOf(records);
  FolderProgram program(folder);
  vm::FileSystem& files = program.files();
  double enterSeconds = 0, readSeconds = 0, againSeconds = 0;
  for (auto _ : state) {
    // A store that has not seen the file yet, as when the game starts.
    vm::LocalAnswerStore store(files);
    const auto t0 = Clock::now();
    const vm::RecordCount counted = store.count();
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(plainRead(folder.file(vm::kAnswerFileName)));
    const auto t2 = Clock::now();
    const vm::RecordCount again = store.count();
    const auto t3 = Clock::now();
    check(counted.recordCount == records && again.recordCount == records, "record count");
    enterSeconds += seconds(t0, t1);
    readSeconds += seconds(t1, t2);
    againSeconds += seconds(t2, t3);
    state.SetIterationTime(seconds(t0, t1));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_us"] = readSeconds / n * 1e6;
  state.counters["ratio"] = enterSeconds / readSeconds;
  state.counters["again_us"] = againSeconds / n * 1e6;
  state.counters["again_ratio"] = againSeconds / readSeconds;
}

// `key` does the reads of a key press; `at` is where the records it reads
// start.
template <typename Key>
void keyBesidePread(benchmark::State& state, uint64_t (*at)(const Folder&), Key&& key) {
  const auto records = static_cast<uint64_t>(state.range(0));
  const Folder& folder = folderOf(records);
  FolderProgram program(folder);
  vm::AnswerStore& store = program.store();
  const vm::RecordCount counted = store.count();
  check(counted.recordCount == records, "record count");
  const std::string path = folder.file(vm::kAnswerFileName);
  const uint64_t offset = at(folder);
  check(key(store, records), "key");

  double keySeconds = 0, preadSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    check(key(store, records), "key");
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(openAndPread(path, offset));
    const auto t2 = Clock::now();
    keySeconds += seconds(t0, t1);
    preadSeconds += seconds(t1, t2);
    state.SetIterationTime(seconds(t0, t1));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["pread_us"] = preadSeconds / n * 1e6;
  state.counters["ratio"] = keySeconds / preadSeconds;
}

uint64_t lastRecord(const Folder& f) {
  return f.offsets[f.offsets.size() - 2];
}

uint64_t lastWindow(const Folder& f) {
  const size_t records = f.offsets.size() - 1;
  return f.offsets[records > 10 ? records - 10 : 0];
}

void BM_ChooserAtLastPlayer(benchmark::State& state) {
  keyBesidePread(state, lastRecord, [](vm::AnswerStore& store, uint64_t records) {
    vm::Text name;
    return store.readRecordLine(records, 1, name);
  });
}

void BM_QuestionViewAtLastWindow(benchmark::State& state) {
  keyBesidePread(state, lastWindow, [](vm::AnswerStore& store, uint64_t records) {
    const uint64_t first = records > 10 ? records - 9 : 1;
    size_t shown = 0;
    const bool read = store.readLineOfRecords(first, records - first + 1, 100,
                                              [&](const vm::Text& name, const vm::Text& answer) {
                                                shown += name.size() + answer.size();
                                              });
    benchmark::DoNotOptimize(shown);
    return read;
  });
}

void sizes(benchmark::internal::Benchmark* b) {
  for (const int64_t n : vm::bench::kRecordCounts) b->Arg(n);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_EnterView)->Apply(sizes);
BENCHMARK(BM_ChooserAtLastPlayer)->Apply(sizes);
BENCHMARK(BM_QuestionViewAtLastWindow)->Apply(sizes);

}  // namespace
