#include "platform/qrencode/qr_encoder.h"

#include <qrencode.h>

namespace vm {

std::optional<QrModules> encodeQr(const std::string& text) {
  // 8-bit mode: the link's bytes as they are, in any case.
  QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
  if (!code) return std::nullopt;
  QrModules m;
  m.size = code->width;
  m.dark.resize(static_cast<size_t>(code->width) * static_cast<size_t>(code->width));
  // Bit 0 of each byte is the module's colour; the others say what it is for.
  for (size_t i = 0; i < m.dark.size(); ++i) m.dark[i] = (code->data[i] & 1) != 0;
  QRcode_free(code);
  return m;
}

}  // namespace vm
