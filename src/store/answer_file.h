#pragma once
// The answer file "vastot.dat": records of 100 lines, CR LF after every line,
// one empty line after the last record.
#include <string>

#include "game/program.h"

namespace vm {

inline const std::string kAnswerFileName = "vastot.dat";
inline const std::string kTempFileName = "vastot.tmp";
// Every save locks this file beside the answer file (it is never removed).
inline const std::string kLockFileName = "vastot.lck";
// How long a save waits for another program's save before it gives up.
inline constexpr Real kLockWaitSeconds = 10;
inline constexpr int kLinesPerRecord = 100;

enum class CountResult { kCounted, kMissing, kFailed };

// Counts the lines L of the answer file and sets lineCount = L + 1 and
// recordCount = floor((L + 1) / 100). A missing file leaves both at 0 and says
// so; an unreadable one says kFailed.
CountResult countRecords(Program& program);

// The answer file opened for a long read: between its buffers the window
// takes its events, and an end asked for meanwhile ends the program (the
// ProgramEnd exception) instead of waiting for the read to finish.
std::unique_ptr<InputFile> openAnswerFile(Program& program, OpenResult& result);

// Counts the records and writes the AnswerTable as a new record after them,
// through a fresh "vastot.tmp" that is synced to the disk and then renamed over
// "vastot.dat", so that a complete answer file exists at every instant. The
// lock of kLockFileName is held from the count through the rename, so that
// two programs in one directory cannot lose each other's records; with no
// lock within kLockWaitSeconds (the window stays live meanwhile) the save
// fails, and so it does where no lock can be had at all. A missing file
// and an empty one are replaced; a file that cannot be read, one that holds
// bytes but less than one record, and one that ends inside a counted record
// are kept, and the save fails. False when the save failed: "vastot.dat" is
// then byte for byte as it was and no "vastot.tmp" remains (unless something
// that is not a file, a directory say, stands at that name), and `why`, when
// given, holds one line that names the file and the reason. An end asked for
// during the save leaves the old file or the new one, never a part.
bool saveAnswers(Program& program, std::string* why = nullptr);

}  // namespace vm
