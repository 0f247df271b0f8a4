#pragma once
// The answer file "vastot.dat": records of 100 lines, CR LF after every line,
// one empty line after the last record.
// The store works on a FileSystem with plain values: a count comes out, a
// record goes in, records and lines come out. It knows no screen and no
// program state; the screens copy what they show into the state themselves.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/cp850.h"
#include "platform/file_system.h"

namespace vm {

inline const std::string kAnswerFileName = "vastot.dat";
inline const std::string kTempFileName = "vastot.tmp";
// Every change of the answer file locks this file beside it (it is never
// removed).
inline const std::string kLockFileName = "vastot.lck";
// How long a change waits for another program's save before it gives up.
inline constexpr int kLockWaitSeconds = 10;
inline constexpr int kLinesPerRecord = 100;
// Of a longer line the readers keep only this much (the whole 80 x 30 text
// grid: no screen shows more of it); the rest is stepped over, so that a
// reader uses the same memory whatever the file holds.
inline constexpr size_t kLineKeptBytes = 80 * 30;

// One player's record: the answers to the 100 questions in order, the first
// of them the player's name.
using AnswerRecord = std::array<Text, kLinesPerRecord>;

enum class CountResult { kCounted, kMissing, kFailed };

struct RecordCount {
  CountResult result = CountResult::kMissing;
  // L + 1 for a file of L lines, as the game counts them; 0 when the file
  // was not counted.
  uint64_t lineCount = 0;
  // floor(lineCount / 100): the last line, empty in a whole file, makes the
  // count of complete records come out right.
  uint64_t recordCount = 0;
};

// Counts the lines of the answer file. A missing file says kMissing, an
// unreadable one kFailed; both count 0.
RecordCount countRecords(FileSystem& files);

// Counts the records and writes `record` as a new one after them, through a
// fresh "vastot.tmp" that is synced to the disk and then renamed over
// "vastot.dat", so that a complete answer file exists at every instant. The
// lock of kLockFileName is held from the count through the rename, so that
// two programs in one directory cannot lose each other's records; while
// another program holds it the file system's lock wait runs, and after
// kLockWaitSeconds, or where no lock can be had at all, the save fails. The
// copy is renamed only while it is still the file this save wrote, and only
// that file is ever removed again. A missing file
// and an empty one are replaced; a file that cannot be read, one that holds
// bytes but less than one record, and one that ends inside a counted record
// are kept, and the save fails. False when the save failed: "vastot.dat" is
// then byte for byte as it was and no "vastot.tmp" remains (unless something
// that is not a file, a directory say, stands at that name), and `why`, when
// given, holds one line that names the file and the reason. Should the
// program end during it (an exception from the file system), "vastot.dat" is
// the old file or the new one, never a part.
bool appendRecord(FileSystem& files, const AnswerRecord& record, std::string* why = nullptr);

enum class RemoveOutcome {
  kRemoved,
  kMissing,        // no answer file
  kNotAnswerFile,  // bytes, but not one whole record
  kNoSuchRecord,   // the number is not one of a stored record
  kDamaged,        // a record cut short, or lines after the last record
  kChanged,        // record `number` is not the one a person was shown any more
  kFailed,         // a file operation failed
};
struct RemoveResult {
  RemoveOutcome outcome = RemoveOutcome::kFailed;
  uint64_t records = 0;  // records counted before the removal
  Text name;             // line 1 of the removed record
  std::string why;       // with kFailed: one line, the file and the reason
};

// A record as a removal tells it from every other: the count and a digest
// (64-bit FNV-1a) of its bytes, each line with CR LF. Two players of one
// name, or one player whose answers were edited, differ in it.
class RecordDigest {
 public:
  void add(const char* data, size_t n);
  friend bool operator==(const RecordDigest&, const RecordDigest&) = default;

 private:
  uint64_t bytes_ = 0;
  uint64_t hash_ = 0xcbf29ce484222325;
};

// What record `number` (from 1) holds as a person is asked about it: its name
// (at most kLineKeptBytes of it) and its digest, from one reading. False
// when the file cannot be read or has no such record.
bool lookAtRecord(FileSystem& files, uint64_t number, Text& name, RecordDigest& digest);

// Removes record `number` (from 1) and nothing else, with the save's lock
// and its atomic replacement. Unless it says kRemoved, "vastot.dat" is byte
// for byte as it was. A file whose only record goes becomes empty. With
// `expected`, the record is removed only if it is still byte for byte the one
// of that digest (the number that a person chose may since belong to someone
// else, of the same name or not); `name` then says whose it is now.
RemoveResult removeRecord(FileSystem& files, uint64_t number,
                          const RecordDigest* expected = nullptr);

// Line `line` (1 to 100) of record `number` (from 1); false when the file
// cannot be opened or read, or ends first.
bool readRecordLine(FileSystem& files, uint64_t number, int line, Text& out);

// The 100 lines of record `number` into `out`, in order; false on any
// failure of the file (the lines before the failing one are in `out`).
bool readRecord(FileSystem& files, uint64_t number, AnswerRecord& out);

// Line 1 (the name) and line `line` of each of `count` records from record
// `first` on, handed to `row` in order, each once its whole record has been
// read. False on a failure of the file: the rows before the failing record
// have been handed on. The file is closed before this returns.
using RecordRow = std::function<void(const Text& name, const Text& lineText)>;
bool readLineOfRecords(FileSystem& files, uint64_t first, uint64_t count, int line,
                       const RecordRow& row);

}  // namespace vm
