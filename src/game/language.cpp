#include "game/language.h"

namespace vm {

namespace {
constexpr std::string_view kName = "language=";
// A settings file of this program is a line or two; anything longer is not one.
constexpr size_t kMaxSettingsBytes = 256;
}  // namespace

std::string languageSettingsText(Language language) {
  return std::string(kName) + std::string(codeOfLanguage(language)) + "\n";
}

std::optional<Language> parseLanguageSettings(std::string_view text) {
  if (text.size() > kMaxSettingsBytes) return std::nullopt;
  std::optional<Language> found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(kName)) continue;
    const auto language = languageOfCode(line.substr(kName.size()));
    if (!language || found) return std::nullopt;
    found = language;
  }
  return found;
}

}  // namespace vm
