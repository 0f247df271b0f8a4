/*
 * Counts the answer file's lines and records in one pass and leaves both in the program state.
 */
#include "results/answer_file.h"

#include <cmath>

#include "results/line_reader.h"

namespace vm {

CountResult countRecords(Program& p) {
  auto& s = p.state;
  // Cleared first, so a missing or unreadable file leaves 0 in both.
  s.lineCount = 0;
  s.recordCount = 0;
  OpenResult opened;
  auto in = p.files.openRead(kAnswerFileName, opened);
  if (!in) return opened == OpenResult::kMissing ? CountResult::kMissing : CountResult::kFailed;
  LineReader reader(*in);
  uint64_t lines = 0;
  LineReader::Status st;
  while ((st = reader.skipLine()) == LineReader::Status::kLine) ++lines;
  if (st == LineReader::Status::kError) return CountResult::kFailed;
  s.lineCount = static_cast<Real>(lines + 1);
  // Divides as whole numbers before converting to Real, which drops any remainder.
  s.recordCount = static_cast<Real>((lines + 1) / kLinesPerRecord);
  return CountResult::kCounted;
}

// Replaced by the real save; until then no save succeeds.
bool saveAnswers(Program&) { return false; }

}  // namespace vm
