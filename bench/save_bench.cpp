// The cost of a save against a plain copy of the same file through a 64 KiB
// buffer with one fsync ("ratio" = save time / copy time), and against that
// copy followed by what makes a replacement durable, the rename and the
// directory's fsync ("durable_ratio"). All run in turn on the same file in
// every iteration, so that the disk's moods hit them alike. The save's own
// work, without the waits for the disk, is set beside the plain copy without
// its fsync in the same way ("nosync_ratio"), and beside that copy renamed
// over the old file ("nosync_rename_ratio": on ext4 a rename over a file
// starts the new file's block allocation at once).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_files.h"
#include "platform/file_system.h"
#include "platform/posix/posix_file_system.h"
#include "store/answer_file.h"

namespace {

using Clock = std::chrono::steady_clock;

using vm::bench::answer;
using vm::bench::check;

// Writes the file once, durably; every iteration links it as "vastot.dat"
// again, so that the save always starts from the same bytes and nothing
// rewritten between iterations is left for the disk to catch up on.
struct Folder : vm::bench::TempFolder {
  explicit Folder(size_t records) { writeRecords("master", records, true); }
  void reset() {
    ::unlink(file("vastot.dat").c_str());
    ::unlink(file("kopio").c_str());
    check(::link(file("master").c_str(), file("vastot.dat").c_str()) == 0, "link");
  }
};

void plainCopy(const Folder& folder, bool durable = true) {
  const int in = ::open(folder.file("vastot.dat").c_str(), O_RDONLY);
  const int out = ::open(folder.file("kopio").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  check(in >= 0 && out >= 0, "open copy");
  std::vector<char> buf(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    check(n >= 0, "read");
    if (n == 0) break;
    check(::write(out, buf.data(), static_cast<size_t>(n)) == n, "write");
  }
  check(!durable || ::fsync(out) == 0, "fsync");
  ::close(in);
  check(::close(out) == 0, "close");
}

void renameAndSyncDirectory(const Folder& folder) {
  check(::rename(folder.file("kopio").c_str(), folder.file("vastot.dat").c_str()) == 0, "rename");
  const int dir = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY);
  check(dir >= 0 && ::fsync(dir) == 0, "fsync directory");
  ::close(dir);
}

// The real file system with every fsync left out.
class NoSyncFileSystem : public vm::FileSystem {
 public:
  explicit NoSyncFileSystem(vm::FileSystem& inner) : inner_(inner) {}
  std::unique_ptr<vm::InputFile> openRead(const std::string& name,
                                          vm::OpenResult& result) override {
    return inner_.openRead(name, result);
  }
  std::unique_ptr<vm::OutputFile> createFresh(const std::string& name,
                                              const std::string& permissionsOf) override {
    auto out = inner_.createFresh(name, permissionsOf);
    return out ? std::make_unique<Output>(std::move(out)) : nullptr;
  }
  bool remove(const std::string& name) override { return inner_.remove(name); }
  bool replace(const std::string& from, const std::string& to) override {
    return inner_.replace(from, to);
  }
  bool syncDirectory() override { return true; }
  std::unique_ptr<vm::FileLock> lock(const std::string& name,
                                     const vm::LockWait& keepWaiting) override {
    return inner_.lock(name, keepWaiting);
  }
  void shareLockFile(const std::string& name, const std::string& like) override {
    inner_.shareLockFile(name, like);
  }

 private:
  class Output : public vm::OutputFile {
   public:
    explicit Output(std::unique_ptr<vm::OutputFile> inner) : inner_(std::move(inner)) {}
    bool write(const char* data, size_t n) override { return inner_->write(data, n); }
    bool cutTo(uint64_t size) override { return inner_->cutTo(size); }
    bool sync() override { return true; }
    bool close() override { return inner_->close(); }
    bool isAt(const std::string& name) override { return inner_->isAt(name); }

   private:
    std::unique_ptr<vm::OutputFile> inner_;
  };
  vm::FileSystem& inner_;
};

void BM_SaveBesideCopy(benchmark::State& state) {
  Folder folder(static_cast<size_t>(state.range(0)));
  auto files = vm::makePosixFileSystem(folder.path);
  vm::AnswerRecord record;
  for (size_t q = 1; q <= record.size(); ++q) record[q - 1] = answer(0, q);

  auto seconds = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  NoSyncFileSystem noSyncFiles(*files);
  double saveSeconds = 0, copySeconds = 0, durableSeconds = 0;
  double noSyncSaveSeconds = 0, noSyncCopySeconds = 0, noSyncRenameSeconds = 0;
  for (auto _ : state) {
    folder.reset();
    const auto t0 = Clock::now();
    check(vm::appendRecord(*files, record), "save");
    const auto t1 = Clock::now();
    folder.reset();
    const auto t2 = Clock::now();
    plainCopy(folder);
    const auto t3 = Clock::now();
    renameAndSyncDirectory(folder);
    const auto t4 = Clock::now();
    folder.reset();
    const auto t5 = Clock::now();
    check(vm::appendRecord(noSyncFiles, record), "save without fsync");
    const auto t6 = Clock::now();
    folder.reset();
    const auto t7 = Clock::now();
    plainCopy(folder, false);
    const auto t8 = Clock::now();
    check(::rename(folder.file("kopio").c_str(), folder.file("vastot.dat").c_str()) == 0, "rename");
    const auto t9 = Clock::now();
    saveSeconds += seconds(t0, t1);
    copySeconds += seconds(t2, t3);
    durableSeconds += seconds(t2, t4);
    noSyncSaveSeconds += seconds(t5, t6);
    noSyncCopySeconds += seconds(t7, t8);
    noSyncRenameSeconds += seconds(t7, t9);
    state.SetIterationTime(seconds(t0, t1));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["copy_ms"] = copySeconds / n * 1000;
  state.counters["durable_ms"] = durableSeconds / n * 1000;
  state.counters["ratio"] = saveSeconds / copySeconds;
  state.counters["durable_ratio"] = saveSeconds / durableSeconds;
  state.counters["nosync_save_ms"] = noSyncSaveSeconds / n * 1000;
  state.counters["nosync_copy_ms"] = noSyncCopySeconds / n * 1000;
  state.counters["nosync_ratio"] = noSyncSaveSeconds / noSyncCopySeconds;
  state.counters["nosync_rename_ratio"] = noSyncSaveSeconds / noSyncRenameSeconds;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(folder.file("master"))));
}
// Every size but the largest: a save of a million records copies 3.6 GB.
BENCHMARK(BM_SaveBesideCopy)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (const int64_t n : vm::bench::kRecordCounts)
        if (n < 1000000) b->Arg(n);
    })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
