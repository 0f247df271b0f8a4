// The answer tools over large files: the workbook, CSV and JSON export and
// the list of players, each set beside reading the same file once with plain
// 64 KiB read() calls and beside converting it from code page 850 to UTF-8
// with iconv(3), the converter of the iconv command. All three run in turn
// in every iteration; "ratio" is the tool's total time over the plain read's,
// "iconv_ratio" over the conversion's. The answers are Finnish text
// (bench_files.h). The output is counted, not
// written, so the figure is the export's own cost; the workbook's includes
// its scratch file in the temporary folder, where the zip archive is put
// together.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "answers/answer_export.h"
#include "answers/xlsx_export.h"
#include "bench_files.h"
#include "platform/file_system.h"
#include "platform/posix/posix_file_system.h"
#include "store/answer_file.h"
#include "survey/question_table.h"

namespace {

using Clock = std::chrono::steady_clock;
using vm::bench::check;

// The file from code page 850 to UTF-8 through iconv, 64 KiB at a time: the
// floor of any export of it as text. Returns the bytes written.
size_t iconvPass(const std::string& path) {
  static const iconv_t cd = iconv_open("UTF-8", "CP850");
  check(cd != reinterpret_cast<iconv_t>(-1), "iconv_open");
  static std::vector<char> in(64 * 1024), out(3 * 64 * 1024);
  const int fd = ::open(path.c_str(), O_RDONLY);
  check(fd >= 0, "open");
  size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, in.data(), in.size());
    check(n >= 0, "read");
    if (n == 0) break;
    char* from = in.data();
    size_t left = static_cast<size_t>(n);
    char* to = out.data();
    size_t room = out.size();
    check(iconv(cd, &from, &left, &to, &room) != static_cast<size_t>(-1), "iconv");
    total += out.size() - room;
  }
  ::close(fd);
  return total;
}

template <typename Tool>
void toolBesideRead(benchmark::State& state, Tool&& tool) {
  const auto records = static_cast<uint64_t>(state.range(0));
  vm::bench::TempFolder folder;
  folder.write(vm::kAnswerFileName, vm::bench::answerFile(records), false);
  auto files = vm::makePosixFileSystem(folder.path);
  const std::string path = folder.file(vm::kAnswerFileName);

  double toolSeconds = 0, readSeconds = 0, iconvSeconds = 0;
  size_t outBytes = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    outBytes = 0;
    vm::LocalAnswerStore store(*files);
    const vm::ScanReport r = tool(store, outBytes);
    check(r.outcome == vm::StoreOutcome::kDone && r.records == records, "tool");
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(vm::bench::plainRead(path));
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(iconvPass(path));
    auto t3 = Clock::now();
    const double t = std::chrono::duration<double>(t1 - t0).count();
    toolSeconds += t;
    readSeconds += std::chrono::duration<double>(t2 - t1).count();
    iconvSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(t);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_us"] = readSeconds / n * 1e6;
  state.counters["ratio"] = toolSeconds / readSeconds;
  state.counters["iconv_ratio"] = toolSeconds / iconvSeconds;
  state.counters["out_MB"] = static_cast<double>(outBytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

vm::QuestionTexts questions() {
  vm::QuestionTexts q;
  for (size_t i = 0; i < q.size(); ++i) q[i] = vm::kQuestionTexts[i];
  return q;
}

void exportAs(benchmark::State& state, vm::ExportFormat format) {
  const vm::QuestionTexts q = questions();
  toolBesideRead(state, [&](vm::AnswerStore& store, size_t& bytes) {
    return vm::exportAnswers(store, format, false, q, [&](std::string_view piece) {
      bytes += piece.size();
      benchmark::DoNotOptimize(piece.data());
      return true;
    });
  });
}

void BM_ExportCsv(benchmark::State& state) {
  exportAs(state, vm::ExportFormat::kCsv);
}
void BM_ExportJson(benchmark::State& state) {
  exportAs(state, vm::ExportFormat::kJson);
}
void BM_ExportXlsx(benchmark::State& state) {
  const vm::QuestionTexts q = questions();
  toolBesideRead(state, [&](vm::AnswerStore& store, size_t& bytes) {
    std::string error;
    const vm::ScanReport r = vm::exportXlsx(
        store, q,
        [&](std::string_view piece) {
          bytes += piece.size();
          benchmark::DoNotOptimize(piece.data());
          return true;
        },
        error);
    check(error.empty(), "xlsx");
    return r;
  });
}
void BM_ListPlayers(benchmark::State& state) {
  toolBesideRead(state, [](vm::AnswerStore& store, size_t& bytes) {
    std::vector<vm::Text> names;
    const vm::ScanReport r = vm::listPlayers(store, names);
    bytes = vm::formatPlayerList(names).size();
    return r;
  });
}

BENCHMARK(BM_ExportCsv)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXlsx)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportJson)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPlayers)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
