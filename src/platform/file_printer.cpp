/*
 * Appends print-outs to a file, and also offers a printer that never opens. FilePrinter opens the
 * stream and FileJob owns it from then on; the job reports failures into the printer's error
 * string by reference, so the printer must outlive its jobs.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/printer.h"

namespace vm {

namespace {

std::string failure(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

class FileJob : public PrintJob {
 public:
  FileJob(std::FILE* f, const std::string& path, std::string& error)
      : f_(f), path_(path), error_(error) {}
  // A job dropped without close() still leaves what it wrote in the file, with errors unnoticed.
  ~FileJob() override {
    if (f_) std::fclose(f_);
  }
  bool write(std::string_view bytes) override {
    // Success may only mean buffered; a full disk can first show in close().
    if (f_ && std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size()) return true;
    error_ = failure(path_);
    return false;
  }
  bool close() override {
    std::FILE* f = f_;
    // Cleared first, because fclose ends the stream even when it fails and the destructor must not
    // close it again.
    f_ = nullptr;
    if (f && std::fclose(f) == 0) return true;
    error_ = failure(path_);
    return false;
  }

 private:
  std::FILE* f_;
  const std::string& path_;
  std::string& error_;
};

class FilePrinter : public PrinterPort {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<PrintJob> open() override {
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) {
      error_ = failure(path_);
      return nullptr;
    }
    return std::make_unique<FileJob>(f, path_, error_);
  }
  std::string lastError() const override { return error_; }

 private:
  std::string path_;
  std::string error_;
};

class FailingPrinter : public PrinterPort {
 public:
  std::unique_ptr<PrintJob> open() override { return nullptr; }
  std::string lastError() const override { return "the printer is never ready"; }
};

}  // namespace

std::unique_ptr<PrinterPort> makeFilePrinter(std::string path) {
  return std::make_unique<FilePrinter>(std::move(path));
}

std::unique_ptr<PrinterPort> makeFailingPrinter() {
  return std::make_unique<FailingPrinter>();
}

}  // namespace vm
