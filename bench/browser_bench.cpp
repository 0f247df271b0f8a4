// The cost of the answer file's reads behind one key press in the answer
// browser where it reads the most: the chooser's name of the last player and
// the view by question at the last window of players, on the last question.
// Each reads the answer file from its start
// to (nearly) its end, so it is set beside the least that such a pass costs:
// reading the same file once with plain 64 KiB read() calls. Both run in turn
// in every iteration; "ratio" is the key's total time over the plain read's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "platform/file_system.h"
#include "store/answer_file.h"

namespace {

using Clock = std::chrono::steady_clock;

using vm::bench::answerFile;
using vm::bench::check;
using vm::bench::plainRead;

// The answer file of `records` records in a folder of its own.
struct Folder : vm::bench::TempFolder {
  explicit Folder(size_t records) { write(vm::kAnswerFileName, answerFile(records), false); }
};

template <typename Key>
void keyBesideRead(benchmark::State& state, Key&& key) {
  Folder folder(static_cast<size_t>(state.range(0)));
  auto files = vm::makePosixFileSystem(folder.path);
  const vm::RecordCount counted = vm::countRecords(*files);
  check(counted.result == vm::CountResult::kCounted, "count");
  check(counted.recordCount == static_cast<uint64_t>(state.range(0)), "record count");

  double keySeconds = 0, readSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    check(key(*files, counted.recordCount), "key");
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(plainRead(folder.file(vm::kAnswerFileName)));
    auto t2 = Clock::now();
    const double k = std::chrono::duration<double>(t1 - t0).count();
    keySeconds += k;
    readSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(k);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_us"] = readSeconds / n * 1e6;
  state.counters["ratio"] = keySeconds / readSeconds;
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations()) *
      static_cast<int64_t>(std::filesystem::file_size(folder.file(vm::kAnswerFileName))));
}

void BM_ChooserAtLastPlayer(benchmark::State& state) {
  keyBesideRead(state, [](vm::FileSystem& files, uint64_t records) {
    vm::Text name;
    return vm::readRecordLine(files, records, 1, name);
  });
}

void BM_QuestionViewAtLastWindow(benchmark::State& state) {
  keyBesideRead(state, [](vm::FileSystem& files, uint64_t records) {
    const uint64_t first = records > 10 ? records - 9 : 1;
    size_t shown = 0;
    const bool read = vm::readLineOfRecords(files, first, records - first + 1, 100,
                                            [&](const vm::Text& name, const vm::Text& answer) {
                                              shown += name.size() + answer.size();
                                            });
    benchmark::DoNotOptimize(shown);
    return read;
  });
}

BENCHMARK(BM_ChooserAtLastPlayer)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuestionViewAtLastWindow)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
