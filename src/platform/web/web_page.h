#pragma once
// The page's requests of the program (web/bridge.js): the buttons beside the
// canvas queue them, and the program serves them between the browser's turns
// (an asynchronous call of the page's own would meet the program's wait).
#include <cstdint>
#include <string>

namespace vm {

struct PageRequest {
  enum class Kind { kNone, kDownload, kReplace, kAdd };
  Kind kind = Kind::kNone;
  std::string bytes;  // the uploaded file, for kReplace and kAdd
};

// The oldest request the page queued; kNone when there is none.
PageRequest takePageRequest();

// Ends the request taken last: `outcome` is a word the page knows ("done",
// "missing", "refused", "damaged", "failed"), `count` the records it put in
// place or added, `other` those an upload replaced or left out, `bytes` the
// answer file of a download.
void answerPageRequest(const char* outcome, uint64_t count, uint64_t other, const std::string& why,
                       const std::string& bytes = {});

// Whether a survey is under way, for the page's question before it is left.
void tellPageSurvey(bool underWay);

// What failed and why, in one line, beside the picture.
void tellPageFailure(const std::string& line);

}  // namespace vm
