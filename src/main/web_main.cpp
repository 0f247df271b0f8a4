// The browser build's start: the answer folder comes from the browser's
// storage before the intro begins, and the page's requests (download,
// upload) are served between the browser's turns, through the store's lock
// like any save.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "answers/answer_export.h"

#include "platform/file_system.h"
#include "platform/memory_file_system.h"
#include "platform/mo_catalogue.h"
#include "platform/posix/posix_file_system.h"
#include "platform/scaling.h"
#include "platform/stored_file_system.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_bridge.h"
#include "platform/web/web_page.h"
#include "platform/web/web_printer.h"
#include "platform/web/web_room.h"
#include "platform/web/web_store.h"
#include "shell/main_menu.h"
#include "shell/run_program.h"
#include "shell/session.h"
#include "store/answer_file.h"
#include "store/answer_store.h"
#include "survey/question_table.h"

namespace {

// The folder of the game's files in the program's file system; the storage
// keeps it between visits.
constexpr const char* kAnswerFolder = "/vastot";

const char* faultName(vm::OfferFault f) {
  switch (f) {
    case vm::OfferFault::kNone:
      return "none";
    case vm::OfferFault::kTooLarge:
      return "too-large";
    case vm::OfferFault::kNoRecord:
      return "no-record";
    case vm::OfferFault::kLineEnd:
      return "line-end";
    case vm::OfferFault::kByte:
      return "byte";
    case vm::OfferFault::kEmptyLine:
      return "empty-line";
    case vm::OfferFault::kNameTooLong:
      return "name-too-long";
    case vm::OfferFault::kLineTooLong:
      return "line-too-long";
    case vm::OfferFault::kCutRecord:
      return "cut-record";
  }
  return "none";
}

const char* outcomeName(vm::StoreOutcome o) {
  switch (o) {
    case vm::StoreOutcome::kDone:
      return "done";
    case vm::StoreOutcome::kMissing:
      return "missing";
    case vm::StoreOutcome::kNotAnswerFile:
      return "refused";
    case vm::StoreOutcome::kDamaged:
      return "damaged";
    default:
      return "failed";
  }
}

void servePage(vm::AnswerStore& store) {
  for (;;) {
    const vm::PageRequest r = vm::takePageRequest();
    switch (r.kind) {
      case vm::PageRequest::Kind::kNone:
        return;
      case vm::PageRequest::Kind::kDownload: {
        std::string bytes, why;
        const vm::StoreOutcome o = store.readWhole(bytes, &why);
        vm::answerPageRequest(outcomeName(o), 0, 0, why, bytes);
        break;
      }
      case vm::PageRequest::Kind::kReplace: {
        // What it took the place of, for the page to tell.
        const vm::RecordCount before = store.count();
        uint64_t records = 0;
        std::string why;
        const vm::StoreOutcome o = store.replaceWhole(r.bytes, &records, &why);
        vm::answerPageRequest(outcomeName(o), records, before.recordCount, why);
        break;
      }
      case vm::PageRequest::Kind::kAdd: {
        const vm::AddResult a = store.addOffered(r.bytes);
        vm::answerPageRequest(outcomeName(a.outcome), a.added, a.skipped, a.why);
        break;
      }
    }
  }
}

}  // namespace

// The page's calls (declared in platform/web/web_bridge.h). Those whose
// result is JSON keep it here until the next call.
namespace {
std::string pageAnswer;
}

// The page asks this of a file that the player uploads, before it offers to
// add or put it in place (both of which check it again under the lock).
extern "C" __attribute__((used, visibility("default"))) const char* vm_web_check_upload(
    const char* bytes, size_t size) {
  const vm::OfferCheck c = vm::checkOfferedFile(std::string_view(bytes, size));
  pageAnswer = "{\"fault\":\"" + std::string(faultName(c.fault)) +
               "\",\"records\":" + std::to_string(c.records) +
               ",\"line\":" + std::to_string(c.line) + "}";
  return pageAnswer.c_str();
}

// The page places the picture as the window does: for an area of `width` x
// `height` device pixels, where the picture goes and its whole first
// enlargement.
extern "C" __attribute__((used, visibility("default"))) const char* vm_web_plan(int width,
                                                                                int height) {
  const vm::Scaling plan = vm::planScaling(width, height);
  pageAnswer = "{\"x\":" + std::to_string(plan.picture.x) +
               ",\"y\":" + std::to_string(plan.picture.y) +
               ",\"width\":" + std::to_string(plan.picture.width) +
               ",\"height\":" + std::to_string(plan.picture.height) +
               ",\"prescale\":" + std::to_string(plan.prescale) +
               ",\"linear\":" + (plan.linear ? "true" : "false") + "}";
  return pageAnswer.c_str();
}

// The sizes and limits that the page lays out and words its messages by.
extern "C" __attribute__((used, visibility("default"))) const char* vm_web_limits() {
  pageAnswer = "{\"width\":" + std::to_string(vm::kScreenWidth) +
               ",\"height\":" + std::to_string(vm::kScreenHeight) +
               ",\"columns\":" + std::to_string(vm::kTextColumns) +
               ",\"rows\":" + std::to_string(vm::kTextRows) +
               ",\"largestPrescale\":" + std::to_string(vm::kMaxPrescale) +
               ",\"largestUpload\":" + std::to_string(vm::kLargestOfferedFile) +
               ",\"nameBytes\":" + std::to_string(vm::kNameLineBytes) +
               ",\"answerBytes\":" + std::to_string(vm::kAnswerLineBytes) + "}";
  return pageAnswer.c_str();
}

// The page's language, once the session has begun: the download's headings
// follow it, as the command line's export follows --language.
static vm::Language csvLanguage = vm::Language::kFinnish;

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
  const auto& texts = vm::questionTextsIn(csvLanguage);
  for (size_t q = 0; q < questions.size(); ++q) questions[q] = texts[q];
  vm::LocalAnswerStore store(files);
  std::string csv;
  const vm::ScanReport r = vm::exportAnswers(
      store, vm::ExportFormat::kCsv, true, questions,
      [&](std::string_view p) {
        csv.append(p);
        return true;
      },
      false, vm::inLanguage(csvLanguage, vm::kPlayerHeading, vm::kPlayerHeadingEn));
  if (r.outcome != vm::StoreOutcome::kDone || csv.size() > UINT32_MAX) return nullptr;
  char* out = static_cast<char*>(std::malloc(csv.size()));
  if (!out) return nullptr;
  std::memcpy(out, csv.data(), csv.size());
  *csvSize = static_cast<uint32_t>(csv.size());
  return out;
}

namespace {

// The answers in the browser's storage (`folder` kept by `store`); a shared
// room (the page's link names it) on the site's server, its outbox in the
// stored folder. A failure is told beside the picture, the outbox's lines in
// the console.
vm::StartMachine pageMachine(vm::FileSystem& folder, vm::WebStore& store) {
  vm::StartMachine machine;
  machine.environment = vm::processEnvironment();
  machine.folderFiles = [files = &folder, kept = &store](const std::string&) {
    return vm::makeStoredFileSystem(*files, *kept);
  };
  machine.folderProblem = [](const std::string&) { return std::string(); };
  machine.joinRoom = [](const std::string& address, std::string& error) {
    return vm::makeWebRoom(address, vm::kAnswerFileName, error);
  };
  machine.tell = vm::tellPageFailure;
  machine.tellOutbox = [](const std::string& line) {
    std::fprintf(stderr, "visamestari: %s\n", line.c_str());
  };
  machine.tellRoomLost = [](const vm::RoomLoss& loss) {
    vm::tellPageRoomLost(loss.seen, loss.now, loss.line);
  };
  return machine;
}

// The Finnish page's reasons stand in its Finnish lines: the catalogue built
// into the program's file system. The English page takes them as the
// program words them.
// Read with stdio: a stream of the C++ library would bring its locales,
// a third of the program's size, into the page.
void installFinnishMessages() {
  std::string bytes;
  if (std::FILE* in = std::fopen("/locale/fi/LC_MESSAGES/visamestari.mo", "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) bytes.append(buf, n);
    std::fclose(in);
  }
  if (!vm::installMoCatalogue(std::move(bytes)))
    std::fprintf(stderr, "visamestari: the Finnish messages cannot be read\n");
}

}  // namespace

int main() {
  std::unique_ptr<vm::AnswerStore> served;
  vm::Program* program = nullptr;
  bool underWay = false;
  auto backend = vm::makeWebBackend(
      // Told with the picture that shows it: question 1 asks the page to
      // keep the survey before its first key.
      [&] {
        if (program && (program->state.questionNumber != 0) != underWay) {
          underWay = !underWay;
          vm::tellPageSurvey(underWay);
        }
      },
      [&] {
        if (served) servePage(*served);
      },
      [&](const vm::TextGrid& grid) {
        return program ? vm::readerWords(*program, grid) : vm::ReaderWords{};
      });
  vm::WebStore store;
  if (!store.open(kAnswerFolder))
    std::fprintf(stderr, "visamestari: the answers stored in this browser cannot be read\n");
  auto folder = vm::makePosixFileSystem();
  const vm::StartMachine machine = pageMachine(*folder, store);
  vm::StartRequest request;
  request.program = vm::StartingProgram::kPage;
  request.dataPlace = vm::DataPlace::kGiven;
  request.dataDir = kAnswerFolder;
  vm::Started started = vm::startSession(request, machine);
  if (!started.session) {
    std::fprintf(stderr, "visamestari: %s\n", started.error.c_str());
    return started.status;
  }
  vm::Session& session = *started.session;
  if (session.language == vm::Language::kFinnish) installFinnishMessages();
  auto printer = vm::makeWebPrinter();
  vm::Program program_(*backend, session.answers(), *printer);
  program = &program_;
  // The page's requests are served inside the backend's turn, on the files
  // themselves: the program's own files would take the backend's events.
  served = std::make_unique<vm::LocalAnswerStore>(session.answers());
  // The page shows what waits after every start, save and view entry.
  session.begin(program_, [](size_t waiting, bool full, const std::string& why) {
    vm::tellPageRoomWaiting(waiting, full, why);
  });
  csvLanguage = program_.language;
  return vm::runProgram(program_);
}
