#include "platform/web/web_store.h"

#include <emscripten.h>

namespace {

EM_JS(int, vm_store_mount, (const char* path), {
  try {
    const dir = UTF8ToString(path);
    FS.mkdir(dir);
    FS.mount(IDBFS, {}, dir);
    FS.chdir(dir);
    return 1;
  } catch (e) {
    console.error("visamestari: the answer folder cannot be set up: " + e);
    return 0;
  }
});

// populate 1: the store into the folder; 0: the folder into the store. 1 on
// success.
EM_ASYNC_JS(int, vm_store_sync, (int populate), {
  return await new Promise(function(resolve) {
    try {
      FS.syncfs(
          populate != 0, function(err) { resolve(err ? 0 : 1); });
    } catch (e) {
      resolve(0);
    }
  });
});

// 1 once this tab holds the lock, 0 when the browser has no Web Locks (a page
// served over plain http from another machine).
EM_ASYNC_JS(int, vm_store_lock, (), {
  if (!navigator.locks) return 0;
  return await new Promise(function(granted) {
    navigator.locks
        .request(
            "visamestari-vastot",
            function() {
              return new Promise(function(release) {
                Module.vmReleaseLock = release;
                granted(1);
              });
            })
        .catch(function() { granted(0); });
  });
});

EM_JS(void, vm_store_unlock, (), {
  const release = Module.vmReleaseLock;
  Module.vmReleaseLock = null;
  if (release) release();
});

}  // namespace

namespace vm {

namespace {

class WebLock : public FileLock {
 public:
  ~WebLock() override { vm_store_unlock(); }
};

}  // namespace

bool WebStore::open(const std::string& path) {
  return vm_store_mount(path.c_str()) && load();
}

bool WebStore::load() {
  return vm_store_sync(1) != 0;
}

bool WebStore::flush() {
  return vm_store_sync(0) != 0;
}

std::unique_ptr<FileLock> WebStore::lock() {
  if (!vm_store_lock()) return nullptr;
  return std::make_unique<WebLock>();
}

}  // namespace vm
