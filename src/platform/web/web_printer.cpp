/*
 * Gathers a print-out's CP850 bytes in memory and, when the job is closed, hands them to the page
 * as one UTF-8 text; the reason of a failure goes into the printer's own string, which outlasts
 * the job.
 */
#include "platform/web/web_printer.h"

#include <algorithm>
#include <string>

#include "platform/cp850.h"
#include "platform/web/web_bridge.h"

namespace vm {

namespace {

class WebPrintJob : public PrintJob {
 public:
  explicit WebPrintJob(std::string& lastError) : lastError_(lastError) {}

  bool write(std::string_view bytes) override {
    bytes_.append(bytes);
    return true;
  }

  bool close() override {
    std::string text = utf8FromCp850(bytes_);
    // "A\r\nB" becomes "A\nB".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    char why[256] = {};
    if (vm_page_print(text.c_str(), why, sizeof why)) return true;
    lastError_ = why;
    return false;
  }

 private:
  // The printer's string, not a copy: the printer must outlive its jobs.
  std::string& lastError_;
  std::string bytes_;
};

class WebPrinter : public PrinterPort {
 public:
  std::unique_ptr<PrintJob> open() override {
    lastError_.clear();
    return std::make_unique<WebPrintJob>(lastError_);
  }
  std::string lastError() const override { return lastError_; }

 private:
  std::string lastError_;
};

}  // namespace

std::unique_ptr<PrinterPort> makeWebPrinter() {
  return std::make_unique<WebPrinter>();
}

}  // namespace vm
