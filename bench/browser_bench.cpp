// The cost of one key press in the answer browser where it reads the most:
// the chooser at the last player and the view by question at the last window
// of players, on the last question. Each reads the answer file from its start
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
#include "browser/browser.h"
#include "game/program.h"
#include "platform/file_system.h"
#include "platform/headless_backend.h"
#include "platform/printer.h"
#include "store/answer_file.h"
#include "survey/question_table.h"

namespace {

using Clock = std::chrono::steady_clock;

using vm::bench::answerFile;
using vm::bench::check;
using vm::bench::plainRead;

// The answer file of `records` records in a folder of its own.
struct Folder : vm::bench::TempFolder {
  explicit Folder(size_t records) { write(vm::kAnswerFileName, answerFile(records), false); }
};

// A program on the headless backend over the folder, its records counted.
struct Browser {
  explicit Browser(const Folder& folder)
      : files(vm::makePosixFileSystem(folder.path)),
        printer(vm::makeFailingPrinter()),
        program(backend, *files, *printer) {
    vm::fillQuestionTable(program.state);
    program.screen.openDisplay();
    check(vm::countRecords(program) == vm::CountResult::kCounted, "count");
    program.state.blinkColor = 11;
  }
  std::unique_ptr<vm::FileSystem> files;
  vm::HeadlessBackend backend;
  std::unique_ptr<vm::PrinterPort> printer;
  vm::Program program;
};

template <typename Key>
void keyBesideRead(benchmark::State& state, Key&& key) {
  Folder folder(static_cast<size_t>(state.range(0)));
  Browser browser(folder);
  auto& s = browser.program.state;
  check(s.recordCount == static_cast<vm::Real>(state.range(0)), "record count");

  double keySeconds = 0, readSeconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    check(key(browser.program), "key");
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
  keyBesideRead(state, [](vm::Program& p) {
    p.state.playerNumber = p.state.recordCount;
    return vm::showChooserName(p);
  });
}

void BM_QuestionViewAtLastWindow(benchmark::State& state) {
  keyBesideRead(state, [](vm::Program& p) {
    p.state.firstPlayer = std::max<vm::Real>(1, p.state.recordCount - 9);
    p.state.shownQuestion = 100;
    return vm::drawQuestionView(p);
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
