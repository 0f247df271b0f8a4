#pragma once
// A compiled GNU gettext catalogue (a .mo file) read from its bytes, for a
// program whose C library cannot load one: the browser build's, where the
// musl gettext of Debian's emscripten 3.1.6 stops with an out-of-bounds
// memory access in its first lookup. Everywhere else the C library's
// gettext is used (platform/gettext/).
#include <string>
#include <string_view>

namespace vm {

class MoCatalogue {
 public:
  // False, and no translations, when `bytes` is no catalogue of either byte
  // order or its tables point outside it.
  bool load(std::string bytes);
  // The translation of `english`; nullptr when the catalogue has none.
  const char* find(std::string_view english) const;
  // The translation for the count `n` of the message whose English forms
  // are `one` and `many`; nullptr when the catalogue has none, or counts
  // its forms otherwise than "plural=(n != 1)" (Finnish and English do so).
  const char* findFor(unsigned long n, std::string_view one, std::string_view many) const;

 private:
  // The string at table entry i of the table at `table`.
  std::string_view entry(size_t table, size_t i) const;
  // The index of `key` among the sorted originals, or -1.
  long indexOf(std::string_view key) const;
  std::string bytes_;
  bool swapped_ = false;
  size_t count_ = 0, originals_ = 0, translations_ = 0;
  bool twoForms_ = false;
};

// Loads `bytes` and installs it as the program's message catalogue (see
// platform/messages.h); false, and the messages stay English, when they are
// no catalogue.
bool installMoCatalogue(std::string bytes);

}  // namespace vm
