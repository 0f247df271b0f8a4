#include <cstdio>

#include "platform/printer.h"

namespace vm {

namespace {

class FileJob : public PrintJob {
 public:
  explicit FileJob(std::FILE* f) : f_(f) {}
  ~FileJob() override {
    if (f_) std::fclose(f_);
  }
  bool write(std::string_view bytes) override {
    return f_ && std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size();
  }
  bool close() override {
    std::FILE* f = f_;
    f_ = nullptr;
    return f && std::fclose(f) == 0;
  }

 private:
  std::FILE* f_;
};

class FilePrinter : public PrinterPort {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  std::unique_ptr<PrintJob> open() override {
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) return nullptr;
    return std::make_unique<FileJob>(f);
  }

 private:
  std::string path_;
};

class FailingPrinter : public PrinterPort {
 public:
  std::unique_ptr<PrintJob> open() override { return nullptr; }
};

}  // namespace

std::unique_ptr<PrinterPort> makeFilePrinter(std::string path) {
  return std::make_unique<FilePrinter>(std::move(path));
}

std::unique_ptr<PrinterPort> makeFailingPrinter() {
  return std::make_unique<FailingPrinter>();
}

}  // namespace vm
