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

TEST(UploadCheck, TakesFilesOfWholeRecordsOnly) {
  const std::string two = taggedFileBytes("p", 2);
  const auto lines = [](int n, const std::string& end) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "rivi" + end;
    return out;
  };
  const struct {
    const char* name;
    std::string bytes;
    uint64_t records;
  } cases[] = {
      {"two records", two, 2},
      {"one record without its closing line", taggedRecord("a"), 1},
      {"one record with LF line ends", lines(100, "\n"), 1},
      {"two records and part of a third", two + lines(50, "\r\n"), 2},
      {"empty", "", 0},
      {"some text", "hello\r\nworld\r\n", 0},
      // 99 lines count as one record, whose last line is missing.
      {"99 lines", lines(99, "\r\n"), 0},
      {"a picture", std::string("\x89PNG\r\n\x1a\n") + std::string(300, '\0'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recordsOfOfferedFile(c.bytes), c.records);
    // An upload puts in place exactly what the check takes, and nothing else.
    MemoryFileSystem files;
    files.files[kAnswerFileName] = "vanha";
    uint64_t records = 99;
    const StoreOutcome put = replaceAnswerFile(files, c.bytes, &records);
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(put, c.records > 0 ? StoreOutcome::kDone : StoreOutcome::kNotAnswerFile);
    EXPECT_EQ(files.files[kAnswerFileName], c.records > 0 ? c.bytes : "vanha");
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
