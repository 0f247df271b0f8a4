#pragma once
// "LPT1:" as the user's default CUPS destination: each print-out becomes one
// plain-text job, converted from code page 850 to UTF-8 on the way.
#include <memory>

#include "platform/printer.h"

namespace vm {

// The default destination is found as every CUPS program finds it: $LPDEST
// or $PRINTER, then the lpoptions default, then the server's default; the
// server comes from $CUPS_SERVER or the client configuration. No server, no
// destination, a refused job or a failed transfer all count as a printer
// that is not ready. Every step gives up within a few seconds.
std::unique_ptr<PrinterPort> makeCupsPrinter();

}  // namespace vm
