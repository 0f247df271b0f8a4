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
#include "platform/cp850.h"
#include "platform/headless/headless_backend.h"
#include "platform/printer.h"
#include "store/answer_file.h"

namespace vm::bench {

inline void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Finnish as players write it, in code page 850: ä and ö a few times in a
// hundred letters, now and then the å of a Swedish name, a comma between
// clauses in about one answer of four and a quoted word in about one of
// twelve.
inline const std::vector<std::string>& finnishWords() {
  static const std::vector<std::string> words = [] {
    const char* utf8[] = {
        "kyllä",   "ei",       "ehkä",        "en tiedä", "mökillä",  "äiti",    "isä",
        "sauna",   "järvi",    "metsä",       "kesällä",  "talvi",    "työ",     "koulu",
        "ystävä",  "hyvä",     "pöytä",       "kissa",    "koira",    "päivä",   "yö",
        "sää",     "tänään",   "huomenna",    "liian",    "vähän",    "paljon",  "olen",
        "olin",    "minä",     "sinä",        "hän",      "että",     "mutta",   "joten",
        "kun",     "jos",      "vaikka",      "kahvi",    "leipä",    "makkara", "Åbo",
        "Tampere", "Helsinki", "Jyväskylä",   "punainen", "sininen",  "musta",   "kaunis",
        "nopea",   "hidas",    "sisko",       "veli",     "ihan",     "kiva",    "tosi",
        "mitä",    "miksi",    "aina",        "joskus",   "harvoin",  "auto",    "polkupyörä",
        "kirja",   "elokuva",  "musiikki",    "ruoka",    "juhannus", "joulu",   "lomalla",
        "töissä",  "kotona",   "kaupungissa", "maalla"};
    std::vector<std::string> out;
    for (const char* w : utf8) out.push_back(*cp850FromUtf8(w));
    return out;
  }();
  return words;
}

// Answers of every length an answer can have, 1 to 68 bytes, names of 5 to
// 7.
inline std::string answer(size_t record, size_t q) {
  static const char* names[] = {"Päivi", "Jyrki", "Sanna", "Tuomas", "Åsa",
                                "Mikko", "Jänis", "Sööti", "Leena",  "Väinö"};
  if (q == 1) return *cp850FromUtf8(names[record % 10]) + std::to_string(record % 10);
  const auto& words = finnishWords();
  const size_t length = 1 + (record * 7 + q * 13) % 68;
  uint64_t h = record * 0x9E3779B97F4A7C15u + q * 0xC2B2AE3D27D4EB4Fu;
  const auto next = [&] { return (h = h * 6364136223846793005u + 1442695040888963407u) >> 33; };
  const bool comma = next() % 4 == 0, quote = next() % 12 == 0;
  std::string out;
  for (size_t n = 0; out.size() < length; ++n) {
    if (n > 0) out += (comma && n == 2) ? ", " : " ";
    const std::string& w = words[next() % words.size()];
    out += (quote && n == 1) ? "\"" + w + "\"" : w;
  }
  out.resize(length);
  return out;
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
