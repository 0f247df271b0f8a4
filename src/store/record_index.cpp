/*
 * Remembers where records begin in an answer file, so that a reader can jump to one instead of
 * stepping over the lines before it. What is remembered counts only while identity_ matches the
 * file: lookAt compares them before a count or a jump, and confirm compares them again after the
 * reading. Between the two, starts_ grows one record at a time, from a full count or from the
 * records stepped over on the way. goToRecord does not call confirm itself, so its caller does
 * that once it has read what it wanted.
 */
#include "store/record_index.h"

#include <algorithm>

#include "store/answer_file.h"

namespace vm {

// Leaves one start, 0, in the list rather than none: record 1 begins at 0 in any file, and the
// other methods count on starts_ never being empty. With identity_ gone, knows answers false for
// every number, record 1 included.
void RecordIndex::clear() {
  identity_.reset();
  starts_.assign(1, 0);
  lines_.reset();
}

void RecordIndex::lookAt(InputFile& in) {
  const std::optional<FileIdentity> now = in.identity();
  // Two missing identities do not count as a match. A file that cannot be identified is therefore
  // indexed afresh at each look, because nothing proves that the old starts still fit it.
  if (now && identity_ && *now == *identity_) return;
  clear();
  // May store an empty identity. Starts can still be noted during the coming read, but knows
  // denies them and the next lookAt drops them.
  identity_ = now;
}

bool RecordIndex::knows(uint64_t number) const {
  // Records count from 1, so refusing 0 here also keeps the callers' starts_[number - 1] from
  // wrapping below the first element.
  return identity_ && number >= 1 && number <= starts_.size();
}

// Sizes the buffer from the distance between two known starts: that of record `first` and that of
// the record just after the last one wanted. For first = 3 and count = 2 these are starts_[2] and
// starts_[4]; with offsets 9000 and 21000 the span is 12000 + 2048 = 14048 bytes, which lies
// within the limits and is returned as it is.
size_t RecordIndex::bufferFor(uint64_t first, uint64_t count) const {
  constexpr size_t kSmallest = 4 * 1024;
  constexpr size_t kLargest = 256 * 1024;
  if (!knows(first)) return LineReader::kDefaultBuffer;
  // The beginning is known but not the end, so the length cannot be worked out and the largest
  // buffer is taken. This test also guards the index first + count - 1 used below.
  if (!knows(first + count)) return kLargest;
  // A place lies at most a chunk before its record, and a record's last line
  // may lack its end; a little more keeps it one read.
  const uint64_t span = LineReader::offsetOf(starts_[first + count - 1]) -
                        LineReader::offsetOf(starts_[first - 1]) + 2048;
  return static_cast<size_t>(std::clamp<uint64_t>(span, kSmallest, kLargest));
}

// Unlike lookAt, this does not take over the new identity. If the file changed during the read,
// the starts may come from either state of it, so they are dropped and the next lookAt begins with
// an empty index.
void RecordIndex::confirm(InputFile& in) {
  const std::optional<FileIdentity> now = in.identity();
  if (!now || !identity_ || *now != *identity_) clear();
}

LineReader::Status RecordIndex::countLines(InputFile& in, LineReader& reader, uint64_t& lines) {
  lookAt(in);
  // On this path `reader` is not moved at all, so a caller cannot take its position as the end of
  // the file after kEnd.
  if (identity_ && lines_) {
    lines = *lines_;
    return LineReader::Status::kEnd;
  }
  // An earlier goToRecord may have noted some starts already. The count runs from the top of the
  // file and notes them all again, so the list goes back to record 1 alone first.
  starts_.assign(1, 0);
  const LineReader::Status st = reader.countLines(lines, kLinesPerRecord, starts_);
  if (st == LineReader::Status::kError) {
    // The failed count may have left starts_ filled part of the way; the identity goes with it, so
    // that nothing of this pass is used later.
    clear();
    return st;
  }
  // Stored before confirm, so that confirm can wipe it together with the starts if the file
  // changed meanwhile. The caller still gets the number counted in this pass through `lines`.
  lines_ = lines;
  confirm(in);
  return st;
}

// Jumps as near as the index allows, then steps. With five starts known and number = 8, `at`
// becomes 5, the reader goes to starts_[4], and the loop steps over records 5, 6 and 7, noting the
// starts of 6, 7 and 8. With only record 1 known there is no jump, which is why the reader has to
// be at the start of the file on entry.
bool RecordIndex::goToRecord(InputFile& in, LineReader& reader, uint64_t number) {
  lookAt(in);
  uint64_t at = 1;
  if (identity_ && starts_.size() > 1) {
    // The smaller of the two keeps starts_[at - 1] inside the list when the wanted record lies
    // beyond the known ones.
    at = std::min<uint64_t>(number, starts_.size());
    // A file that cannot be read from there is read from its start.
    if (at > 1 && !reader.goTo(starts_[at - 1])) {
      // This also forgets the identity, so starts noted on the walk from the top serve no later
      // call: the next lookAt clears them.
      clear();
      if (!reader.startAt(0)) return false;
      at = 1;
    }
  }
  for (; at < number; ++at) {
    // Anything but kLine means that the record was not stepped over whole, be it the end of the
    // file or a failed read. Its successor's start is then not noted, and the caller is not told
    // which of the two happened.
    if (reader.skipLines(kLinesPerRecord) != LineReader::Status::kLine) return false;
    passedInto(reader, at + 1);
  }
  return true;
}

void RecordIndex::passedInto(const LineReader& reader, uint64_t number) {
  // Only the record right after the last known one is added. A start already known is left alone
  // and one further on is ignored, since appending either would break the rule that starts_[k]
  // belongs to record k + 1. With three starts held, only number 4 is taken.
  if (number == starts_.size() + 1) starts_.push_back(LineReader::place(reader.offset(), 0));
}

}  // namespace vm
