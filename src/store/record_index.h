#pragma once
// Where the records of the answer file start, kept from one read to the next
// while the file is provably the same, so that a key press reads only the
// lines it shows instead of the file from its start.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "store/line_reader.h"

namespace vm {

class RecordIndex {
 public:
  // The count of the lines of the file that `reader` reads from its start:
  // kept from before when the file is the same, else counted, noting where
  // every record starts. kEnd, or kError when a read failed.
  LineReader::Status countLines(InputFile& in, LineReader& reader, uint64_t& lines);

  // Puts `reader`, at the start of the file, at the start of record `number`
  // (from 1): straight there when the start is known for this very file,
  // else by stepping over the records before it from the nearest known
  // start (the file's own when the file changed or there is any doubt, as
  // without an index), noting each start it passes. False when the file
  // ends first or cannot be read.
  bool goToRecord(InputFile& in, LineReader& reader, uint64_t number);
  // After `reader` stepped over a whole record: notes where the next one
  // starts, the record `number`.
  void passedInto(const LineReader& reader, uint64_t number);
  // Whether the start of record `number` is known for the file as it was
  // when last looked at.
  bool knows(uint64_t number) const;
  // A reader's buffer for `count` records from record `first` on: about
  // their size where the index knows it, else one for a pass from the start.
  size_t bufferFor(uint64_t first, uint64_t count) const;

  // After a read of the file: an index is kept only for a file that did not
  // change while it was read.
  void confirm(InputFile& in);

  // Forgets everything, as for a file never seen.
  void clear();

 private:
  // Checks the file against the one indexed; starts afresh for another.
  void lookAt(InputFile& in);

  std::optional<FileIdentity> identity_;
  // starts_[k]: where record k + 1 starts, as a LineReader place; the first
  // one at 0.
  std::vector<uint64_t> starts_{0};
  std::optional<uint64_t> lines_;
};

}  // namespace vm
