#pragma once
// The messages of the user's locale through GNU gettext, chosen as every
// GNU program chooses them: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
#include <string>

namespace vm {

// The program's text domain: its catalogues are
// LOCALEDIR/LANG/LC_MESSAGES/visamestari.mo.
inline constexpr const char* kTextDomain = "visamestari";

// Reads the locale's message category and installs the catalogue of the
// folder `localeDir` (TEXTDOMAINDIR overrides it, as for gettext's shell
// scripts; without either, the C library's own folder). A locale that is
// missing, or a language without a catalogue, leaves the messages English.
void useLocaleMessages(const std::string& localeDir);

}  // namespace vm
