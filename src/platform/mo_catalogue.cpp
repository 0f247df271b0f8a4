/*
 * Serves translations straight from the bytes of a gettext catalogue held in memory. load checks
 * the header and every table entry once, and only then keeps the bytes, so that the lookups can
 * follow offsets without checks of their own. A lookup is a binary search in the originals, and
 * the index it finds also picks the translation. installMoCatalogue loads one shared catalogue and
 * hooks it into message and messageFor, with the English as fallback.
 */
#include "platform/mo_catalogue.h"

#include <cstdint>
#include <cstring>

#include "platform/messages.h"

namespace vm {

namespace {

constexpr uint32_t kMagic = 0x950412de;

uint32_t word(const std::string& b, size_t at, bool swapped) {
  uint32_t w = 0;
  std::memcpy(&w, b.data() + at, 4);
  if (swapped) w = (w >> 24) | ((w >> 8) & 0xff00) | ((w << 8) & 0xff0000) | (w << 24);
  return w;
}

}  // namespace

bool MoCatalogue::load(std::string bytes) {
  *this = MoCatalogue();
  if (bytes.size() < 28) return false;
  const bool swapped = word(bytes, 0, false) != kMagic;
  if (swapped && word(bytes, 0, true) != kMagic) return false;
  const size_t n = word(bytes, 8, swapped), o = word(bytes, 12, swapped),
               t = word(bytes, 16, swapped);
  // With n at most a sixteenth of the size, 8 * n is at most half of it, so neither subtraction
  // can wrap below zero.
  if (n > bytes.size() / 16 || o > bytes.size() - 8 * n || t > bytes.size() - 8 * n) return false;
  // Every entry's string, with its closing NUL, within the bytes.
  for (size_t table : {o, t})
    for (size_t i = 0; i < n; ++i) {
      const size_t length = word(bytes, table + 8 * i, swapped);
      const size_t at = word(bytes, table + 8 * i + 4, swapped);
      // `at` is tested first so that the subtraction cannot wrap; the closing NUL lets find hand
      // out a pointer into the bytes as a C string.
      if (at >= bytes.size() || length >= bytes.size() - at || bytes[at + length] != '\0')
        return false;
    }
  bytes_ = std::move(bytes);
  swapped_ = swapped;
  count_ = n;
  originals_ = o;
  translations_ = t;
  // The header is the translation of the empty message.
  const char* header = find("");
  twoForms_ = header && std::strstr(header, "plural=(n != 1);") != nullptr;
  return true;
}

std::string_view MoCatalogue::entry(size_t table, size_t i) const {
  return std::string_view(bytes_.data() + word(bytes_, table + 8 * i + 4, swapped_),
                          word(bytes_, table + 8 * i, swapped_));
}

long MoCatalogue::indexOf(std::string_view key) const {
  // msgfmt sorts the originals by their bytes.
  size_t low = 0, high = count_;
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const std::string_view e = entry(originals_, mid);
    if (e == key) return static_cast<long>(mid);
    if (e < key)
      low = mid + 1;
    else
      high = mid;
  }
  return -1;
}

const char* MoCatalogue::find(std::string_view english) const {
  const long i = indexOf(english);
  if (i < 0) return nullptr;
  const std::string_view t = entry(translations_, static_cast<size_t>(i));
  // An empty translation counts as none, so that the caller shows the English.
  return t.empty() ? nullptr : t.data();
}

const char* MoCatalogue::findFor(unsigned long n, std::string_view one,
                                 std::string_view many) const {
  if (!twoForms_) return nullptr;
  // A message with a plural is stored as its two English forms, and its
  // translations, each after a NUL.
  std::string key(one);
  key += '\0';
  key += many;
  const long i = indexOf(key);
  if (i < 0) return nullptr;
  const std::string_view forms = entry(translations_, static_cast<size_t>(i));
  const size_t split = forms.find('\0');
  // As a C string this ends at the first NUL, which closes the singular; any other n, zero too,
  // gets the text after it.
  if (n == 1) return forms.data();
  return split == std::string_view::npos ? nullptr : forms.data() + split + 1;
}

namespace {

MoCatalogue& installed() {
  static MoCatalogue catalogue;
  return catalogue;
}

}  // namespace

bool installMoCatalogue(std::string bytes) {
  // load clears the catalogue before it checks the bytes, so a failed call also drops one loaded
  // earlier.
  if (!installed().load(std::move(bytes))) return false;
  MessageCatalogue c;
  c.lookup = [](const char* english) -> const char* {
    const char* t = installed().find(english);
    return t ? t : english;
  };
  c.lookupFor = [](unsigned long n, const char* one, const char* many) -> const char* {
    const char* t = installed().findFor(n, one, many);
    return t ? t : n == 1 ? one : many;
  };
  installMessageCatalogue(c);
  return true;
}

}  // namespace vm
