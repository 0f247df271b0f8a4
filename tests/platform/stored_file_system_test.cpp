#include "platform/stored_file_system.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/memory_file_system.h"
#include "store/answer_file.h"
#include "support/fault_file_system.h"

namespace vm {
namespace {

using test::taggedRecord;

// The kept files that several copies of the program share, as the browser's
// storage is shared by its tabs.
struct SharedStore {
  std::map<std::string, std::string> kept;
  bool locked = false;
};

// One copy's view of the shared store: its folder is loaded from it and
// flushed into it whole.
class FakeStore : public FolderStore {
 public:
  FakeStore(SharedStore& shared, MemoryFileSystem& folder) : shared_(shared), folder_(folder) {}
  bool failLoad = false;
  bool failFlush = false;
  int loads = 0;

  bool load() override {
    ++loads;
    if (failLoad) return false;
    folder_.files = shared_.kept;
    return true;
  }
  bool flush() override {
    if (failFlush) return false;
    shared_.kept = folder_.files;
    return true;
  }
  std::unique_ptr<FileLock> lock() override {
    EXPECT_FALSE(shared_.locked) << "two saves at once";
    shared_.locked = true;
    struct Lock : FileLock {
      explicit Lock(bool& held) : held(held) {}
      ~Lock() override { held = false; }
      bool& held;
    };
    return std::make_unique<Lock>(shared_.locked);
  }

 private:
  SharedStore& shared_;
  MemoryFileSystem& folder_;
};

struct Copy {
  Copy(SharedStore& shared) : store(shared, folder), files(makeStoredFileSystem(folder, store)) {
    store.load();
  }
  MemoryFileSystem folder;
  FakeStore store;
  std::unique_ptr<FileSystem> files;
};

bool save(Copy& c, const std::string& tag, std::string* why = nullptr) {
  return appendRecord(*c.files, test::taggedRecordOf(tag), why);
}

TEST(StoredFileSystem, CopiesThatLoadedTheSameFileKeepEachOthersRecords) {
  SharedStore shared;
  Copy first(shared), second(shared);
  ASSERT_TRUE(save(first, "eka"));
  ASSERT_TRUE(save(second, "toka"));
  ASSERT_TRUE(save(first, "kolmas"));
  const std::string all = taggedRecord("eka") + taggedRecord("toka") + taggedRecord("kolmas");
  EXPECT_EQ(shared.kept.at("vastot.dat"), all + "\r\n");
  EXPECT_EQ(first.folder.files, shared.kept);
  EXPECT_FALSE(shared.locked);
}

TEST(StoredFileSystem, AFailedFlushIsAFailedSaveAndTheFolderIsWhatTheStoreKeeps) {
  SharedStore shared;
  Copy c(shared);
  ASSERT_TRUE(save(c, "vanha"));
  const auto before = shared.kept;
  c.store.failFlush = true;
  std::string why;
  EXPECT_FALSE(save(c, "uusi", &why));
  EXPECT_EQ(why, "vastot.dat: the stored copy could not be written");
  EXPECT_EQ(shared.kept, before);
  EXPECT_EQ(c.folder.files, before) << "the record is not shown when a reload would lose it";
  // A store that cannot be read at the save's start may hold another copy's
  // newer record: the save fails rather than write over it.
  c.store.failFlush = false;
  c.store.failLoad = true;
  shared.kept["vastot.dat"] = taggedRecord("vanha") + taggedRecord("toisen") + "\r\n";
  const auto other = shared.kept;
  EXPECT_FALSE(save(c, "uusi"));
  EXPECT_EQ(shared.kept, other);
  c.store.failLoad = false;
  EXPECT_TRUE(save(c, "uusi"));
  EXPECT_EQ(shared.kept.at("vastot.dat"),
            taggedRecord("vanha") + taggedRecord("toisen") + taggedRecord("uusi") + "\r\n");
}

}  // namespace
}  // namespace vm
