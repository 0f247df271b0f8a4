#pragma once
// A file system that passes every call to another one and can fail, or stop
// the process, at a chosen operation. Every call counts as one operation: the
// directory calls, and read, write, sync and close of the files it hands out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp850.h"
#include "platform/file_system.h"
#include "store/answer_file.h"

namespace vm::test {

class FaultFileSystem : public FileSystem {
 public:
  enum class Mode { kOnce, kFromThenOn };

  explicit FaultFileSystem(FileSystem& inner) : inner_(inner) {}

  // Fails operation k (1-based) and, in kFromThenOn, every one after it.
  // k = 0 fails nothing.
  void failAt(long k, Mode mode = Mode::kOnce) {
    failAt_ = k;
    mode_ = mode;
  }
  // Called before each operation with its number and name.
  std::function<void(long, const std::string&)> beforeOperation;

  long operations() const { return count_; }
  const std::vector<std::string>& log() const { return log_; }
  // The name of operation k, once it has run.
  std::string operationName(long k) const;

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override;
  std::unique_ptr<OutputFile> createFresh(const std::string& name,
                                          const std::string& permissionsOf) override;
  bool remove(const std::string& name) override;
  bool replace(const std::string& from, const std::string& to) override;
  bool syncDirectory() override;
  std::unique_ptr<FileLock> lock(const std::string& name, const LockWait& keepWaiting) override;
  // Passed on, not counted: it changes no file's content.
  void shareLockFile(const std::string& name, const std::string& like) override {
    inner_.shareLockFile(name, like);
  }
  // Called each time the lock was found taken by another program, before
  // the save's own wait.
  std::function<void()> onLockBusy;
  // Its time is the inner file system's.
  WaitClock::time_point waitClockNow() override { return inner_.waitClockNow(); }
  void restBeforeRetry(std::chrono::microseconds rest) override { inner_.restBeforeRetry(rest); }
  // A failure it made says so; the inner file system's own ones pass through.
  std::string lastError() const override;
  std::string shownName(const std::string& name) const override { return inner_.shownName(name); }

  // True when this operation is to fail.
  bool next(const std::string& what);

 private:
  FileSystem& inner_;
  long failAt_ = 0;
  Mode mode_ = Mode::kOnce;
  long count_ = 0;
  std::vector<std::string> log_;
  std::string injected_;
};

// Stops the process with SIGKILL just before operation k.
void killBeforeOperation(FaultFileSystem& files, long k);

// A program on the headless backend with a printer that never works, over
// the given files: enough to count and save.
// A record of `answers` (answer 1 first); the rest "x".
AnswerRecord recordOf(const std::vector<Text>& answers);
// A record that tells itself apart: the name is `tag`, every answer too.
AnswerRecord taggedRecordOf(const std::string& tag);

// The bytes of an answer file of records 1..n in the written form: record r
// has the name "p<r>" and the answers "a<r>q<q>" (q = 2..100), a closing empty
// line after them. With lineEnd "\n" the same with LF only.
std::string answerFileBytes(int records, const std::string& lineEnd = "\r\n");
// The written form of one record whose every line is `tag`.
std::string taggedRecord(const std::string& tag);
// A file of n tagged records "<prefix><r>" and its closing line.
std::string taggedFileBytes(const std::string& prefix, int records);

// Checks the whole written form: 100 lines per record, CR LF after each, one
// empty closing line, nothing after it, and every record made of one tag
// throughout. Gives the tags in file order; empty with `error` set otherwise.
bool parseTaggedFile(const std::string& bytes, std::vector<std::string>& tags, std::string& error);

// The tag "<prefix><r>" of a tagged record, and the tags of r = first..last.
std::string tag(const std::string& prefix, uint64_t r);
std::vector<std::string> tagsOf(const std::string& prefix, int first, int last);

class TempDir;
// The tags of the answer file in `dir`, checked whole; an empty file has none.
std::vector<std::string> storedTags(const TempDir& dir);

// Runs `change` on a folder holding `bytes` once for each of `operations`
// (those of the same change undisturbed), killed before the k-th. Each time
// the file holds the tags `before` or `after`, the next save carries on from
// there, and nothing but the file and its lock is left; both ends are seen.
void expectAKillBeforeEachOperationLeavesOneEnd(const std::string& bytes,
                                                const std::vector<std::string>& operations,
                                                const std::function<bool(FileSystem&)>& change,
                                                const std::vector<std::string>& before,
                                                const std::vector<std::string>& after);

// The names in a folder, sorted.
std::vector<std::string> directoryEntries(const std::string& path);

// A program of its own that saves records into `directory` through the real
// file system, as another player's program would.
class TaggedSaver {
 public:
  explicit TaggedSaver(const std::string& directory);
  // Saves a record whose every line is `tag`; what appendRecord returned.
  bool save(const std::string& tag);

 private:
  std::unique_ptr<FileSystem> files_;
};

// One save of such a record by a program made for it.
bool saveTagged(const std::string& directory, const std::string& tag);

// Starts `body` in a forked child that ends with _exit(body()); the child
// never returns into the test. The pid, or -1.
int startChild(const std::function<int()>& body);
// Waits for a child and gives its wait status.
int waitChild(int pid);

}  // namespace vm::test
