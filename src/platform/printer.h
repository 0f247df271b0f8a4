#pragma once
// The printer behind the name "LPT1:". The print-out arrives as code page 850
// bytes; each implementation decides where they go.
#include <memory>
#include <string>
#include <string_view>

namespace vm {

class PrintJob {
 public:
  // Destroying a job that was not closed discards what was not yet sent.
  virtual ~PrintJob() = default;
  virtual bool write(std::string_view bytes) = 0;
  virtual bool close() = 0;
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // nullptr when the printer cannot be opened.
  virtual std::unique_ptr<PrintJob> open() = 0;
  // Why the last open, or the last write or close of a job, failed: one line
  // (the print system's own error text, or the file and the reason); empty
  // when nothing is known.
  virtual std::string lastError() const { return {}; }
};

// A printer that appends every byte it receives to a file.
std::unique_ptr<PrinterPort> makeFilePrinter(std::string path);
// A printer that is never ready.
std::unique_ptr<PrinterPort> makeFailingPrinter();

}  // namespace vm
