// This file implements the languages' identifiers and the choice of a language by locale.
#include "resources/Language.h"

#include <cstdlib>
#include <string>

#include "resources/MXResource.h"

namespace resources {

namespace {

// Maps a language to its row in kLanguages, where the row number is the language's column, and
// back. The lookups by identifier, code and locale go through Find, which returns the first
// matching row's language or nothing. The row order must therefore agree with the columns that
// OfColumn and MXResource use.
struct LanguageEntry {
  int32_t lcid;
  std::string_view code;  // the command line's code and the locale names' prefix
};

constexpr std::array<LanguageEntry, Language::kColumns> kLanguages = {{
    {1031, "de"},
    {1033, "en"},
}};

std::optional<Language> Find(auto matches) {
  for (int column = 0; column < Language::kColumns; ++column) {
    if (matches(kLanguages[static_cast<size_t>(column)])) return Language::OfColumn(column);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Language> Language::FromLCID(int32_t lcid) {
  return Find([&](const LanguageEntry& e) { return e.lcid == lcid; });
}

std::optional<Language> Language::FromCode(std::string_view code) {
  return Find([&](const LanguageEntry& e) { return e.code == code; });
}

Language Language::FromLocale(std::string_view locale) {
  std::optional<Language> found = Find(
      [&](const LanguageEntry& e) { return locale.size() >= 2 && locale.substr(0, 2) == e.code; });
  return found.value_or(English());
}

Language Language::FromEnvironment() {
  // The first variable that is set and not empty decides, even for a language without a row:
  // LC_ALL=fr_FR with LANG=de_DE gives English.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return FromLocale(value);
  }
  return English();
}

// A column that OfColumn rejects falls back to German, unlike an unknown locale, which gives
// English.
Language Language::Current() { return OfColumn(MXResource::lTextColumn()).value_or(German()); }

int32_t Language::lcid() const { return kLanguages[static_cast<size_t>(column_)].lcid; }

std::string_view Language::code() const { return kLanguages[static_cast<size_t>(column_)].code; }

}  // namespace resources
