/*
 * Looks up English texts in one process-wide catalogue and puts values into patterns. A lookup
 * whose function pointer is not set falls back to the English it was given, so messages work
 * before anything is installed. fillIn does not touch the catalogue and takes a pattern in either
 * language.
 */
#include "platform/messages.h"

namespace vm {

namespace {

MessageCatalogue& installed() {
  static MessageCatalogue catalogue;
  return catalogue;
}

}  // namespace

void installMessageCatalogue(const MessageCatalogue& catalogue) {
  installed() = catalogue;
}

const char* message(const char* english) {
  const MessageCatalogue& c = installed();
  return c.lookup ? c.lookup(english) : english;
}

const char* messageFor(unsigned long n, const char* one, const char* many) {
  const MessageCatalogue& c = installed();
  if (c.lookupFor) return c.lookupFor(n, one, many);
  return n == 1 ? one : many;
}

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size());
  auto next = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 's') {
        if (next != values.end()) out += *next++;
        ++i;
        continue;
      }
      // "%2$s": the second value, where a translation puts them in another
      // order.
      size_t j = i + 1, n = 0;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
        n = n * 10 + static_cast<size_t>(pattern[j++] - '0');
      if (j > i + 1 && j + 1 < pattern.size() && pattern[j] == '$' && pattern[j + 1] == 's') {
        // A numbered placeholder leaves `next` where it is: "%2$s %s" with the values a and b
        // gives "b a".
        if (n >= 1 && n <= values.size()) out += *(values.begin() + (n - 1));
        i = j + 1;
        continue;
      }
      if (pattern[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    // Whatever is no placeholder, such as "%d" or a final "%", is copied as it stands.
    out += pattern[i];
  }
  return out;
}

}  // namespace vm
