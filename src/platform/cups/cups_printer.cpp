#include "platform/cups/cups_printer.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <thread>

#include "platform/cp850.h"
#include "platform/messages.h"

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
  return what + ": " + (text && *text ? text : message("no reason given"));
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
    error_ = cupsError(fillIn(message("sending the job to %s"), {queue_}));
    return false;
  }

  bool close() override {
    if (!http_) return false;
    if (!succeeded(cupsFinishDocument(http_, queue_.c_str()))) {
      error_ = cupsError(fillIn(message("finishing the job on %s"), {queue_}));
      return false;  // the destructor cancels what is left of the job
    }
    if (const std::string why = unconfirmed(); !why.empty()) {
      error_ = why + " " + queue_;
      return false;
    }
    httpClose(http_);
    http_ = nullptr;
    return true;
  }

 private:
  // The server takes the last bytes of a job it has already cancelled or
  // aborted without complaint, and a server that went silent may leave the
  // job waiting for its document: only a job that the server itself reports
  // as received (pending, held, printing or printed, with its document and
  // no longer incoming) counts as printed. Empty when it does, else what
  // went wrong.
  std::string unconfirmed() {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", jobId_);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-reasons", "number-of-documents"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    ipp_t* response = cupsDoRequest(http_, request, "/");
    ipp_attribute_t* state =
        response ? ippFindAttribute(response, "job-state", IPP_TAG_ENUM) : nullptr;
    const int value = state ? ippGetInteger(state, 0) : 0;
    bool ok =
        value == IPP_JSTATE_PENDING || value == IPP_JSTATE_HELD || value == IPP_JSTATE_PROCESSING;
    if (ipp_attribute_t* reasons =
            response ? ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD) : nullptr)
      ok = ok && !ippContainsString(reasons, "job-incoming");
    if (ipp_attribute_t* documents =
            response ? ippFindAttribute(response, "number-of-documents", IPP_TAG_INTEGER) : nullptr)
      ok = ok && ippGetInteger(documents, 0) >= 1;
    ippDelete(response);
    // A short job can be printed before it is asked about, and a server that
    // keeps no job files then reports no documents for it: printed is
    // printed.
    if (value == IPP_JSTATE_COMPLETED) return "";
    if (value == IPP_JSTATE_CANCELED || value == IPP_JSTATE_ABORTED)
      return message("the print server cancelled the job on");
    return ok ? "" : message("the print server did not confirm the job on");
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
      error_ = cupsError(fillIn(message("cannot reach the print server %s"), {cupsServer()}));
      return nullptr;
    }
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (!dest) {
      error_ = cupsError(message("no default printer"));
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
      error_ = cupsError(fillIn(message("starting the job on %s"), {queue}));
      return nullptr;  // the job object cancels the empty job
    }
    return job;
  }

  std::string lastError() const override { return error_; }

 private:
  std::string error_;
};

// ---- The whole print-out in a child process, ended at one deadline.
//
// libcups waits on its own in places no timeout reaches (the look-ups of the
// default destination open connections of their own), so the conversation
// with the server runs in a child process that is killed at the deadline.
// Messages from the parent: a 4-byte length and that many bytes of the
// print-out; a length of 0 asks to finish the job, and the end of the pipe
// without it drops the job. From the child: one line, "o" once the job is
// open, "p" once it is printed, "f" and the reason when it failed.

// How long a dropped job may take to be cancelled before its child goes.
constexpr auto kDropWait = std::chrono::seconds(1);

using Steady = std::chrono::steady_clock;

bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool readAll(int fd, char* data, size_t n) {
  while (n > 0) {
    const ssize_t r = ::read(fd, data, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    data += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

void reply(int fd, char what, const std::string& reason = {}) {
  std::string line(1, what);
  line += reason;
  line += '\n';
  writeAll(fd, line.data(), line.size());
}

// The child's side: the print-out through the direct printer.
int printInChild(int in, int out) {
  CupsPrinter printer;
  auto job = printer.open();
  if (!job) {
    reply(out, 'f', printer.lastError());
    return 1;
  }
  reply(out, 'o');
  for (;;) {
    uint32_t n = 0;
    if (!readAll(in, reinterpret_cast<char*>(&n), sizeof n)) return 1;  // dropped: cancelled
    if (n == 0) break;
    std::string bytes(n, '\0');
    if (!readAll(in, bytes.data(), n)) return 1;
    if (!job->write(bytes)) {
      reply(out, 'f', printer.lastError());
      return 1;
    }
  }
  if (!job->close()) {
    reply(out, 'f', printer.lastError());
    return 1;
  }
  reply(out, 'p');
  return 0;
}

// One child process and its two pipes, as the parent sees them.
class PrintChild {
 public:
  PrintChild(Backend* window, std::chrono::milliseconds deadline, std::string& error)
      : window_(window), within_(deadline), error_(error) {}
  ~PrintChild() {
    if (toChild_ >= 0) ::close(toChild_);
    if (pid_ > 0) {
      // A job dropped while the program goes on gets a moment to be
      // cancelled; when the program is ending, the child goes at once.
      if (std::uncaught_exceptions() == 0) awaitEnd(std::min(deadline_, Steady::now() + kDropWait));
      stop();
    }
    if (fromChild_ >= 0) ::close(fromChild_);
  }

  bool start() {
    int down[2], up[2];
    if (::pipe2(down, O_CLOEXEC) != 0) return false;
    if (::pipe2(up, O_CLOEXEC) != 0) {
      ::close(down[0]);
      ::close(down[1]);
      return false;
    }
    deadline_ = Steady::now() + within_;
    pid_ = ::fork();
    if (pid_ == 0) {
      // The child ends with its parent, and by the default action of the
      // signals that would only set the parent's flag.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::signal(SIGTERM, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
      ::close(down[1]);
      ::close(up[0]);
      ::_exit(printInChild(down[0], up[1]));
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild_ = down[1];
    fromChild_ = up[0];
    if (pid_ < 0) {
      error_ = fillIn(message("cannot start the printing: %s"), {std::strerror(errno)});
      return false;
    }
    return true;
  }

  bool send(std::string_view bytes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    return toChild_ >= 0 && writeAll(toChild_, reinterpret_cast<const char*>(&n), sizeof n) &&
           writeAll(toChild_, bytes.data(), bytes.size());
  }

  bool finish() {
    const uint32_t end = 0;
    if (toChild_ >= 0) writeAll(toChild_, reinterpret_cast<const char*>(&end), sizeof end);
    return awaitReply() == 'p';
  }

  // The child's next line: its first byte, with the reason kept as the
  // error. 0 when the child ended without one or the deadline passed (the
  // child is then stopped). An end asked for meanwhile stops the child and
  // ends the program (ProgramEnd).
  char awaitReply() {
    std::string line;
    for (;;) {
      const size_t nl = line.find('\n');
      if (nl != std::string::npos) {
        if (line[0] == 'f') error_ = line.substr(1, nl - 1);
        return line[0];
      }
      if (Steady::now() >= deadline_) {
        error_ = fillIn(message("the print server did not answer within %s"), {describe(within_)});
        stop();
        return 0;
      }
      pollfd p{fromChild_, POLLIN, 0};
      if (::poll(&p, 1, kPollMs) > 0) {
        char buf[512];
        const ssize_t r = ::read(fromChild_, buf, sizeof buf);
        if (r > 0) {
          line.append(buf, static_cast<size_t>(r));
        } else if (r == 0) {
          if (error_.empty()) error_ = message("the printing ended without a word");
          stop();
          return 0;
        }
      }
      if (window_) {
        window_->stayResponsive();
        if (window_->quitRequested()) {
          stop();
          throw ProgramEnd{};
        }
      }
    }
  }

 private:
  static constexpr int kPollMs = 10;

  // Waits for the child to end by itself until `until`.
  void awaitEnd(Steady::time_point until) {
    while (Steady::now() < until) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  // "10 s", or "1500 ms" where the deadline is not whole seconds.
  static std::string describe(std::chrono::milliseconds d) {
    return d.count() % 1000 == 0 ? std::to_string(d.count() / 1000) + " s"
                                 : std::to_string(d.count()) + " ms";
  }

  Backend* window_;
  std::chrono::milliseconds within_;
  std::string& error_;
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  Steady::time_point deadline_{};
};

class ForkedJob : public PrintJob {
 public:
  explicit ForkedJob(std::unique_ptr<PrintChild> child) : child_(std::move(child)) {}
  bool write(std::string_view bytes) override {
    // A child that has failed has shut its pipe; it says why when the job
    // is closed.
    if (!bytes.empty()) child_->send(bytes);
    return true;
  }
  bool close() override { return child_->finish(); }

 private:
  std::unique_ptr<PrintChild> child_;
};

class ForkedPrinter : public PrinterPort {
 public:
  ForkedPrinter(Backend* window, std::chrono::milliseconds deadline)
      : window_(window), deadline_(deadline) {}
  std::unique_ptr<PrintJob> open() override {
    error_.clear();
    auto child = std::make_unique<PrintChild>(window_, deadline_, error_);
    if (!child->start()) return nullptr;
    if (child->awaitReply() != 'o') return nullptr;
    return std::make_unique<ForkedJob>(std::move(child));
  }
  std::string lastError() const override { return error_; }

 private:
  Backend* window_;
  std::chrono::milliseconds deadline_;
  std::string error_;
};

}  // namespace

std::unique_ptr<PrinterPort> makeCupsPrinter(Backend* window, std::chrono::milliseconds deadline) {
  // A server that goes away in the middle of a job would otherwise end the
  // whole program with SIGPIPE instead of failing the write.
  std::signal(SIGPIPE, SIG_IGN);
  cupsSetPasswordCB2(noPassword, nullptr);
  return std::make_unique<ForkedPrinter>(window, deadline);
}

}  // namespace vm
