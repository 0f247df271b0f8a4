// The CUPS printer against a private cupsd (fixture `cupsd`): a raw queue
// "visamestari-test", the default of its server, whose backend appends each
// job to capture.out.
#include "platform/cups/cups_printer.h"

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "game/program.h"
#include "platform/file_system.h"
#include "platform/headless/headless_backend.h"
#include "platform/posix/posix_file_system.h"
#include "replay/replay_driver.h"
#include "replay/script.h"
#include "results/print_out.h"
#include "shell/run_program.h"
#include "support/replay_harness.h"
#include "support/survey_script.h"

namespace vm {
namespace {

using Clock = std::chrono::steady_clock;
using test::readFile;
using test::TempDir;

const std::string kCupsDir = VISAMESTARI_CUPS_DIR;
const std::string kCapture = kCupsDir + "/capture.out";
const char* const kQueue = "visamestari-test";

// Sets an environment variable (or removes it, for nullopt) until the end of
// the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct JobInfo {
  int id = 0;
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  std::string title;
  std::string format;
};

// The jobs of the test queue, oldest first; with `settle`, once none of them
// is still pending or printing (waits at most 60 s, which only a hang
// takes).
std::vector<JobInfo> queueJobs(bool settle = true) {
  cupsSetServer(nullptr);
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                              5000, nullptr);
  if (!http) return {};
  std::vector<JobInfo> out;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  for (;;) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(http, &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
    out.clear();
    bool active = false;
    for (int i = 0; i < n; ++i) {
      out.push_back({jobs[i].id, jobs[i].state, jobs[i].title ? jobs[i].title : "",
                     jobs[i].format ? jobs[i].format : ""});
      active = active || jobs[i].state < IPP_JSTATE_STOPPED;
    }
    cupsFreeJobs(n, jobs);
    if (!settle || !active || Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  httpClose(http);
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.id < b.id; });
  return out;
}

// Each test starts with an empty capture file and knows which jobs are new.
class CupsPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr) << "run through ctest (fixture cupsd)";
    jobsBefore_ = queueJobs().size();
    test::writeFile(kCapture, "");
  }
  std::vector<JobInfo> newJobs() {
    auto all = queueJobs();
    return {all.begin() + static_cast<long>(std::min(jobsBefore_, all.size())), all.end()};
  }

 private:
  size_t jobsBefore_ = 0;
};

SurveyState printableState() {
  SurveyState s;
  s.AnswerTable[1] = "Åke Öörö"_cp;
  s.mostUsedLetter = "ä"_cp;
  s.analysisLines[1] = "Olet kärsivällinen ja "_cp;
  s.analysisLines[2] = "hyvä ihminen."_cp;
  s.analysisLines[3] = "Åland kutsuu."_cp;
  s.analysisLines[4] = "Loppu."_cp;
  return s;
}

const std::string kPrintableUtf8 = test::printOutUtf8(
    "Åke Öörö", "ä", {"Olet kärsivällinen ja ", "hyvä ihminen.", "Åland kutsuu.", "Loppu."});

TEST_F(CupsPrinterTest, OneTextJobWithThePrintOutInUtf8) {
  const Text bytes = composePrintOut(printableState());
  auto printer = makeCupsPrinter();
  auto job = printer->open();
  ASSERT_TRUE(job) << cupsLastErrorString();
  // Two writes still make one job.
  EXPECT_TRUE(job->write(std::string_view(bytes).substr(0, 40)));
  EXPECT_TRUE(job->write(std::string_view(bytes).substr(40)));
  EXPECT_TRUE(job->close()) << cupsLastErrorString();
  job.reset();

  const auto jobs = newJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
  EXPECT_EQ(jobs[0].title, "Visamestari");
  EXPECT_EQ(jobs[0].format, "text/plain");
  EXPECT_EQ(readFile(kCapture), kPrintableUtf8);
}

TEST_F(CupsPrinterTest, JobLeftUnclosedIsCancelledAndNothingPrints) {
  {
    auto printer = makeCupsPrinter();
    auto job = printer->open();
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->write("               Testin tulokset:\r\n"_cp));
  }
  const auto jobs = newJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_CANCELED);
  EXPECT_EQ(readFile(kCapture), "");
}

// The server drops the job while it is being sent (cancelled from elsewhere,
// as an operator would): the print-out must not count as printed.
TEST_F(CupsPrinterTest, JobDroppedByTheServerFailsToClose) {
  auto printer = makeCupsPrinter();
  auto job = printer->open();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->write("               Testin tulokset:\r\n"_cp));
  const auto jobs = queueJobs(false);
  ASSERT_FALSE(jobs.empty());
  cupsSetServer(nullptr);
  ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, kQueue, jobs.back().id, 0), IPP_STATUS_OK)
      << cupsLastErrorString();
  job->write("  Pelaaja: x\r\n"_cp);
  EXPECT_FALSE(job->close());
  EXPECT_EQ(printer->lastError(), "the print server cancelled the job on " + std::string(kQueue));
  job.reset();
  EXPECT_EQ(readFile(kCapture), "");
}

// A socket at `path` whose connections the kernel accepts and nobody answers.
int silentServer(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(CupsPrinterTest, NoServerFailsWithinSeconds) {
  TempDir dir;
  // A socket file nobody listens on any more: what a stopped cupsd leaves.
  const std::string stale = dir.file("stale.sock");
  const int staleFd = silentServer(stale);
  ASSERT_GE(staleFd, 0);
  ::close(staleFd);
  const std::string silent = dir.file("silent.sock");
  const int silentFd = silentServer(silent);
  ASSERT_GE(silentFd, 0);

  for (const std::string& server : {dir.file("missing.sock"), stale, silent}) {
    SCOPED_TRACE(server);
    ScopedEnv env("CUPS_SERVER", server);
    auto printer = makeCupsPrinter();
    const auto start = Clock::now();
    EXPECT_EQ(printer->open(), nullptr);
    const auto took = Clock::now() - start;
    // One that accepts and never answers is found out only by the first
    // request's time-out.
    if (server != silent)
      EXPECT_EQ(printer->lastError().find("cannot reach the print server " + server + ": "), 0u)
          << printer->lastError();
    else
      EXPECT_NE(printer->lastError(), "");
    // The silent server costs the reply timeout (5 s); the bound only tells
    // that timeout from none, which would wait for ever, on however busy a
    // machine.
    EXPECT_LT(took, std::chrono::seconds(60))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  }
  ::close(silentFd);
  EXPECT_TRUE(newJobs().empty());
}

// A proxy in front of the private cupsd that relays every connection until
// a client sends the IPP request `op`; from then on the server is silent: at
// once (the request is not passed on), or once the answer to that request
// has gone back. A silent proxy relays nothing more on any connection and
// takes new ones without a word.
class SilencingProxy {
 public:
  enum class When { kAtTheRequest, kAfterItsAnswer };
  static constexpr int kAnyRequest = -2;

  SilencingProxy(const std::string& path, std::string upstream, int op, When when)
      : path_(path), upstream_(std::move(upstream)), op_(op), when_(when) {
    listen_ = silentServer(path);
    accepter_ = std::thread([this] { acceptLoop(); });
  }
  ~SilencingProxy() {
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    accepter_.join();
    for (auto& t : relays_) t.join();
    ::close(listen_);
  }
  bool ready() const { return listen_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  // The operation of an IPP request that starts in `data`, found by the
  // charset attribute that every request begins with; -1 for none.
  static int requestOp(const std::string& data) {
    static const std::string kCharset(
        "\x01\x47\x00\x12"
        "attributes-charset",
        22);
    const size_t at = data.find(kCharset);
    if (at == std::string::npos || at < 6) return -1;
    return (static_cast<unsigned char>(data[at - 6]) << 8) |
           static_cast<unsigned char>(data[at - 5]);
  }

  // Whether `data`, what the server sent after the request, holds a whole
  // HTTP answer (chunked, or with its length given).
  static bool wholeAnswer(std::string data) {
    // An interim "100 Continue" comes first.
    while (data.rfind("HTTP/1.1 100", 0) == 0 && data.find("\r\n\r\n") != std::string::npos)
      data.erase(0, data.find("\r\n\r\n") + 4);
    const size_t head = data.find("\r\n\r\n");
    if (head == std::string::npos) return false;
    const size_t length = data.find("Content-Length: ");
    if (length != std::string::npos && length < head)
      return data.size() - head - 4 >= std::stoul(data.substr(length + 16));
    return data.find("\r\n0\r\n\r\n", head) != std::string::npos;
  }

  void acceptLoop() {
    while (!stop_) {
      const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) break;
      relays_.emplace_back([this, client] { relay(client); });
    }
  }

  void relay(int client) {
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    upstream_.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) stop_ = true;
    bool answering = false;  // the request was seen; its answer goes back
    std::string answer;
    while (!stop_) {
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(p, 2, 50) <= 0 || silent_) continue;
      char buf[65536];
      if (p[0].revents) {
        const ssize_t n = ::read(client, buf, sizeof buf);
        if (n <= 0) break;
        const std::string data(buf, static_cast<size_t>(n));
        const int op = requestOp(data);
        if (op >= 0 && (op == op_ || op_ == kAnyRequest)) {
          if (when_ == When::kAtTheRequest) {
            silent_ = true;
            continue;
          }
          answering = true;
        }
        if (::write(server, buf, static_cast<size_t>(n)) != n) break;
      }
      if (p[1].revents) {
        const ssize_t n = ::read(server, buf, sizeof buf);
        if (n <= 0) break;
        if (::write(client, buf, static_cast<size_t>(n)) != n) break;
        if (answering) {
          answer.append(buf, static_cast<size_t>(n));
          if (wholeAnswer(answer)) silent_ = true;
        }
      }
    }
    // A silent server keeps its connections open until the proxy goes.
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::close(server);
    ::close(client);
  }

  std::string path_;
  std::string upstream_;
  int op_;
  When when_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> silent_{false};
  std::thread accepter_;
  std::vector<std::thread> relays_;
};

constexpr int kSendDocument = 0x0006;

// Cancels what a silenced print left on the private cupsd, so that later
// tests find no job still waiting for its document.
void cancelLeftJobs() {
  cupsSetServer(nullptr);
  for (const auto& job : queueJobs(false))
    if (job.state < IPP_JSTATE_STOPPED) cupsCancelJob2(CUPS_HTTP_DEFAULT, kQueue, job.id, 0);
}

// The silent servers are given a deadline shorter than the game's own
// (kPrintDeadlineSeconds), long enough for a job to open on a busy machine.
// A print-out that ends later than the lateness allows did not keep to it.
constexpr auto kShortDeadline = std::chrono::seconds(2);
constexpr auto kLateness = std::chrono::seconds(2);
static_assert(kShortDeadline + kLateness < std::chrono::seconds(kPrintDeadlineSeconds));

// The server goes silent once the document is on its way: the job there
// waits for it, "incoming", and is no print-out; the game says so within
// the deadline.
TEST_F(CupsPrinterTest, ASilentServerAfterTheJobIsNoPrintOut) {
  TempDir dir;
  const std::string cupsd = std::getenv("CUPS_SERVER");
  {
    SilencingProxy proxy(dir.file("proxy.sock"), cupsd, kSendDocument,
                         SilencingProxy::When::kAtTheRequest);
    ASSERT_TRUE(proxy.ready());
    ScopedEnv env("CUPS_SERVER", proxy.path());
    auto printer = makeCupsPrinter(nullptr, kShortDeadline);
    const auto start = Clock::now();
    auto job = printer->open();
    ASSERT_TRUE(job) << printer->lastError();
    EXPECT_TRUE(job->write(composePrintOut(printableState())));
    EXPECT_FALSE(job->close());
    EXPECT_LT(Clock::now() - start, kShortDeadline + kLateness);
    EXPECT_EQ(printer->lastError(), "the print server did not answer within 2 s");
  }
  cancelLeftJobs();
  EXPECT_EQ(readFile(kCapture), "");
}

// The server answers the first request (the look-up of the default
// destination) and then says nothing more: every connection libcups opens
// after that would wait, but
// the print-out ends at its one deadline; and an end asked for meanwhile
// ends it at once, with nothing of the printing left running.
TEST_F(CupsPrinterTest, ASilentServerEndsThePrintAtItsDeadlineOrAtAnEnd) {
  TempDir dir;
  const std::string cupsd = std::getenv("CUPS_SERVER");
  SilencingProxy proxy(dir.file("proxy.sock"), cupsd, SilencingProxy::kAnyRequest,
                       SilencingProxy::When::kAfterItsAnswer);
  ASSERT_TRUE(proxy.ready());
  ScopedEnv env("CUPS_SERVER", proxy.path());
  ScopedEnv printerEnv("PRINTER", std::nullopt);
  ScopedEnv lpdest("LPDEST", std::nullopt);
  {
    auto printer = makeCupsPrinter(nullptr, kShortDeadline);
    const auto start = Clock::now();
    auto job = printer->open();
    const bool printed = job && job->write(composePrintOut(printableState())) && job->close();
    job.reset();
    const auto took = Clock::now() - start;
    EXPECT_FALSE(printed);
    EXPECT_GE(took, kShortDeadline - std::chrono::milliseconds(50)) << "the server was not silent";
    EXPECT_LT(took, kShortDeadline + kLateness);
    EXPECT_EQ(printer->lastError(), "the print server did not answer within 2 s");
  }
  {
    // The window is closed while the printing waits.
    struct Closing : HeadlessBackend {
      int looks = 0;
      bool quitRequested() override { return ++looks > 3; }
    } window;
    auto printer = makeCupsPrinter(&window);
    const auto start = Clock::now();
    EXPECT_THROW(printer->open(), ProgramEnd);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child of the printing is left";
    EXPECT_EQ(errno, ECHILD);
  }
}

// Sends an IPP operation without attributes of its own to the test queue.
bool queueOperation(ipp_op_t op) {
  ipp_t* request = ippNewRequest(op);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", kQueue);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  cupsSetServer(nullptr);
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
  return cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Prints "Pelaaja" from a thread of its own for a user whose lpoptions name
// `queue` as the default; false when the printer cannot be opened. (libcups
// finds the home folder once per thread.)
bool printWithLpoptionsDefault(const std::string& queue, std::string* why = nullptr) {
  TempDir home;
  std::filesystem::create_directory(home.file(".cups"));
  test::writeFile(home.file(".cups/lpoptions"), "Default " + queue + "\n");
  ScopedEnv homeEnv("HOME", home.path());
  ScopedEnv printer("PRINTER", std::nullopt);
  ScopedEnv lpdest("LPDEST", std::nullopt);
  bool printed = false;
  std::thread([&printed, why] {
    auto printer = makeCupsPrinter();
    auto job = printer->open();
    printed = job && job->write("Pelaaja\r\n"_cp) && job->close();
    if (why) *why = printer->lastError();
  }).join();
  return printed;
}

TEST_F(CupsPrinterTest, NoDestinationOrARefusedJobFails) {
  {
    ScopedEnv printer("PRINTER", "no-such-queue");
    ScopedEnv lpdest("LPDEST", std::nullopt);
    auto missing = makeCupsPrinter();
    EXPECT_EQ(missing->open(), nullptr) << "a default that does not exist";
    EXPECT_EQ(missing->lastError().find("no default printer: "), 0u) << missing->lastError();
  }
  EXPECT_FALSE(printWithLpoptionsDefault("no-such-queue"));
  ASSERT_TRUE(queueOperation(IPP_OP_CUPS_REJECT_JOBS)) << cupsLastErrorString();
  auto rejecting = makeCupsPrinter();
  const bool refused = rejecting->open() == nullptr;
  ASSERT_TRUE(queueOperation(IPP_OP_CUPS_ACCEPT_JOBS)) << cupsLastErrorString();
  EXPECT_TRUE(refused) << "a queue that rejects jobs";
  // The server's own words, after the queue's name.
  EXPECT_EQ(rejecting->lastError().find(std::string(kQueue) + " refused the job: "), 0u)
      << rejecting->lastError();
  EXPECT_EQ(newJobs().size(), 0u);
  // The lpoptions default is where a print-out goes when it exists.
  std::string why;
  EXPECT_TRUE(printWithLpoptionsDefault(kQueue, &why)) << why;
  EXPECT_EQ(newJobs().size(), 1u);
  EXPECT_EQ(readFile(kCapture), "Pelaaja\r\n");
}

// Lets every second print-out find no destination, through the real CUPS
// client code.
class EverySecondOpenFails : public PrinterPort {
 public:
  std::unique_ptr<PrintJob> open() override {
    if (++opens_ % 2 == 1) return inner_->open();
    ScopedEnv printer("PRINTER", "no-such-queue");
    ScopedEnv lpdest("LPDEST", std::nullopt);
    return inner_->open();
  }
  std::string lastError() const override { return inner_->lastError(); }

 private:
  std::unique_ptr<PrinterPort> inner_ = makeCupsPrinter();
  int opens_ = 0;
};

// The game itself, on the headless backend, with the answer file in `dir`.
test::ReplayResult runGame(const TempDir& dir, PrinterPort& printer, const std::string& script,
                           std::vector<std::string>* reported = nullptr) {
  test::ReplayResult result;
  result.shotsDir = dir.file("shots");
  replay::ParsedScript parsed = replay::parseScript(script);
  EXPECT_FALSE(parsed.error);
  HeadlessBackend backend;
  replay::ReplayDriver driver(std::move(parsed.events), result.shotsDir, 600);
  backend.setObserver(&driver);
  auto files = makePosixFileSystem(dir.path());
  Program program(backend, *files, printer);
  program.fixedSeed = 11;
  if (reported)
    program.reportFailure = [reported](const std::string& line) { reported->push_back(line); };
  try {
    driver.start(backend);
    runProgram(program);
    driver.finish(backend);
    result.status = 0;
  } catch (const replay::ReplayStop& stop) {
    result.status = stop.status;
  }
  return result;
}

TEST_F(CupsPrinterTest, SurveyPrintedThenAFailureThenSaveAndBrowse) {
  using test::cells;
  const test::Answers first = test::makeAnswers("Äijä Öhö", [](int) { return "ö"; });
  const test::Answers second = test::makeAnswers("Toka", [](int) { return "x"; });
  const test::Answers third = test::makeAnswers("Kolmas", [](int) { return "y"; });
  TempDir dir;
  EverySecondOpenFails printer;
  std::vector<std::string> reported;
  const auto r =
      runGame(dir, printer,
              test::kIntroKeys + test::surveyKeys(first) + "{shot analysis}T" + "{shot printed}" +
                  test::surveyKeys(second) + "t{shot failed}x" + test::surveyKeys(third) +
                  "{Esc}{Down}{Enter}{Right}{Right}" + "{shot browse}",
              &reported);
  ASSERT_EQ(r.status, 3);
  // Only the failed print is told, in the print system's words.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].find("the analysis was not printed: no default printer: "), 0u)
      << reported[0];
  EXPECT_NE(reported[0].find("does not exist"), std::string::npos) << reported[0];

  const size_t group = test::shownGroup(r, "analysis");
  ASSERT_NE(group, 0u);
  const std::string expected = test::printOutUtf8("Äijä Öhö", "ö", group);
  const auto jobs = newJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, IPP_JSTATE_COMPLETED);
  EXPECT_EQ(readFile(kCapture), expected);

  EXPECT_EQ(cells(r.row("printed", 7), 5, 8), "Valitse:");
  EXPECT_EQ(cells(r.row("failed", 7), 10, 27), "Tulostaminen ei onnistunut!");
  EXPECT_EQ(readFile(dir.file("vastot.dat")), test::recordBytes({first, second, third}));
  EXPECT_EQ(cells(r.row("browse", 7), 10, 16), "Valitse pelaaja:");
  EXPECT_EQ(cells(r.row("browse", 9), 12, 6), "Kolmas");
}

}  // namespace
}  // namespace vm
