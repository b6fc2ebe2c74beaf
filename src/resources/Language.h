// The language of the texts: one value for the control's text column and the hosts' own texts.
//
// A language is a column of the text tables. Each column has its locale identifier (the
// control's Language property), its code on the command line and the locale prefix that chooses
// it; a further language joins by adding an entry to kLanguages and a column to each table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace resources {

class Language {
 public:
  static constexpr int kColumns = 2;

  static constexpr Language German() { return Language(0); }
  static constexpr Language English() { return Language(1); }

  // The language of a locale identifier (1031, 1033), of a code ("de", "en"); none for others.
  static std::optional<Language> FromLCID(int32_t lcid);
  static std::optional<Language> FromCode(std::string_view code);
  // The language of a POSIX locale name ("de_DE.UTF-8" German); English for any other.
  static Language FromLocale(std::string_view locale);
  // The language of the process's locale: LC_ALL, else LC_MESSAGES, else LANG.
  static Language FromEnvironment();
  // The language of a column; none outside 0 .. kColumns - 1.
  static constexpr std::optional<Language> OfColumn(int column) {
    if (column < 0 || column >= kColumns) return std::nullopt;
    return Language(column);
  }
  // The column the control's texts use now.
  static Language Current();

  constexpr int column() const { return column_; }
  int32_t lcid() const;
  std::string_view code() const;

  // The entry of this language's column.
  template <typename T>
  constexpr const T& pick(const std::array<T, kColumns>& columns) const {
    return columns[static_cast<size_t>(column_)];
  }

  constexpr bool operator==(const Language&) const = default;

 private:
  constexpr explicit Language(int column) : column_(column) {}
  int column_;
};

// A host text in every language, in the order of the columns.
using Texts = std::array<std::u16string_view, Language::kColumns>;

}  // namespace resources
