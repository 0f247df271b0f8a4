#include "platform/web/web_store.h"

#include <emscripten.h>

// The storage itself is web_store.js (vmStore); these hand it the folder and
// wait for its answer. Every call ends within a few seconds, whatever the
// browser's storage does.
namespace {

EM_ASYNC_JS(int, vm_store_open, (const char* path), {
  const dir = UTF8ToString(path);
  try {
    FS.mkdir(dir);
    FS.chdir(dir);
  } catch (e) {
    console.error("visamestari: the answer folder cannot be set up: " + e);
    return 0;
  }
  if (!(await vmStore.open())) {
    if (Module.onStorageUnavailable) Module.onStorageUnavailable(vmStore.why());
    return 0;
  }
  return 1;
});

// what: 0 load, 1 load only when another tab wrote since, 2 flush. 1 on
// success.
EM_ASYNC_JS(int, vm_store_step, (const char* path, int what), {
  const dir = UTF8ToString(path);
  try {
    if (what == 0)
      await vmStore.load(FS, dir);
    else if (what == 1)
      await vmStore.refresh(FS, dir);
    else
      await vmStore.flush(FS, dir);
    return 1;
  } catch (e) {
    console.warn("visamestari: the browser's storage: " + e);
    return 0;
  }
});

EM_ASYNC_JS(int, vm_store_lock, (), {
  try {
    await vmStore.lock();
    return 1;
  } catch (e) {
    console.warn("visamestari: the lock of the answers: " + e);
    return 0;
  }
});

EM_JS(void, vm_store_unlock, (), { vmStore.unlock(); });

}  // namespace

namespace vm {

namespace {

class WebLock : public FileLock {
 public:
  ~WebLock() override { vm_store_unlock(); }
};

}  // namespace

bool WebStore::open(const std::string& path) {
  path_ = path;
  opened_ = vm_store_open(path.c_str()) != 0;
  return opened_ && load();
}

bool WebStore::load() {
  return opened_ && vm_store_step(path_.c_str(), 0) != 0;
}

bool WebStore::refresh() {
  return opened_ && vm_store_step(path_.c_str(), 1) != 0;
}

bool WebStore::flush() {
  return opened_ && vm_store_step(path_.c_str(), 2) != 0;
}

std::unique_ptr<FileLock> WebStore::lock() {
  if (!opened_ || !vm_store_lock()) return nullptr;
  return std::make_unique<WebLock>();
}

}  // namespace vm
