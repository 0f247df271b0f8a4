#pragma once
// The language of every text the game shows and prints. Finnish is the
// game's own; English is a choice. Nothing else follows the language: the
// keys, the timing, the places and colours on screen and the answer file's
// bytes are the same in both.
#include <optional>
#include <string>
#include <string_view>

namespace vm {

enum class Language { kFinnish, kEnglish };

// The text of `language` out of a screen's pair of texts.
constexpr std::string_view inLanguage(Language language, std::string_view finnish,
                                      std::string_view english) {
  return language == Language::kEnglish ? english : finnish;
}

// The language of a code as the options and the settings give it: "fi" or
// "en"; nothing for any other text.
constexpr std::optional<Language> languageOfCode(std::string_view code) {
  if (code == "fi") return Language::kFinnish;
  if (code == "en") return Language::kEnglish;
  return std::nullopt;
}

constexpr std::string_view codeOfLanguage(Language language) {
  return language == Language::kEnglish ? "en" : "fi";
}

// The settings text that keeps the player's choice: one line.
std::string languageSettingsText(Language language);

// The choice kept in `text`; nothing when the text is not one that
// languageSettingsText could have written (empty, damaged, foreign, too
// long). Unknown names are passed over, so that a later version may add
// some; a name given twice counts as damage.
std::optional<Language> parseLanguageSettings(std::string_view text);

}  // namespace vm
