#pragma once
// The answer file "vastot.dat": records of 100 lines, CR LF after every line,
// one empty line after the last record.
#include <cstdint>
#include <string>

#include "game/program.h"

namespace vm {

inline const std::string kAnswerFileName = "vastot.dat";
inline const std::string kTempFileName = "vastot.tmp";
inline constexpr int kLinesPerRecord = 100;

enum class CountResult { kCounted, kMissing, kFailed };

// The records that every reader counts in a file of `lines` lines: the
// closing empty line and one more make up a last record only when it has all
// but its last line.
constexpr uint64_t recordsOfLines(uint64_t lines) {
  return (lines + 1) / kLinesPerRecord;
}

// The lines of the answer file, as countRecords counts them, without a
// Program.
CountResult countAnswerLines(FileSystem& files, uint64_t& lines);

// Counts the lines L of the answer file and sets lineCount = L + 1 and
// recordCount = floor((L + 1) / 100). A missing file leaves both at 0 and says
// so; an unreadable one says kFailed.
CountResult countRecords(Program& program);

// Counts the records and writes the AnswerTable as a new record after them,
// through a fresh "vastot.tmp" that is synced to the disk and then renamed over
// "vastot.dat", so that a complete answer file exists at every instant. The
// directory lock is held from the count through the rename, so that two
// programs in one directory cannot lose each other's records. A missing file
// and an empty one are replaced; a file that cannot be read, one that holds
// bytes but less than one record, and one that ends inside a counted record
// are kept, and the save fails. False when the save failed: "vastot.dat" is
// then byte for byte as it was and no "vastot.tmp" remains (unless something
// that is not a file, a directory say, stands at that name), and `why`, when
// given, holds one line that names the file and the reason.
bool saveAnswers(Program& program, std::string* why = nullptr);

enum class RemoveOutcome {
  kRemoved,
  kMissing,        // no answer file
  kNotAnswerFile,  // bytes, but not one whole record
  kNoSuchRecord,   // the number is not one of a stored record
  kDamaged,        // a record cut short, or lines after the last record
  kOtherName,      // record `number` is not the expected player's any more
  kFailed,         // a file operation failed
};
struct RemoveResult {
  RemoveOutcome outcome = RemoveOutcome::kFailed;
  uint64_t records = 0;  // records counted before the removal
  Text name;             // line 1 of the removed record
  std::string why;       // with kFailed: one line, the file and the reason
};

// Removes record `number` (from 1) and nothing else, with the save's lock
// and its atomic replacement. Unless it says kRemoved, "vastot.dat" is byte
// for byte as it was. A file whose only record goes becomes empty. With
// `expectedName`, the record is removed only if its name is that one (the
// number that a person chose may since belong to someone else).
RemoveResult removeRecord(FileSystem& files, uint64_t number, const Text* expectedName = nullptr);

}  // namespace vm
