#include "platform/stored_file_system.h"

#include <string>

#include "platform/messages.h"

namespace vm {

namespace {

class StoredLock : public FileLock {
 public:
  StoredLock(std::unique_ptr<FileLock> store, std::unique_ptr<FileLock> folder)
      : store_(std::move(store)), folder_(std::move(folder)) {}

 private:
  // The folder's lock goes first, the store's (taken first) last.
  std::unique_ptr<FileLock> store_;
  std::unique_ptr<FileLock> folder_;
};

class StoredFileSystem : public ForwardingFileSystem {
 public:
  StoredFileSystem(FileSystem& folder, FolderStore& store)
      : ForwardingFileSystem(folder), store_(store) {}

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    // Under the lock the folder was loaded when the lock was taken.
    if (held_ == 0) store_.refresh();
    return inner_.openRead(name, result);
  }

  bool replace(const std::string& from, const std::string& to) override {
    lastError_.clear();
    if (!inner_.replace(from, to)) return false;
    if (store_.flush()) return true;
    store_.load();
    lastError_ = to + ": " + std::string(message("the stored copy could not be written"));
    return false;
  }

  std::string lastError() const override {
    return lastError_.empty() ? inner_.lastError() : lastError_;
  }

  std::unique_ptr<FileLock> lock(const std::string& name, const LockWait& keepWaiting) override {
    lastError_.clear();
    // Without the store's lock another copy could save in between: the save
    // fails instead.
    auto storeLock = store_.lock();
    if (!storeLock) {
      lastError_ = name + ": " + std::string(message("the store's lock cannot be had"));
      return nullptr;
    }
    auto folderLock = inner_.lock(name, keepWaiting);
    // A store that cannot be read now may hold a record that another copy
    // saved since this one last looked; saving from the old view would write
    // over it, so the save fails instead.
    if (!store_.load()) {
      lastError_ = name + ": " + std::string(message("the store cannot be read"));
      return nullptr;
    }
    return std::make_unique<CountedLock>(
        std::make_unique<StoredLock>(std::move(storeLock), std::move(folderLock)), held_);
  }

 private:
  FolderStore& store_;
  std::string lastError_;
  int held_ = 0;  // locks of this file system now held
};

}  // namespace

std::unique_ptr<FileSystem> makeStoredFileSystem(FileSystem& folder, FolderStore& store) {
  return std::make_unique<StoredFileSystem>(folder, store);
}

}  // namespace vm
