#pragma once
// What the benchmarks share: the answer file they work on and a scratch
// folder to keep it in.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/headless/headless_backend.h"
#include "platform/printer.h"
#include "store/answer_file.h"

namespace vm::bench {

inline void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Answers of every length an answer can have, 1 to 68 bytes, names of 8.
inline std::string answer(size_t record, size_t q) {
  if (q == 1) return "pelaaja" + std::to_string(record % 10);
  return std::string(1 + (record * 7 + q * 13) % 68, static_cast<char>('a' + q % 26));
}

// The written form of record r.
inline std::string recordBytes(size_t r) {
  std::string out;
  for (size_t q = 1; q <= size_t{kLinesPerRecord}; ++q) out += answer(r, q) + "\r\n";
  return out;
}

// The written form of `records` such records.
inline std::string answerFile(size_t records) {
  std::string out;
  for (size_t r = 1; r <= records; ++r) out += recordBytes(r);
  return out + "\r\n";
}

// Where each record of answerFile(records) starts, and at the end the
// closing empty line; 8 bytes a record.
inline std::vector<uint64_t> recordOffsets(size_t records) {
  std::vector<uint64_t> at;
  at.reserve(records + 1);
  uint64_t offset = 0;
  for (size_t r = 1; r <= records; ++r) {
    at.push_back(offset);
    offset += recordBytes(r).size();
  }
  at.push_back(offset);
  return at;
}

// The whole file through a 64 KiB buffer, the least that any pass over it
// costs; the byte count keeps the loop from being optimised away.
inline size_t plainRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  check(fd >= 0, "open");
  static std::vector<char> buf(64 * 1024);
  size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    check(n >= 0, "read");
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  ::close(fd);
  return total;
}

// A fresh folder under the temporary directory, removed with the object.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vm-bench-XXXXXX").string();
    check(::mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
    path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string file(const std::string& name) const { return path + "/" + name; }
  // Writes `bytes` as `name`; with `durable`, flushed to the disk as well.
  void write(const std::string& name, const std::string& bytes, bool durable) const {
    const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0, "open");
    check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    check(!durable || ::fsync(fd) == 0, "fsync");
    check(::close(fd) == 0, "close");
  }
  // Writes answerFile(records) as `name` a few megabytes at a time, so that
  // a million records (3.6 GB) need no room in memory.
  void writeRecords(const std::string& name, size_t records, bool durable) const {
    writeRecordsTo(file(name), records, durable);
  }
  static void writeRecordsTo(const std::string& path, size_t records, bool durable = false) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0, "open");
    std::string piece;
    const auto flush = [&] {
      check(::write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size()), "write");
      piece.clear();
    };
    for (size_t r = 1; r <= records; ++r) {
      piece += recordBytes(r);
      if (piece.size() >= (4u << 20)) flush();
    }
    piece += "\r\n";
    flush();
    check(!durable || ::fsync(fd) == 0, "fsync");
    check(::close(fd) == 0, "close");
  }
};

// A small text file, whole.
inline std::string readText(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY);
  check(fd >= 0, "open");
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// The sizes that every benchmark runs at. The two largest are made when a
// benchmark first needs them and removed with the folder.
inline const std::vector<int64_t> kRecordCounts = {10, 1000, 10000, 100000, 1000000};

// Files as a program of the game sees them: `inner` behind the layers that
// Program puts in front of it, so that a layer which loses the record index's
// fast path shows in the figures.
struct ProgramFiles {
  explicit ProgramFiles(FileSystem& inner)
      : printer(makeFailingPrinter()), program(backend, inner, *printer) {}
  FileSystem& files() { return program.files; }
  // The program's store of the answers, which reads through those layers.
  AnswerStore& store() { return *program.store; }

  HeadlessBackend backend;
  std::unique_ptr<PrinterPort> printer;
  Program program;
};

}  // namespace vm::bench
