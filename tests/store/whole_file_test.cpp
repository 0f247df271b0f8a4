// The answer file moved whole between the program and the outside: what an
// upload may put in place, and the download and upload going through the
// lock and the one way the file changes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/memory_file_system.h"
#include "platform/stored_file_system.h"
#include "store/answer_file.h"
#include "support/fault_file_system.h"

namespace vm {
namespace {

using test::taggedFileBytes;
using test::taggedRecord;

// Only a file the game could have written: whole records of CR LF lines the
// answer editor can type, within its lengths.
TEST(UploadCheck, TakesOnlyWhatTheGameCouldHaveWritten) {
  const std::string two = taggedFileBytes("p", 2);
  const auto lines = [](int n, const std::string& end) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "rivi" + end;
    return out;
  };
  // Record 1 of `two` with line `at` (from 1) made `text`.
  const auto withLine = [&](int at, const std::string& text) {
    std::string out;
    for (int i = 1; i <= 100; ++i) out += (i == at ? text : std::string("x")) + "\r\n";
    return out + "\r\n";
  };
  const struct {
    const char* name;
    std::string bytes;
    OfferFault fault;
    uint64_t line;
    uint64_t records;
  } cases[] = {
      {"two records", two, OfferFault::kNone, 0, 2},
      {"one record without its closing line", taggedRecord("a"), OfferFault::kNone, 0, 1},
      {"the editor's longest lines and its bytes", withLine(1, "12345678"), OfferFault::kNone, 0,
       1},
      {"answer of 68 bytes, 0x20 and 0xA5", withLine(2, std::string(66, 'a') + " \xA5"),
       OfferFault::kNone, 0, 1},
      {"empty", "", OfferFault::kNoRecord, 0, 0},
      {"the closing line alone", "\r\n", OfferFault::kNoRecord, 0, 0},
      {"LF line ends", lines(100, "\n"), OfferFault::kLineEnd, 1, 0},
      {"a lone CR", withLine(5, "a\rb"), OfferFault::kLineEnd, 5, 0},
      {"no line end at the end", two.substr(0, two.size() - 4), OfferFault::kLineEnd, 200, 0},
      {"a tab", withLine(3, "a\tb"), OfferFault::kByte, 3, 0},
      {"a byte above 0xA5", withLine(4, "\xE4"), OfferFault::kByte, 4, 0},
      {"an empty answer", withLine(7, ""), OfferFault::kEmptyLine, 7, 0},
      {"a name of 9 bytes", withLine(1, "123456789"), OfferFault::kNameTooLong, 1, 0},
      {"an answer of 69 bytes", withLine(100, std::string(69, 'a')), OfferFault::kLineTooLong, 100,
       0},
      {"two records and part of a third", two.substr(0, two.size() - 2) + lines(50, "\r\n"),
       OfferFault::kCutRecord, 201, 0},
      {"99 lines", lines(99, "\r\n"), OfferFault::kCutRecord, 1, 0},
      {"lines after the closing line", two + "rivi\r\n", OfferFault::kCutRecord, 201, 0},
      {"a picture", std::string("\x89PNG\r\n\x1a\n") + std::string(300, '\0'), OfferFault::kByte, 2,
       0},
      {"above 64 MiB", std::string(kLargestOfferedFile + 1, 'a'), OfferFault::kTooLarge, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OfferCheck got = checkOfferedFile(c.bytes);
    EXPECT_EQ(got.fault, c.fault);
    EXPECT_EQ(got.line, c.line);
    EXPECT_EQ(got.records, c.records);
    EXPECT_EQ(recordsOfOfferedFile(c.bytes), c.records);
    // An upload puts in place exactly what the check takes, and nothing else;
    // an add takes the same files.
    MemoryFileSystem files;
    files.files[kAnswerFileName] = "vanha";
    uint64_t records = 99;
    const StoreOutcome put = replaceAnswerFile(files, c.bytes, &records);
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(put, c.records > 0 ? StoreOutcome::kDone : StoreOutcome::kNotAnswerFile);
    EXPECT_EQ(files.files[kAnswerFileName], c.records > 0 ? c.bytes : "vanha");
    EXPECT_EQ(files.files.count("vastot.tmp"), 0u);
    if (c.records == 0) {
      MemoryFileSystem none;
      none.files[kAnswerFileName] = two;
      EXPECT_EQ(addOfferedFile(none, c.bytes).outcome, StoreOutcome::kNotAnswerFile);
      EXPECT_EQ(none.files[kAnswerFileName], two);
    }
  }
}

// An add puts the offer's records after the stored ones, leaving out those
// already stored, and adds to nothing but whole records of the game's form.
TEST(UploadCheck, AddKeepsTheStoredRecordsAndLeavesOutTheKnownOnes) {
  const std::string p1 = taggedRecord("p1"), p2 = taggedRecord("p2"), q1 = taggedRecord("q1");
  const struct {
    const char* name;
    bool stored;
    std::string before;
    std::string offer;
    StoreOutcome outcome;
    std::string after;
    uint64_t added, skipped;
  } cases[] = {
      {"to no file", false, "", p1 + p2 + "\r\n", StoreOutcome::kDone, p1 + p2 + "\r\n", 2, 0},
      {"to an empty file", true, "", p1 + "\r\n", StoreOutcome::kDone, p1 + "\r\n", 1, 0},
      {"after stored ones", true, p1 + "\r\n", q1 + "\r\n", StoreOutcome::kDone, p1 + q1 + "\r\n",
       1, 0},
      {"the same file again adds nothing", true, p1 + p2 + "\r\n", p1 + p2 + "\r\n",
       StoreOutcome::kDone, p1 + p2 + "\r\n", 0, 2},
      {"some known, in the offer's order", true, p1 + "\r\n", q1 + p1 + p2, StoreOutcome::kDone,
       p1 + q1 + p2 + "\r\n", 2, 1},
      {"to a stored file without its closing line", true, p1, q1 + "\r\n", StoreOutcome::kDone,
       p1 + q1 + "\r\n", 1, 0},
      {"to a stored file that is no answer file", true, "kuva\r\n", q1 + "\r\n",
       StoreOutcome::kDamaged, "kuva\r\n", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    if (c.stored) files.files[kAnswerFileName] = c.before;
    const AddResult got = addOfferedFile(files, c.offer);
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(got.added, c.added);
    EXPECT_EQ(got.skipped, c.skipped);
    if (c.outcome == StoreOutcome::kDone || c.stored) {
      EXPECT_EQ(files.files[kAnswerFileName], c.after);
    }
    EXPECT_EQ(files.files.count("vastot.tmp"), 0u);
  }
}

// The browser's storage as a folder kept elsewhere: loaded under the lock,
// flushed after the rename, with a flush that can fail.
class KeptElsewhere : public FolderStore {
 public:
  explicit KeptElsewhere(MemoryFileSystem& folder) : folder_(folder) {}
  std::map<std::string, std::string> kept;
  bool failFlush = false;
  int locks = 0;
  bool load() override {
    folder_.files = kept;
    return true;
  }
  bool flush() override {
    if (failFlush) return false;
    kept = folder_.files;
    return true;
  }
  std::unique_ptr<FileLock> lock() override {
    ++locks;
    return std::make_unique<FileLock>();
  }

 private:
  MemoryFileSystem& folder_;
};

TEST(WholeFile, DownloadAndUploadTakeTheLockAndSeeAndKeepWhatIsStored) {
  MemoryFileSystem folder;
  KeptElsewhere store(folder);
  const auto files = makeStoredFileSystem(folder, store);
  std::string bytes = "x";
  EXPECT_EQ(readAnswerFile(*files, bytes), StoreOutcome::kMissing);
  EXPECT_EQ(bytes, "");

  // Another tab saved since this one last looked: the download sees it.
  store.kept[kAnswerFileName] = taggedFileBytes("toisen", 2);
  EXPECT_EQ(readAnswerFile(*files, bytes), StoreOutcome::kDone);
  EXPECT_EQ(bytes, taggedFileBytes("toisen", 2));
  EXPECT_EQ(store.locks, 2);

  // An upload is stored; one whose flush fails is not, and the folder shows
  // what the store keeps.
  const std::string upload = taggedFileBytes("uusi", 3);
  EXPECT_EQ(replaceAnswerFile(*files, upload), StoreOutcome::kDone);
  EXPECT_EQ(store.kept[kAnswerFileName], upload);
  store.failFlush = true;
  std::string why;
  EXPECT_EQ(replaceAnswerFile(*files, taggedFileBytes("hukka", 1), nullptr, &why),
            StoreOutcome::kFailed);
  EXPECT_EQ(why, "vastot.dat: the stored copy could not be written");
  EXPECT_EQ(store.kept[kAnswerFileName], upload);
  EXPECT_EQ(folder.files[kAnswerFileName], upload);
  EXPECT_EQ(folder.files.count("vastot.tmp"), 0u);
}

TEST(WholeFile, AFailingReadIsNoDownload) {
  MemoryFileSystem inner;
  inner.files[kAnswerFileName] = taggedFileBytes("p", 2);
  test::FaultFileSystem files(inner);
  files.failAt(3);  // the first read after the lock and the open
  std::string bytes;
  std::string why;
  EXPECT_EQ(readAnswerFile(files, bytes, &why), StoreOutcome::kFailed);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(why, "vastot.dat: the file cannot be read");
}

}  // namespace
}  // namespace vm
