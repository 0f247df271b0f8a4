/*
 * Wraps each opened file so that its reads pass through beforeRead, which keeps the backend live
 * and may throw ProgramEnd. A wait for a lock throws as soon as a quit is seen; reads get a grace
 * period.
 */
#include "platform/responsive_file_system.h"

namespace vm {

namespace {

class ResponsiveInput : public ForwardingInputFile {
 public:
  ResponsiveInput(std::unique_ptr<InputFile> inner, ResponsiveFileSystem& files)
      : ForwardingInputFile(std::move(inner)), files_(files) {}
  long read(char* buf, size_t n) override {
    files_.beforeRead();
    return inner_->read(buf, n);
  }

 private:
  ResponsiveFileSystem& files_;
};

}  // namespace

void ResponsiveFileSystem::beforeRead() {
  backend_.stayResponsive();
  if (locksHeld_ > 0 || !backend_.quitRequested()) return;
  const auto now = std::chrono::steady_clock::now();
  // The grace period starts at the first read without a lock that sees the request, not at the
  // request itself: seen at 0 ms, a read at 499 ms goes on, one at 500 ms throws.
  if (!endSeen_) endSeen_ = now;
  if (now - *endSeen_ >= kEndGrace) throw ProgramEnd{};
}

std::unique_ptr<InputFile> ResponsiveFileSystem::openRead(const std::string& name,
                                                          OpenResult& result) {
  auto in = inner_.openRead(name, result);
  if (!in) return nullptr;
  return std::make_unique<ResponsiveInput>(std::move(in), *this);
}

std::unique_ptr<FileLock> ResponsiveFileSystem::lock(const std::string& name,
                                                     const LockWait& keepWaiting) {
  auto held = inner_.lock(name, [&] {
    if (backend_.quitRequested()) throw ProgramEnd{};
    backend_.idle();
    return keepWaiting();
  });
  if (!held) return nullptr;
  return std::make_unique<CountedLock>(std::move(held), locksHeld_);
}

}  // namespace vm
