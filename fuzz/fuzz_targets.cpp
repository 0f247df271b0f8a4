/*
 * Runs program code on arbitrary bytes and compares the result with an expectation worked out
 * separately, returning a message at the first mismatch. The file reader and browser checks take
 * their settings from the leading bytes and treat the rest as the answer file, while the script
 * check hands its whole input to the parser. Browser runs go through BrowserSession, whose Driver
 * the headless backend calls on empty polls and clock readings. The Driver feeds the keys and ends
 * a run by throwing SessionStop through the browser back to run(). A broken rule stays in the
 * session's fault, which the check returns.
 */
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <string_view>

#include "browser/browser.h"
#include "platform/memory_file_system.h"
#include "replay/script.h"
#include "store/answer_file.h"
#include "store/answer_store.h"
#include "store/line_reader.h"
#include "survey/question_table.h"

namespace vm::fuzz {

namespace {

// Hands out bytes in chunks of a given size and, if asked, fails every read
// once `failAfter` bytes have gone out.
class ChunkedInput : public InputFile {
 public:
  // A chunk of 0 is raised to 1, because a read that returns 0 means the end of the data.
  ChunkedInput(std::string_view data, size_t chunk, std::optional<size_t> failAfter)
      : data_(data), chunk_(std::max<size_t>(chunk, 1)), failAfter_(failAfter) {}
  long read(char* buf, size_t n) override {
    if (failAfter_ && pos_ >= *failAfter_) return -1;
    size_t k = std::min({n, chunk_, data_.size() - pos_});
    // Cuts the read that would cross the limit, so exactly failAfter bytes go out before the
    // error: with a limit of 10 and chunks of 8, reads give 8, 2, then -1.
    if (failAfter_) k = std::min(k, *failAfter_ - pos_);
    std::copy_n(data_.data() + pos_, k, buf);
    pos_ += k;
    return static_cast<long>(k);
  }

 private:
  std::string_view data_;
  size_t chunk_;
  std::optional<size_t> failAfter_;
  size_t pos_ = 0;
};

// Raises the shared count while it lives. The count is held by shared_ptr, so it stays valid even
// if the file outlives the file system that opened it.
class CountedInput : public ForwardingInputFile {
 public:
  CountedInput(std::unique_ptr<InputFile> inner, std::shared_ptr<int> open,
               std::optional<size_t> failAfter)
      : ForwardingInputFile(std::move(inner)), open_(std::move(open)), failAfter_(failAfter) {
    ++*open_;
  }
  ~CountedInput() override { --*open_; }
  long read(char* buf, size_t n) override {
    if (failAfter_ && given_ >= *failAfter_) return -1;
    if (failAfter_) n = std::min(n, *failAfter_ - given_);
    const long k = inner_->read(buf, n);
    // Errors and the end of the file add nothing; a -1 cast to size_t would wrap the total.
    if (k > 0) given_ += static_cast<size_t>(k);
    return k;
  }
  // A failure after `failAfter` bytes counts the bytes handed out, wherever
  // they came from (a seek is passed on as it is).

 private:
  std::shared_ptr<int> open_;
  std::optional<size_t> failAfter_;
  size_t given_ = 0;
};

// Thrown by the Driver to leave enterBrowser from inside a backend callback, and caught in run().
// It has no base class, so a handler for std::exception does not stop it.
struct SessionStop {};

// A file that another program cuts to half its length right after the
// browser has counted it.
struct ShrinkingFileSystem : MemoryFileSystem {
  bool shrink = false;
  int opens = 0;
  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    auto in = MemoryFileSystem::openRead(name, result);
    auto it = files.find(name);
    // The count goes up only while shrink is set, and only the first open cuts the file: 101 bytes
    // become 50. A second view needs opens set back to 0 and the contents restored.
    if (shrink && ++opens == 1 && it != files.end()) it->second.resize(it->second.size() / 2);
    return in;
  }
};

// The most clock readings allowed between two empty polls; one more is taken as a hang.
constexpr uint64_t kHangReadings = 200000;

}  // namespace

std::vector<std::string> referenceLines(std::string_view s) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < s.size()) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.emplace_back(s.substr(start, i - start));
      // CR LF is one line end, but LF CR is two: "a\r\nb" gives "a" and "b", while "a\n\rb" gives
      // "a", an empty line and "b".
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Only leftover bytes make a last line, so "a\n" is one line and an empty input has none.
  if (start < s.size()) lines.emplace_back(s.substr(start));
  return lines;
}

std::unique_ptr<InputFile> WatchedFileSystem::openRead(const std::string& name,
                                                       OpenResult& result) {
  auto in = inner_.openRead(name, result);
  if (!in) return in;
  // The limit is copied into the file here, so a change to failReadsAfter reaches only files
  // opened later.
  return std::make_unique<CountedInput>(std::move(in), open_, failReadsAfter);
}

class BrowserSession::Driver : public HeadlessBackend::Observer {
 public:
  Driver(BrowserSession& session, const std::vector<SessionKey>& keys)
      : session_(session), keys_(keys) {}

  void onEmptyPoll(HeadlessBackend& backend) override {
    // An empty poll shows that the program is waiting for a key, so the hang count starts again.
    readings_ = 0;
    if (session_.files_.openInputs() != 0) fail("the answer file is open while a key is awaited");
    // A pushed key must be taken before the next is considered; otherwise keys would pile up and
    // their idle polls would lose their meaning.
    if (backend.keysWaiting()) return;
    // Running out of keys is a normal end: no fault is set, and returned() stays false.
    if (next_ >= keys_.size()) throw SessionStop{};
    if (backend.emptyPollsInARow() >= keys_[next_].idlePolls) {
      backend.pushKey(keys_[next_++].key);
      session_.keysTaken_ = next_;
    }
  }
  void onClockReading(HeadlessBackend&) override {
    if (++readings_ > kHangReadings) fail("the clock runs on without a key being awaited");
  }

 private:
  // Keeps the first fault. run() does not clear it, so it also survives into later runs of the
  // same session.
  [[noreturn]] void fail(const std::string& what) {
    if (session_.fault_.empty()) session_.fault_ = what;
    throw SessionStop{};
  }

  BrowserSession& session_;
  const std::vector<SessionKey>& keys_;
  size_t next_ = 0;
  uint64_t readings_ = 0;
};

BrowserSession::BrowserSession(FileSystem& files, double startSeconds)
    : files_(files),
      backend_(startSeconds),
      printer_(makeFailingPrinter()),
      program_(backend_, files_, *printer_) {
  fillQuestionTable(program_.state);
  auto& scr = program_.screen;
  scr.openDisplay();
  // A frame around the band, as the intro leaves it, and the colour the main
  // menu leaves set.
  scr.fillBox(0, 0, kScreenWidth, kScreenHeight, 1);
  scr.clearContentBand();
  scr.setColor(3);
  // Copied after the last drawing step, so a later difference in the pixels comes from the run
  // itself.
  before_ = scr.framebuffer();
}

BrowserSession::~BrowserSession() {
  // An exception other than SessionStop skips the detaching in run(), and the driver lived on that
  // function's stack; the pointer must not outlast it.
  backend_.setObserver(nullptr);
}

void BrowserSession::run(Real selection, const std::vector<SessionKey>& keys) {
  Driver driver(*this, keys);
  backend_.setObserver(&driver);
  returned_ = false;
  keysTaken_ = 0;
  try {
    program_.state.menuSelection = selection;
    enterBrowser(program_, selection);
    returned_ = true;
  } catch (const SessionStop&) {
  }
  backend_.setObserver(nullptr);
  // Checked after a stop as well as after a normal return: by then the unwinding has destroyed the
  // browser's locals, so a file they owned no longer counts.
  if (fault_.empty() && files_.openInputs() != 0) fault_ = "the answer file stays open";
}

std::string checkAnswerFileReader(const uint8_t* data, size_t size) {
  if (size < 3) return {};
  // Tiny buffers, buffers around the size of the blocks that skipLines
  // counts at a time, and the usual 64 KiB.
  const size_t bufferSize = data[0] < 64    ? 1 + data[0] % 32
                            : data[0] < 192 ? 65 + (data[0] - 64) * 2
                                            : 64 * 1024;
  // Read sizes are 1 to 64 bytes, or up to 64513 when the byte is 192 or more: 70 gives 7 and 200
  // gives 8193.
  const size_t chunk = 1 + data[1] % 64 * (data[1] >= 192 ? 1024 : 1);
  const std::string_view file(reinterpret_cast<const char*>(data + 3), size - 3);
  std::optional<size_t> failAfter;
  // An odd byte asks for a failing read after half its value, at most the file's size: 21 fails
  // after 10 bytes.
  if (data[2] & 1) failAfter = std::min<size_t>(file.size(), data[2] >> 1);

  const auto expected = referenceLines(file);
  ChunkedInput in(file, chunk, failAfter);
  LineReader reader(in, bufferSize);
  // Lines passed so far, whether read or skipped; it is also the index of the next expected line.
  size_t n = 0;
  Text line;
  for (unsigned step = 0;; ++step) {
    // Asked before each step, so that its answer can be held against what the step then returns.
    const bool atEnd = reader.atEnd();
    // Read a line, step over one, or step over many at once.
    const unsigned op = step % 3;
    const uint64_t many = 1 + (step * 131u + data[2]) % 257;
    const auto st = op == 0   ? reader.readLine(line)
                    : op == 1 ? reader.skipLine()
                              : reader.skipLines(many);
    // An error is accepted only if one was arranged, and it ends the comparison, since the lines
    // after it cannot be reached.
    if (st == LineReader::Status::kError) {
      if (!failAfter) return "a read error without a failing read";
      break;
    }
    if (op == 2) {
      if (atEnd && st != LineReader::Status::kEnd) return "lines skipped past the end";
      // A skip that asks for more lines than are left must not report kLine. With 10 lines, 8 of
      // them passed, a skip of 6 has to fail.
      if (n + many > expected.size()) {
        if (st != LineReader::Status::kLine) break;  // the file ended first
        return "more lines skipped than the file has";
      }
      if (st != LineReader::Status::kLine) return "lines that are there not skipped";
      n += many;
      continue;
    }
    if (atEnd != (st == LineReader::Status::kEnd)) return "the end test disagrees with the read";
    if (st == LineReader::Status::kEnd) {
      if (n != expected.size()) return "a different number of lines";
      // Reaching the end is wrong if bytes were held back. A limit equal to the file's size
      // withholds nothing, so an end is accepted there.
      if (failAfter && *failAfter < file.size()) return "the failing read went unnoticed";
      break;
    }
    if (n >= expected.size()) return "more lines than the file has";
    if (op == 0 && line != expected[n]) return "a line read differently";
    ++n;
  }

  // The count and the save run on a file system without failing reads, so here an unsuccessful
  // count is itself a mismatch.
  MemoryFileSystem files;
  files.files[kAnswerFileName] = std::string(file);
  files.readChunk = chunk;
  const RecordCount counted = LocalAnswerStore(files).count();
  if (counted.result != StoreOutcome::kDone) return "a readable file was not counted";
  if (counted.lineCount != expected.size() + 1) return "a wrong line count";
  // The count is one above the number of lines, so 199 lines count as 200 and make two records,
  // though the second lacks its last line.
  if (counted.recordCount != (expected.size() + 1) / 100) return "a wrong record count";

  // A save over the same bytes: the counted records, line by line in the
  // written form, then the new record and the closing empty line. A file
  // that cannot take a record (bytes but less than one record, or one that
  // ends inside a counted record) is left exactly as it was.
  AnswerRecord record;
  // The answers all differ ("uusi", "v2", "v3" and so on), so a swapped or repeated one shows up
  // in the comparison.
  for (size_t q = 1; q <= record.size(); ++q) {
    // Appended: GCC 12 at -O3 warns falsely about "v" + to_string.
    Text answer = q == 1 ? "uusi" : "v";
    if (q > 1) answer += std::to_string(q);
    record[q - 1] = answer;
  }
  const bool saved = appendRecord(files, record);
  const size_t records = (expected.size() + 1) / kLinesPerRecord;
  // The added one can count a record whose last line is missing; the second condition catches that
  // case, and the save must refuse it.
  const bool canTake =
      file.empty() || (records > 0 && expected.size() >= records * kLinesPerRecord);
  if (saved != canTake) return saved ? "a save over a file that cannot take it" : "a save failed";
  if (files.files.count(kTempFileName) != 0) return "a temporary file left behind";
  const std::string& after = files.files[kAnswerFileName];
  if (!saved) return after == file ? std::string() : "a failed save changed the file";
  std::string written;
  // Old lines are expected with CR LF whatever ended them before, and lines beyond the last
  // counted record are expected to be gone.
  for (size_t i = 0; i < records * kLinesPerRecord; ++i) written.append(expected[i]) += "\r\n";
  for (const Text& answer : record) written += answer + "\r\n";
  written += "\r\n";
  if (after != written) return "a save wrote something else";
  return {};
}

std::string checkBrowserViews(const uint8_t* data, size_t size) {
  if (size < 1) return {};
  const uint8_t control = data[0];
  // Bit 0 of the control byte swaps the order of the views, bits 1 to 4 give the number of keys
  // and the top three the mode: 71 means swapped, 3 keys, mode 2.
  const size_t keyCount = std::min<size_t>((control >> 1) & 15, size - 1);
  static const Text kKeys[8] = {kKeyRight, kKeyLeft, kKeyDown, kKeyUp,
                                kKeyEnter, kKeyEsc,  "M",      "x"};
  std::vector<SessionKey> keys;
  // The low three bits pick the key and the next one a long wait: 10 is kKeyDown after 450 empty
  // polls.
  for (size_t i = 0; i < keyCount; ++i)
    keys.push_back({kKeys[data[1 + i] & 7], (data[1 + i] & 8) ? 450u : 1u});
  const std::string_view file(reinterpret_cast<const char*>(data + 1 + keyCount),
                              size - 1 - keyCount);

  // The top three bits choose how the file behaves.
  const int mode = control >> 5;
  ShrinkingFileSystem files;
  // Mode 7 has no file, 1 reads 7 bytes at a time, 2 shrinks the file and 3 fails half way; the
  // others read it plainly.
  if (mode != 7) files.files[kAnswerFileName] = std::string(file);
  files.readChunk = mode == 1 ? 7 : 1 << 16;
  files.shrink = mode == 2;

  // Short lines stay on their rows, so nothing may be drawn outside the band.
  const auto lines = referenceLines(file);
  const bool shortLines =
      std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.size() <= 34; });

  for (const Real selection : {Real(2), Real(3)}) {
    files.opens = 0;
    // Puts back the bytes that shrinking cut during the previous view.
    if (mode != 7) files.files[kAnswerFileName] = std::string(file);
    BrowserSession session(files);
    if (mode == 3) session.files().failReadsAfter = file.size() / 2;
    // 5 - selection turns 2 into 3 and 3 into 2, so both views still run, in the other order.
    session.run(control & 1 ? 5 - selection : selection, keys);
    if (!session.fault().empty()) return session.fault();
    if (shortLines) {
      const auto& before = session.before().pixels;
      const auto& after = session.screen().pixels;
      const size_t top = kContentBandTop * kScreenWidth;
      // The band's bottom row belongs to the band, so the comparison starts again one row below
      // it.
      const size_t bottom = (kContentBandBottom + 1) * kScreenWidth;
      if (!std::equal(before.begin(), before.begin() + top, after.begin()) ||
          !std::equal(before.begin() + bottom, before.end(), after.begin() + bottom))
        return "drawn outside the band";
    }
  }
  return {};
}

std::string checkScriptParser(const uint8_t* data, size_t size) {
  const std::string_view src(reinterpret_cast<const char*>(data), size);
  const auto parsed = replay::parseScript(src);
  // Text without a newline, even an empty one, has one line, so line numbers run from 1 to the
  // newlines plus one.
  const int lines = 1 + static_cast<int>(std::count(src.begin(), src.end(), '\n'));
  if (parsed.error) {
    if (!parsed.events.empty()) return "events next to an error";
    if (parsed.error->line < 1 || parsed.error->line > lines) return "an error on no line";
    return {};
  }
  for (const auto& e : parsed.events) {
    if (e.line < 1 || e.line > lines) return "an event on no line";
    if (e.kind == replay::ScriptEvent::Kind::kShot) {
      if (e.shotName.empty() || e.shotName[0] == '.' || e.shotName.find('/') != std::string::npos)
        return "a shot name that is no plain file name";
      continue;
    }
    if (e.key.empty() || e.key.size() > 2) return "a key of the wrong length";
    if (e.key.size() == 2 && e.key[0] != '\0') return "a two-byte key without the zero byte";
    // Written as a negation so that NaN is refused too.
    if (e.timing == replay::ScriptEvent::Timing::kAfterWait && !(e.waitSeconds >= 0))
      return "a negative wait";
  }
  return {};
}

}  // namespace vm::fuzz
