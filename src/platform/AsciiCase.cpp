// This file implements the comparisons of ASCII letters without regard to case.
#include "platform/AsciiCase.h"

#include <algorithm>

namespace platform {
namespace {

// The two views may have different character types. Passing both ends of both ranges makes
// std::equal compare the lengths as well, so "ab" and "abc" differ and neither range is read past
// its end.
template <class A, class B>
bool EqualsFolded(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](A x, B y) {
    return AsciiLower(static_cast<char16_t>(x)) ==
           AsciiLower(static_cast<char16_t>(static_cast<std::make_unsigned_t<B>>(y)));
  });
}

// Works on a copy, one unit at a time, so the result has the length of the input and the caller's
// text stays unchanged.
template <class Char>
std::basic_string<Char> Lowered(std::basic_string_view<Char> s) {
  std::basic_string<Char> out(s);
  for (Char& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace

std::u16string AsciiLowered(std::u16string_view s) { return Lowered(s); }
std::string AsciiLowered(std::string_view s) { return Lowered(s); }

bool AsciiEqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return EqualsFolded(a, b);
}
// Compares each UTF-16 unit with one byte; UTF-8 is not decoded, so b should be plain ASCII such
// as a literal.
bool AsciiEqualsIgnoringCase(std::u16string_view a, std::string_view b) {
  return EqualsFolded(a, b);
}
bool AsciiEqualsIgnoringCase(std::string_view a, std::string_view b) { return EqualsFolded(a, b); }

bool AsciiStartsWithIgnoringCase(std::u16string_view s, std::u16string_view prefix) {
  // The length test comes first, so a text shorter than the prefix fails at once. An empty prefix
  // matches every text.
  return s.size() >= prefix.size() && EqualsFolded(s.substr(0, prefix.size()), prefix);
}
bool AsciiStartsWithIgnoringCase(std::u16string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsFolded(s.substr(0, prefix.size()), prefix);
}

}  // namespace platform
