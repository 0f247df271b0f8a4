/*
 * Numbers and logs file operations so that a test can fail or kill a save at a chosen one, and
 * builds and checks the answer files such tests compare. The wrapped files report to the
 * FaultFileSystem that opened them, so directory calls and file calls share one count in call
 * order. Its next must run before the inner call, since its result decides whether that call
 * happens. The tagged records repeat one tag on every line, which lets the parser notice a record
 * mixed from two saves. The kill helper joins these with forked children.
 */
#include "support/fault_file_system.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/posix/posix_file_system.h"
#include "store/answer_file.h"
#include "support/replay_harness.h"

namespace vm::test {

namespace {

// Holds a reference to the file system for its counter, so it must not outlive it; FaultOutput has
// the same limit.
class FaultInput : public ForwardingInputFile {
 public:
  FaultInput(std::unique_ptr<InputFile> inner, FaultFileSystem& fs)
      : ForwardingInputFile(std::move(inner)), fs_(fs) {}
  long read(char* buf, size_t n) override {
    if (fs_.next("read")) return -1;
    return inner_->read(buf, n);
  }
  bool seek(uint64_t offset) override {
    if (fs_.next("seek")) return false;
    return inner_->seek(offset);
  }

 private:
  FaultFileSystem& fs_;
};

class FaultOutput : public OutputFile {
 public:
  FaultOutput(std::unique_ptr<OutputFile> inner, FaultFileSystem& fs)
      : inner_(std::move(inner)), fs_(fs) {}
  bool write(const char* data, size_t n) override {
    // With n = 5 a refused write still passes on 2 bytes, with n = 1 none.
    if (fs_.next("write")) {
      // A refused write may still have put part of the bytes on the disk,
      // as a disk that fills up does.
      inner_->write(data, n / 2);
      return false;
    }
    return inner_->write(data, n);
  }
  bool cutTo(uint64_t size) override {
    if (fs_.next("cut")) return false;
    return inner_->cutTo(size);
  }
  bool sync() override {
    if (fs_.next("sync")) return false;
    return inner_->sync();
  }
  bool close() override {
    if (fs_.next("close")) {
      // The inner file is closed even though failure is reported, so only the answer is faked.
      inner_->close();
      return false;
    }
    return inner_->close();
  }
  // Not counted, so it takes no operation number and cannot be made to fail.
  bool isAt(const std::string& name) override { return inner_->isAt(name); }

 private:
  std::unique_ptr<OutputFile> inner_;
  FaultFileSystem& fs_;
};

}  // namespace

// The operation is counted and logged before the hook runs, so the hook sees its own entry in the
// log. With failAt_ = 3, kOnce fails only operation 3, while kFromThenOn fails 3, 4 and onwards.
// Each call rewrites injected_, so an operation let through clears the earlier made-up message and
// lastError falls back to the inner one.
bool FaultFileSystem::next(const std::string& what) {
  ++count_;
  log_.push_back(what);
  if (beforeOperation) beforeOperation(count_, what);
  const bool fails = failAt_ > 0 && (mode_ == Mode::kOnce ? count_ == failAt_ : count_ >= failAt_);
  injected_ = fails ? what + ": made to fail" : "";
  return fails;
}

std::string FaultFileSystem::lastError() const {
  return injected_.empty() ? inner_.lastError() : injected_;
}

std::string FaultFileSystem::operationName(long k) const {
  return k >= 1 && k <= static_cast<long>(log_.size()) ? log_[k - 1] : "";
}

std::unique_ptr<InputFile> FaultFileSystem::openRead(const std::string& name, OpenResult& result) {
  if (next("openRead " + name)) {
    result = OpenResult::kFailed;
    return nullptr;
  }
  auto in = inner_.openRead(name, result);
  if (!in) return nullptr;
  return std::make_unique<FaultInput>(std::move(in), *this);
}

std::unique_ptr<OutputFile> FaultFileSystem::createFresh(const std::string& name,
                                                         const std::string& permissionsOf) {
  if (next("createFresh " + name)) return nullptr;
  auto out = inner_.createFresh(name, permissionsOf);
  if (!out) return nullptr;
  return std::make_unique<FaultOutput>(std::move(out), *this);
}

bool FaultFileSystem::remove(const std::string& name) {
  if (next("remove " + name)) return false;
  return inner_.remove(name);
}

bool FaultFileSystem::replace(const std::string& from, const std::string& to) {
  if (next("replace " + from + " " + to)) return false;
  return inner_.replace(from, to);
}

bool FaultFileSystem::syncDirectory() {
  if (next("syncDirectory")) return false;
  return inner_.syncDirectory();
}

std::unique_ptr<FileLock> FaultFileSystem::lock(const std::string& name,
                                                const LockWait& keepWaiting) {
  if (next("lock " + name)) return nullptr;
  // Taking the lock counts as one operation however often the wait callback runs. The lambda
  // refers to the caller's keepWaiting, so it is valid only during this call.
  return inner_.lock(name, [&] {
    if (onLockBusy) onLockBusy();
    return keepWaiting();
  });
}

void killBeforeOperation(FaultFileSystem& files, long k) {
  // Replaces any hook set earlier. SIGKILL cannot be caught, so no destructor or cleanup runs,
  // while bytes already handed to the kernel stay in the file.
  files.beforeOperation = [k](long n, const std::string&) {
    if (n == k) ::kill(::getpid(), SIGKILL);
  };
}

AnswerRecord recordOf(const std::vector<Text>& answers) {
  AnswerRecord record;
  for (size_t q = 0; q < record.size(); ++q)
    record[q] = q < answers.size() ? answers[q] : Text("x");
  return record;
}

AnswerRecord taggedRecordOf(const std::string& tag) {
  AnswerRecord record;
  record.fill(tag);
  return record;
}

std::string answerFileBytes(int records, const std::string& lineEnd) {
  std::string out;
  for (int r = 1; r <= records; ++r) {
    out += numbered("p", r) + lineEnd;
    for (int q = 2; q <= 100; ++q) out += numbered(numbered("a", r) + "q", q) + lineEnd;
  }
  // Zero records give an empty string, without even the closing line.
  return records > 0 ? out + lineEnd : out;
}

std::string taggedRecord(const std::string& tag) {
  std::string out;
  for (int q = 1; q <= 100; ++q) out += tag + "\r\n";
  return out;
}

std::string taggedFileBytes(const std::string& prefix, int records) {
  std::string out;
  for (int r = 1; r <= records; ++r) out += taggedRecord(prefix + std::to_string(r));
  return records > 0 ? out + "\r\n" : out;
}

// Line indexes divisible by 100 start a record or are the closing line. Two records make 201
// lines, so index 200 must be both last and empty. A file cut after 150 equal lines stops at index
// 149 with "150 lines, not 100 n + 1". A lone CR LF passes with no tags, but empty input fails.
bool parseTaggedFile(const std::string& bytes, std::vector<std::string>& tags, std::string& error) {
  // Walks the bytes in place: the readers of the stress tests call this on
  // every pass over a growing file.
  tags.clear();
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
    error = "does not end in CR LF";
    return false;
  }
  const std::string_view all(bytes);
  std::string_view tag;
  for (size_t pos = 0, index = 0;; ++index) {
    const size_t end = all.find("\r\n", pos);  // found: the bytes end in CR LF
    const std::string_view line = all.substr(pos, end - pos);
    pos = end + 2;
    const bool last = pos == all.size();
    if (index % 100 == 0) {
      if (last && line.empty()) return true;
      if (last) {
        error = "the closing line \"" + std::string(line) + "\" is not empty";
        break;
      }
      tag = line;
      tags.emplace_back(tag);
    } else if (line != tag) {
      error = "record " + std::to_string(index / 100 + 1) + " mixes \"" + std::string(tag) +
              "\" and \"" + std::string(line) + "\"";
      break;
    } else if (last) {
      error = std::to_string(index + 1) + " lines, not 100 n + 1 with an empty last one";
      break;
    }
  }
  tags.clear();
  return false;
}

std::vector<std::string> directoryEntries(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives an empty list instead of
  // an exception.
  for (const auto& e : std::filesystem::directory_iterator(path, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TaggedSaver::TaggedSaver(const std::string& directory) : files_(makePosixFileSystem(directory)) {}

bool TaggedSaver::save(const std::string& tag) {
  return appendRecord(*files_, taggedRecordOf(tag));
}

bool saveTagged(const std::string& directory, const std::string& tag) {
  return TaggedSaver(directory).save(tag);
}

int startChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stdio flushing inherited from the test program, so the child
  // does not repeat its output.
  if (pid == 0) ::_exit(body());
  return pid;
}

// Retries when a signal interrupts the wait. The result is the raw status, to be read with
// WIFEXITED or WIFSIGNALED.
int waitChild(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Appended: GCC 12 warns falsely about a literal added to std::to_string.
std::string tag(const std::string& prefix, uint64_t r) {
  std::string t = prefix;
  t += std::to_string(r);
  return t;
}

std::vector<std::string> tagsOf(const std::string& prefix, int first, int last) {
  std::vector<std::string> tags;
  for (int r = first; r <= last; ++r) tags.push_back(tag(prefix, static_cast<uint64_t>(r)));
  return tags;
}

std::vector<std::string> storedTags(const TempDir& dir) {
  const std::string bytes = readFile(dir.file("vastot.dat"));
  std::vector<std::string> tags;
  std::string error;
  if (!bytes.empty()) {
    // A malformed file is recorded as a non-fatal failure and gives no tags, so the caller carries
    // on with an empty list.
    EXPECT_TRUE(parseTaggedFile(bytes, tags, error)) << error;
  }
  return tags;
}

// Each k gets a fresh folder and child, as a killed run leaves its folder changed. If the change
// makes fewer than k operations, the child exits normally and the SIGKILL check fails, so the list
// must match the change. `before` and `after` must differ, or the set of outcomes could never
// reach two. Since the kill comes before operation k, seeing `after` needs at least one operation
// following the step that makes the change visible.
void expectAKillBeforeEachOperationLeavesOneEnd(const std::string& bytes,
                                                const std::vector<std::string>& operations,
                                                const std::function<bool(FileSystem&)>& change,
                                                const std::vector<std::string>& before,
                                                const std::vector<std::string>& after) {
  std::set<bool> outcomes;  // whether the change had been made
  for (long k = 1; k <= static_cast<long>(operations.size()); ++k) {
    SCOPED_TRACE("killed before " + std::to_string(k) + ": " + operations[k - 1]);
    TempDir dir;
    writeFile(dir.file("vastot.dat"), bytes);
    const int pid = startChild([&] {
      auto inner = makePosixFileSystem(dir.path());
      FaultFileSystem files(*inner);
      killBeforeOperation(files, k);
      return change(files) ? 0 : 1;
    });
    ASSERT_GT(pid, 0);
    const int status = waitChild(pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    auto tags = storedTags(dir);
    ASSERT_TRUE(tags == before || tags == after);
    outcomes.insert(tags == after);
    // This save comes after the kill, so the folder check below also proves that leftovers of the
    // killed run are gone.
    ASSERT_TRUE(saveTagged(dir.path(), "uusi"));
    tags.push_back("uusi");
    EXPECT_EQ(storedTags(dir), tags);
    EXPECT_EQ(directoryEntries(dir.path()), (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
  }
  EXPECT_EQ(outcomes.size(), 2u);
}

}  // namespace vm::test
