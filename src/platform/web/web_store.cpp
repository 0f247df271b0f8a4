#include "platform/web/web_store.h"

#include "platform/web/web_bridge.h"

// The storage itself is the page's (web/store.js); these hand it the folder
// and wait for its answer. Every call ends within a few seconds, whatever the
// browser's storage does.
namespace vm {

namespace {

class WebLock : public FileLock {
 public:
  ~WebLock() override { vm_page_store_unlock(); }
};

}  // namespace

bool WebStore::open(const std::string& path) {
  path_ = path;
  opened_ = vm_page_store_open(path.c_str()) != 0;
  return opened_ && load();
}

bool WebStore::load() {
  return opened_ && vm_page_store_step(path_.c_str(), 0) != 0;
}

bool WebStore::refresh() {
  return opened_ && vm_page_store_step(path_.c_str(), 1) != 0;
}

bool WebStore::flush() {
  return opened_ && vm_page_store_step(path_.c_str(), 2) != 0;
}

std::unique_ptr<FileLock> WebStore::lock() {
  if (!opened_ || !vm_page_store_lock()) return nullptr;
  return std::make_unique<WebLock>();
}

}  // namespace vm
