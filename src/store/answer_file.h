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
#include <string_view>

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
// The one length of a record: the file's format, from which the game takes
// its number of questions (one answer per line).
inline constexpr int kLinesPerRecord = 100;
// Of a longer line the readers keep only this much (the whole 80 x 30 text
// grid: no screen shows more of it); the rest is stepped over, so that a
// reader uses the same memory whatever the file holds.
inline constexpr size_t kLineKeptBytes = 80 * 30;

// One player's record: the answers to the 100 questions in order, the first
// of them the player's name.
using AnswerRecord = std::array<Text, kLinesPerRecord>;

// What a count, a pass or a change of the answer file came to; each says
// which of these it can give.
enum class StoreOutcome {
  kDone,           // counted, read to the end, or changed
  kMissing,        // no answer file
  kNotAnswerFile,  // bytes, but not one whole record (see holdsNoWholeRecord)
  kFailed,         // a file operation failed
  kStopped,        // a pass whose callback said stop (its output failed)
  kNoSuchRecord,   // the number is not one of a stored record
  kDamaged,        // a record cut short, or lines after the last record
  kChanged,        // the record is not the one a person was shown any more
};

// The one rule by which every reader and writer tells the game's file from
// something else: a file that holds bytes but not one whole record, by the
// game's count of L + 1 for L lines, is no answer file. It is never replaced
// and nothing is read from it; an empty file (a count of 1) is one with no
// record yet.
constexpr bool holdsNoWholeRecord(uint64_t lineCount) {
  return lineCount / kLinesPerRecord == 0 && lineCount != 1;
}

struct RecordCount {
  StoreOutcome result = StoreOutcome::kMissing;
  // L + 1 for a file of L lines, as the game counts them; 0 when the file
  // was not counted.
  uint64_t lineCount = 0;
  // floor(lineCount / 100): the last line, empty in a whole file, makes the
  // count of complete records come out right.
  uint64_t recordCount = 0;
};

// What a pass over the answer file found.
struct ScanReport {
  // kDone, kMissing, kNotAnswerFile, kFailed or kStopped.
  StoreOutcome outcome = StoreOutcome::kFailed;
  uint64_t records = 0;  // records handed on
  // The last record is counted but lacks its last line; that answer is
  // handed on empty.
  bool lastRecordCut = false;
  // Lines after the last counted record that are not the closing empty
  // line: too few to count as a record, so no reader of the game shows them.
  uint64_t linesAfterRecords = 0;
  // Lines longer than kLineKeptBytes, handed on cut to that length.
  uint64_t linesCut = 0;
};

// Reads the answer file once, from the start, record by record, as the
// game's count sees it. `start` is called once the file is known to be an
// answer file (before the first record, also when it holds none); then
// `record` for each record in file order. Either returning false stops the
// pass with kStopped.
ScanReport scanRecords(FileSystem& files, const std::function<bool()>& start,
                       const std::function<bool(const AnswerRecord&)>& record);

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

struct RemoveResult {
  // kDone (removed), kMissing, kNotAnswerFile, kNoSuchRecord, kDamaged,
  // kChanged (record `number` is not the one expected) or kFailed.
  StoreOutcome outcome = StoreOutcome::kFailed;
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
// and its atomic replacement. Unless it says kDone, "vastot.dat" is byte
// for byte as it was. A file whose only record goes becomes empty. With
// `expected`, the record is removed only if it is still byte for byte the one
// of that digest (the number that a person chose may since belong to someone
// else, of the same name or not); `name` then says whose it is now.
RemoveResult removeRecord(FileSystem& files, uint64_t number,
                          const RecordDigest* expected = nullptr);

// A row of a view by question: a record's name and its line shown.
using RecordRow = std::function<void(const Text& name, const Text& lineText)>;

// The answer file moved whole between the program and the outside (the
// browser page's download and upload).

// The longest line the answer editor lets a player type: the name (answer
// 1) and every other answer.
inline constexpr size_t kNameLineBytes = 8;
inline constexpr size_t kAnswerLineBytes = 68;
// The largest answer file taken from outside: far more players than any
// group has, small enough to hold in a browser tab's memory twice.
inline constexpr size_t kLargestOfferedFile = 64 * 1024 * 1024;

// Why a file offered from outside is not one the game could have written.
enum class OfferFault {
  kNone,
  kTooLarge,     // above kLargestOfferedFile
  kNoRecord,     // empty, or not one whole record
  kLineEnd,      // a line that does not end in CR LF (or a lone CR or LF)
  kByte,         // a byte the answer editor cannot type (below 0x20, above 0xA5)
  kEmptyLine,    // an empty answer inside a record
  kNameTooLong,  // a name line above kNameLineBytes
  kLineTooLong,  // an answer above kAnswerLineBytes
  kCutRecord,    // lines after the last whole record
};

struct OfferCheck {
  OfferFault fault = OfferFault::kNone;
  uint64_t records = 0;  // whole records, when fault is kNone
  uint64_t line = 0;     // the first line at fault (from 1), where there is one
};

// Takes only a file that the game could have written: whole records of CR
// LF lines, each line of bytes 0x20..0xA5 within the editor's lengths, and
// the closing empty line (a file without it is taken too, as the game's
// count takes it), at most kLargestOfferedFile bytes.
OfferCheck checkOfferedFile(std::string_view bytes);

// The whole records of an answer file offered from outside; 0 when the game
// cannot take it (checkOfferedFile finds a fault).
uint64_t recordsOfOfferedFile(std::string_view bytes);

// The stored answer file, byte for byte, read under the lock of every change
// (never in the middle of another program's save, and loaded afresh where
// the folder is kept elsewhere): kDone with `bytes`, kMissing, or kFailed
// with `why` (when given) naming the file and the reason.
StoreOutcome readAnswerFile(FileSystem& files, std::string& bytes, std::string* why = nullptr);

// Puts `bytes`, an answer file from outside, in place of the stored one in
// the one way the file is ever changed (see appendRecord); a stored file
// that cannot be opened is kept. kDone, with `records` (when given) the
// whole records it holds; kNotAnswerFile for bytes that recordsOfOfferedFile
// refuses; kFailed with `why`. Unless it says kDone, "vastot.dat" is byte
// for byte as it was.
StoreOutcome replaceAnswerFile(FileSystem& files, std::string_view bytes,
                               uint64_t* records = nullptr, std::string* why = nullptr);

struct AddResult {
  // kDone, kNotAnswerFile (the offered bytes are refused, see
  // checkOfferedFile), kDamaged (the stored file is not whole records the
  // game wrote, so nothing is added to it) or kFailed (with `why`).
  StoreOutcome outcome = StoreOutcome::kFailed;
  uint64_t added = 0;    // records of the offer written after the stored ones
  uint64_t skipped = 0;  // records of the offer identical to a stored one
  std::string why;
};

// Adds the records of an answer file from outside after the stored ones, in
// their order, leaving out every record identical byte for byte to one
// already stored (the same file offered twice adds nothing), in the one way
// the file is ever changed. Unless it says kDone, "vastot.dat" is byte for
// byte as it was.
AddResult addOfferedFile(FileSystem& files, std::string_view bytes);

}  // namespace vm
