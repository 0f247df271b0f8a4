#include "platform/gettext/gettext_messages.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "platform/messages.h"

namespace vm {

void useLocaleMessages(const std::string& localeDir) {
  // Only the messages follow the locale: numbers and the character classes
  // of the code page 850 texts stay as the program reads them everywhere.
  std::setlocale(LC_MESSAGES, "");
  const char* override = std::getenv("TEXTDOMAINDIR");
  if (override && *override)
    bindtextdomain(kTextDomain, override);
  else if (!localeDir.empty())
    bindtextdomain(kTextDomain, localeDir.c_str());
  // The terminal and the files get UTF-8, whatever the locale's own codeset.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  MessageCatalogue catalogue;
  catalogue.lookup = [](const char* english) -> const char* {
    return dgettext(kTextDomain, english);
  };
  catalogue.lookupFor = [](unsigned long n, const char* one, const char* many) -> const char* {
    return dngettext(kTextDomain, one, many, n);
  };
  installMessageCatalogue(catalogue);
}

}  // namespace vm
