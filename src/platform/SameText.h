// Whether two texts hold the same code units.
#pragma once

#include <cstring>
#include <string_view>

namespace platform {

// A compare of the bytes: std::u16string's own equality compares one code unit at a time.
inline bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

}  // namespace platform
