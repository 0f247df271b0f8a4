#pragma once
// The command line's messages in the user's language. Each message is
// written in English where it is used, and that text is its key: a
// catalogue installed at start-up gives it in the language the user's
// locale asks for. Without one (the tests, the replay runner, the browser),
// and for a message the catalogue lacks, the English text is the message.
//
// Extracted for the translation by its calls: message("..."),
// messageFor(n, "...", "...") and, for a text kept in a table and looked up
// later, messageId("...").
#include <initializer_list>
#include <string>
#include <string_view>

namespace vm {

struct MessageCatalogue {
  // The message for `english`; never null.
  const char* (*lookup)(const char* english) = nullptr;
  // The message for a count `n`: `one` and `many` are the English singular
  // and plural.
  const char* (*lookupFor)(unsigned long n, const char* one, const char* many) = nullptr;
};

// Installed once, before the first message; an empty catalogue is English.
void installMessageCatalogue(const MessageCatalogue& catalogue);

const char* message(const char* english);
// Marks a text of a table for the translation; message() looks it up.
constexpr const char* messageId(const char* english) {
  return english;
}
const char* messageFor(unsigned long n, const char* one, const char* many);

// `pattern` with each "%s" replaced by the next of `values`, each "%N$s" by
// value N (from 1), and "%%" by "%"; a placeholder without a value is left
// out.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace vm
