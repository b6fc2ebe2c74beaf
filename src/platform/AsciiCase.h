// ASCII letters without regard to case, for the system's own names: keywords, file extensions,
// ProgIDs, URL schemes, image keys. Every other character stands as it is. Texts of users
// compare with the locale's rules (platform/TextCompare.h).
#pragma once

#include <string>
#include <string_view>

namespace platform {

template <class Char>
constexpr Char AsciiLower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c;
}
template <class Char>
constexpr Char AsciiUpper(Char c) {
  return c >= Char('a') && c <= Char('z') ? Char(c - Char('a') + Char('A')) : c;
}

std::u16string AsciiLowered(std::u16string_view s);
std::string AsciiLowered(std::string_view s);

// The second text may be UTF-16 or ASCII.
bool AsciiEqualsIgnoringCase(std::u16string_view a, std::u16string_view b);
bool AsciiEqualsIgnoringCase(std::u16string_view a, std::string_view b);
bool AsciiEqualsIgnoringCase(std::string_view a, std::string_view b);
bool AsciiStartsWithIgnoringCase(std::u16string_view s, std::u16string_view prefix);
bool AsciiStartsWithIgnoringCase(std::u16string_view s, std::string_view prefix);

}  // namespace platform
