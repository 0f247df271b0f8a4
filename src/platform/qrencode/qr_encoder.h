#pragma once
// QR codes through libqrencode.
#include <optional>
#include <string>

#include "platform/qr_text.h"

namespace vm {

// `text` as a QR code of 8-bit bytes at error correction level M (a
// scratched or badly lit screen still reads); nullopt when it is too long
// for any version of the code.
std::optional<QrModules> encodeQr(const std::string& text);

}  // namespace vm
