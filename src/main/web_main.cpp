// The browser build's start: the answer folder comes from the browser's
// storage before the intro begins.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "answers/answer_export.h"

#include "platform/file_system.h"
#include "platform/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "platform/stored_file_system.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_printer.h"
#include "platform/web/web_store.h"
#include "shell/run_program.h"
#include "shell/start_options.h"
#include "store/answer_file.h"
#include "survey/question_table.h"

// The page (web/page.js) asks this before it puts a file that the player
// uploads in place of the stored one: the whole records in it, 0 to refuse.
extern "C" __attribute__((used, visibility("default"))) uint32_t vm_web_records_of_upload(
    const char* bytes, size_t size) {
  const uint64_t records = vm::recordsOfOfferedFile(std::string_view(bytes, size));
  return static_cast<uint32_t>(std::min<uint64_t>(records, UINT32_MAX));
}

// The page's download for spreadsheets: the answer file `bytes` as the CSV
// of the command line's export (safe against formulas, with a byte order
// mark, since the browser has no workbook writer). A buffer of
// `*csvSize` bytes that the page frees; nullptr when the bytes are no
// answer file.
extern "C" __attribute__((used, visibility("default"))) char* vm_web_csv_of(const char* bytes,
                                                                            size_t size,
                                                                            uint32_t* csvSize) {
  vm::MemoryFileSystem files;
  files.files[vm::kAnswerFileName] = std::string(bytes, size);
  vm::QuestionTexts questions;
  for (size_t q = 0; q < questions.size(); ++q) questions[q] = vm::kQuestionTexts[q];
  std::string csv;
  const vm::ScanReport r =
      vm::exportAnswers(files, vm::ExportFormat::kCsv, true, questions, [&](std::string_view p) {
        csv.append(p);
        return true;
      });
  if (r.outcome != vm::StoreOutcome::kDone || csv.size() > UINT32_MAX) return nullptr;
  char* out = static_cast<char*>(std::malloc(csv.size()));
  if (!out) return nullptr;
  std::memcpy(out, csv.data(), csv.size());
  *csvSize = static_cast<uint32_t>(csv.size());
  return out;
}

int main() {
  std::optional<uint64_t> seed;
  if (!vm::seedFromEnvironment(seed)) {
    std::fprintf(stderr, "visamestari: VISAMESTARI_SEED must be a whole number\n");
    return 1;
  }
  auto backend = vm::makeWebBackend();
  vm::WebStore store;
  if (!store.open("/vastot"))
    std::fprintf(stderr, "visamestari: the answers stored in this browser cannot be read\n");
  auto folder = vm::makePosixFileSystem();
  auto files = vm::makeStoredFileSystem(*folder, store);
  auto printer = vm::makeWebPrinter();
  vm::Program program(*backend, *files, *printer);
  program.fixedSeed = seed;
  return vm::runProgram(program);
}
