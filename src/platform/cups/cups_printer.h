#pragma once
// "LPT1:" as the user's default CUPS destination: each print-out becomes one
// plain-text job, converted from code page 850 to UTF-8 on the way.
#include <chrono>
#include <memory>

#include "platform/backend.h"
#include "platform/printer.h"

namespace vm {

// The default destination is found as every CUPS program finds it: $LPDEST
// or $PRINTER, then the lpoptions default, then the server's default; the
// server comes from $CUPS_SERVER or the client configuration. No server, no
// destination, a refused job or a failed transfer all count as a printer
// that is not ready. The whole print-out, from the look-up of the server and
// the destination to the server's word that it has the job, has one deadline
// (kPrintDeadlineSeconds unless `deadline` is given); it runs in a child
// process that is stopped then.
// A job counts as printed only once the server reports it received, with
// its document. While it waits, `window` (when given) stays live, and an end
// asked for there stops the printing at once and ends the program
// (ProgramEnd).
inline constexpr int kPrintDeadlineSeconds = 10;
std::unique_ptr<PrinterPort> makeCupsPrinter(
    Backend* window = nullptr,
    std::chrono::milliseconds deadline = std::chrono::seconds(kPrintDeadlineSeconds));

}  // namespace vm
