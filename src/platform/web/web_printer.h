#pragma once
#include <memory>

#include "platform/printer.h"

namespace vm {

// The browser's print dialog, in the browser build: a print-out opens a
// print view of its own (a pop-up window holding the lines as UTF-8 text in
// a monospace font) and asks the browser to print it. A blocked pop-up, or a
// browser without a print function, is a printer that failed.
std::unique_ptr<PrinterPort> makeWebPrinter();

}  // namespace vm
