#pragma once
// The answer file "vastot.dat": records of 100 lines, CR LF after every line,
// one empty line after the last record.
#include <string>

#include "game/program.h"

namespace vm {

inline const std::string kAnswerFileName = "vastot.dat";
inline const std::string kTempFileName = "vastot.tmp";
inline constexpr int kLinesPerRecord = 100;

enum class CountResult { kCounted, kMissing, kFailed };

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

}  // namespace vm
