/*
 * Keeps whole files as strings in a map from name to bytes. Opening for reading hands over a copy,
 * so later writes do not reach a reader that is already open. An output appends straight to the
 * map entry, so its bytes show to the next open at once, before a sync or close.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace vm {

namespace {

class MemoryInput : public InputFile {
 public:
  MemoryInput(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  long read(char* buf, size_t n) override {
    // Gives at most chunk_ bytes at once: ten bytes with a chunk of 4 come as 4, 4, 2 and then 0
    // for the end. pos_ never exceeds the size, so the subtraction cannot wrap.
    const size_t k = std::min({n, chunk_, data_.size() - pos_});
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }
  // The bytes themselves tell one state of the file from another; their
  // hash stands for the times.
  std::optional<FileIdentity> identity() override {
    FileIdentity id;
    id.size = data_.size();
    id.modifiedNs = static_cast<int64_t>(std::hash<std::string>{}(data_));
    return id;
  }
  bool seek(uint64_t offset) override {
    pos_ = static_cast<size_t>(std::min<uint64_t>(offset, data_.size()));
    return true;
  }

 private:
  std::string data_;
  size_t chunk_;
  size_t pos_ = 0;
};

class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(std::map<std::string, std::string>& files, std::string name)
      : files_(files), name_(std::move(name)), target_(files[name_]) {}
  bool write(const char* data, size_t n) override {
    target_.append(data, n);
    return true;
  }
  bool cutTo(uint64_t size) override {
    if (size < target_.size()) target_.resize(static_cast<size_t>(size));
    return true;
  }
  bool sync() override { return true; }
  bool close() override { return true; }
  // Names only: a file written anew under the same name counts as this one.
  bool isAt(const std::string& name) override { return name == name_ && files_.count(name); }

 private:
  std::map<std::string, std::string>& files_;
  std::string name_;
  // A map leaves its elements in place while others come and go, so this reference holds until the
  // file's own entry is erased; no write or cutTo may follow that. It is declared after name_
  // because its initializer reads name_.
  std::string& target_;
};

class MemoryLock : public FileLock {};

}  // namespace

std::unique_ptr<InputFile> MemoryFileSystem::openRead(const std::string& name, OpenResult& result) {
  if (unreadable.count(name)) {
    result = OpenResult::kFailed;
    return nullptr;
  }
  auto it = files.find(name);
  if (it == files.end()) {
    result = OpenResult::kMissing;
    return nullptr;
  }
  result = OpenResult::kOk;
  // A chunk of 0 would make each read return 0, which looks like the end of the file.
  return std::make_unique<MemoryInput>(it->second, std::max<size_t>(readChunk, 1));
}

std::unique_ptr<OutputFile> MemoryFileSystem::createFresh(const std::string& name,
                                                          const std::string&) {
  if (unreadable.count(name)) return nullptr;
  files[name].clear();
  return std::make_unique<MemoryOutput>(files, name);
}

bool MemoryFileSystem::remove(const std::string& name) {
  if (unreadable.count(name)) return false;
  // Erasing a name that is not there does nothing, so removing a missing file succeeds.
  files.erase(name);
  return true;
}

bool MemoryFileSystem::replace(const std::string& from, const std::string& to) {
  auto it = files.find(from);
  if (it == files.end() || unreadable.count(to)) return false;
  // The bytes are moved out first because the erase destroys the entry; replacing a name by itself
  // thus keeps its data.
  std::string data = std::move(it->second);
  files.erase(it);
  files[to] = std::move(data);
  return true;
}

// Grants each request at once and ignores the wait.
std::unique_ptr<FileLock> MemoryFileSystem::lock(const std::string&, const LockWait&) {
  return std::make_unique<MemoryLock>();
}

}  // namespace vm
