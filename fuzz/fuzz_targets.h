#pragma once
// The entry points of the fuzzers, shared with the unit test that replays
// their corpora. Each takes arbitrary bytes, runs real program code on them
// and returns the first rule it saw broken (empty when every check held);
// memory errors are left to the sanitizers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/program.h"
#include "platform/file_system.h"
#include "platform/headless/headless_backend.h"
#include "platform/printer.h"

namespace vm::fuzz {

// The answer file reader (line splitting, skipping and the record count)
// against a plain reference splitter, with varied buffer and read sizes and
// reads that fail part way; then a save over the same bytes.
std::string checkAnswerFileReader(const uint8_t* data, size_t size);
// Both views of the answer browser on the bytes as the answer file, driven
// by a few keys that the first bytes choose.
std::string checkBrowserViews(const uint8_t* data, size_t size);
// The key script parser of the replay runner.
std::string checkScriptParser(const uint8_t* data, size_t size);

// The lines of a byte string as the answer file's readers must see them: a
// line ends at CR LF, a lone CR or a lone LF; bytes after the last line end
// form one more line. Written independently of the line reader, as the
// reference that its tests and the fuzzer hold it to.
std::vector<std::string> referenceLines(std::string_view bytes);

// A file system around another that counts the files open for reading and
// can make every read fail once a number of bytes has been handed out.
class WatchedFileSystem : public ForwardingFileSystem {
 public:
  explicit WatchedFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  int openInputs() const { return *open_; }
  std::optional<size_t> failReadsAfter;

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override;

 private:
  std::shared_ptr<int> open_ = std::make_shared<int>(0);
};

// One key and how many empty polls the program makes before it arrives.
struct SessionKey {
  Text key;
  uint32_t idlePolls = 1;
};

// Runs enterBrowser on the headless backend from a drawn frame and the main
// menu's colour, hands over the keys one by one while the program waits, and
// stops when the browser returns or the keys run out. It watches that no
// answer file is open while the program waits and that the program keeps
// waiting for keys rather than running on.
class BrowserSession {
 public:
  explicit BrowserSession(FileSystem& files, double startSeconds = kNoonSeconds);
  ~BrowserSession();

  void run(Real selection, const std::vector<SessionKey>& keys);

  Program& program() { return program_; }
  WatchedFileSystem& files() { return files_; }
  const Framebuffer& screen() const { return program_.screen.framebuffer(); }
  // The screen as the session found it, with the frame around the band.
  const Framebuffer& before() const { return before_; }
  bool returned() const { return returned_; }
  size_t keysTaken() const { return keysTaken_; }
  const std::string& fault() const { return fault_; }

 private:
  class Driver;
  WatchedFileSystem files_;
  HeadlessBackend backend_;
  std::unique_ptr<PrinterPort> printer_;
  Program program_;
  Framebuffer before_;
  bool returned_ = false;
  size_t keysTaken_ = 0;
  std::string fault_;
};

}  // namespace vm::fuzz
