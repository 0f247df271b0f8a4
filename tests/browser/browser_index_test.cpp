// The reads of the answer browser through the files the program itself uses
// (its responsive layer over the real file system), counted below that
// layer: once the records are counted, a key reads only the records it shows
// and entering a view again reads nothing, however long the file is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "platform/keyboard.h"
#include "platform/posix/posix_file_system.h"
#include "store/answer_file.h"
#include "store/record_index.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::TempDir;

// What one opening of a file read: calls and bytes.
struct Opening {
  long calls = 0;
  uint64_t bytes = 0;
};

// Passes everything on and notes the reads made through each file opened.
class CountingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::vector<Opening> openings;

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    auto in = inner_.openRead(name, result);
    if (!in) return in;
    openings.emplace_back();
    return std::make_unique<Counted>(std::move(in), *this, openings.size() - 1);
  }

 private:
  class Counted : public ForwardingInputFile {
   public:
    Counted(std::unique_ptr<InputFile> inner, CountingFileSystem& fs, size_t at)
        : ForwardingInputFile(std::move(inner)), fs_(fs), at_(at) {}
    long read(char* buf, size_t n) override {
      const long k = inner_->read(buf, n);
      Opening& o = fs_.openings[at_];
      ++o.calls;
      if (k > 0) o.bytes += static_cast<uint64_t>(k);
      return k;
    }

   private:
    CountingFileSystem& fs_;
    size_t at_;
  };
};

constexpr int kRecords = 2000;

// Whether the file system offers an identity for the file, which it does
// only once the file has been quiet for a moment (a file that changed just
// now may change again unseen within the same tick of the file clock).
bool waitUntilQuiet(FileSystem& files) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    OpenResult opened;
    auto in = files.openRead(kAnswerFileName, opened);
    if (in && in->identity()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

TEST(BrowserThroughProgramFiles, AKeyReadsOnlyTheRecordsItShowsAndAnEntryAgainNothing) {
  TempDir dir;
  const std::string bytes = test::answerFileBytes(kRecords);
  test::writeFile(dir.file(kAnswerFileName), bytes);
  auto posix = makePosixFileSystem(dir.path());
  ASSERT_TRUE(waitUntilQuiet(*posix));

  // Each case walks to the far end of a view, then presses a key that only
  // redraws, and says how much that last key may read: the records it shows
  // and a buffer's worth around them, nothing like the file (1.9 MB).
  struct Case {
    const char* what;
    Real selection;
    Text walk;  // the key pressed to get to the far end
    int presses;
    uint64_t mostBytes;
  };
  const Case cases[] = {
      {"a key in the chooser at the last player", 2, kKeyRight, kRecords - 1, 8 * 1024},
      {"a key by question at the last window of players", 3, kKeyDown, kRecords - 10, 16 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingFileSystem counting(*posix);
    fuzz::BrowserSession session(counting);
    std::vector<fuzz::SessionKey> keys(static_cast<size_t>(c.presses), {c.walk, 1});
    keys.push_back({Text("x"), 1});
    session.run(c.selection, keys);
    ASSERT_TRUE(session.fault().empty()) << session.fault();
    ASSERT_EQ(session.keysTaken(), keys.size());
    ASSERT_EQ(session.program().state.recordCount, kRecords);
    // The first opening counts the records, reading the file once.
    ASSERT_GE(counting.openings.size(), 2u);
    EXPECT_EQ(counting.openings.front().bytes, bytes.size());
    const Opening last = counting.openings.back();
    EXPECT_GT(last.bytes, 0u);
    EXPECT_LE(last.bytes, c.mostBytes);
    EXPECT_LE(last.calls, 3) << "read calls";

    // Entering the view again: the count is kept for the unchanged file, and
    // the first screen reads its records only.
    counting.openings.clear();
    session.run(c.selection, {});
    ASSERT_TRUE(session.fault().empty()) << session.fault();
    ASSERT_GE(counting.openings.size(), 2u);
    EXPECT_EQ(counting.openings[0].bytes, 0u) << "the count read the file again";
    EXPECT_LE(counting.openings[1].bytes, c.mostBytes) << "the first screen";
  }
}

}  // namespace
}  // namespace vm
