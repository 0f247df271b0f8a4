#include "platform/cups_printer.h"

#include <cups/cups.h>

#include <csignal>
#include <string>

#include "platform/cp850.h"

namespace vm {

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr double kReplyTimeoutSeconds = 5.0;
constexpr const char* kJobTitle = "Visamestari";

// Asked when a reply or a write has been stalled for kReplyTimeoutSeconds:
// never wait longer, so a hung server becomes a print failure. (A blocking
// connection without a timeout would wait for ever.)
int giveUp(http_t*, void*) {
  return 0;
}

// A server that asks for a password gets none: the default answer would be
// a prompt on the terminal, which the game window never shows.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

http_t* connectToServer() {
  // The server is looked up afresh for every job, so a change of
  // $CUPS_SERVER or of the client configuration is seen by the next print.
  cupsSetServer(nullptr);
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kConnectTimeoutMs, nullptr);
  if (http) httpSetTimeout(http, kReplyTimeoutSeconds, giveUp, nullptr);
  return http;
}

bool succeeded(ipp_status_t status) {
  return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The print system's own words for what just failed.
std::string cupsError(const std::string& what) {
  const char* text = cupsLastErrorString();
  return what + ": " + (text && *text ? text : "no reason given");
}

class CupsJob : public PrintJob {
 public:
  CupsJob(http_t* http, std::string queue, int jobId, std::string& error)
      : http_(http), queue_(std::move(queue)), jobId_(jobId), error_(error) {}

  ~CupsJob() override {
    if (!http_) return;
    // The document request is still open on this connection: dropping the
    // connection ends it without its last bytes, and the job is cancelled
    // over a fresh one so that nothing of it is printed.
    httpClose(http_);
    if (http_t* other = connectToServer()) {
      cupsCancelJob2(other, queue_.c_str(), jobId_, 0);
      httpClose(other);
    }
  }

  bool write(std::string_view bytes) override {
    if (!http_ || bytes.empty()) return http_ != nullptr;
    const std::string utf8 = utf8FromCp850(bytes);
    if (cupsWriteRequestData(http_, utf8.data(), utf8.size()) == HTTP_STATUS_CONTINUE) return true;
    error_ = cupsError("sending the job to " + queue_);
    return false;
  }

  bool close() override {
    if (!http_) return false;
    if (!succeeded(cupsFinishDocument(http_, queue_.c_str()))) {
      error_ = cupsError("finishing the job on " + queue_);
      return false;  // the destructor cancels what is left of the job
    }
    if (thrownAway()) {
      error_ = "the print server cancelled the job on " + queue_;
      return false;
    }
    httpClose(http_);
    http_ = nullptr;
    return true;
  }

 private:
  // The server takes the last bytes of a job it has already cancelled or
  // aborted without complaint; only the job's state tells.
  bool thrownAway() {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", jobId_);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-state");
    ipp_t* response = cupsDoRequest(http_, request, "/");
    ipp_attribute_t* state =
        response ? ippFindAttribute(response, "job-state", IPP_TAG_ENUM) : nullptr;
    const int value = state ? ippGetInteger(state, 0) : IPP_JSTATE_PENDING;
    ippDelete(response);
    return value == IPP_JSTATE_CANCELED || value == IPP_JSTATE_ABORTED;
  }

  http_t* http_;
  std::string queue_;
  int jobId_;
  std::string& error_;
};

class CupsPrinter : public PrinterPort {
 public:
  std::unique_ptr<PrintJob> open() override {
    http_t* http = connectToServer();
    if (!http) {
      error_ = cupsError(std::string("cannot reach the print server ") + cupsServer());
      return nullptr;
    }
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (!dest) {
      error_ = cupsError("no default printer");
      httpClose(http);
      return nullptr;
    }
    const std::string queue = dest->name;
    // The options saved for the destination with lpoptions (copies, an
    // instance's settings) apply to this job as to any other.
    const int jobId = cupsCreateJob(http, dest->name, kJobTitle, dest->num_options, dest->options);
    cupsFreeDests(1, dest);
    if (jobId <= 0) {
      error_ = cupsError(queue + " refused the job");
      httpClose(http);
      return nullptr;
    }
    auto job = std::make_unique<CupsJob>(http, queue, jobId, error_);
    if (cupsStartDocument(http, queue.c_str(), jobId, kJobTitle, CUPS_FORMAT_TEXT, 1) !=
        HTTP_STATUS_CONTINUE) {
      error_ = cupsError("starting the job on " + queue);
      return nullptr;  // the job object cancels the empty job
    }
    return job;
  }

  std::string lastError() const override { return error_; }

 private:
  std::string error_;
};

}  // namespace

std::unique_ptr<PrinterPort> makeCupsPrinter() {
  // A server that goes away in the middle of a job would otherwise end the
  // whole program with SIGPIPE instead of failing the write.
  std::signal(SIGPIPE, SIG_IGN);
  cupsSetPasswordCB2(noPassword, nullptr);
  return std::make_unique<CupsPrinter>();
}

}  // namespace vm
