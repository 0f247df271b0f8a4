/*
 * Puts the offered bytes into an in-memory file system under the answer file's name, so that the
 * store's own counting and reading judge them.
 */
#include "answers/upload_check.h"

#include <string>

#include "platform/memory_file_system.h"
#include "store/answer_file.h"

namespace vm {

uint64_t recordsOfOfferedFile(std::string_view bytes) {
  MemoryFileSystem files;
  files.files[kAnswerFileName] = std::string(bytes);
  const RecordCount counted = countRecords(files);
  if (counted.result != CountResult::kCounted || counted.recordCount == 0) return 0;
  AnswerRecord last;
  if (!readRecord(files, counted.recordCount, last)) return 0;
  return counted.recordCount;
}

}  // namespace vm
