// This file implements the Windows-1252 code page.
#include "platform/CodePage.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

// Codes 0x80 to 0x9F; the five codes the page leaves undefined map to the control character of
// the same number, as the Windows conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::optional<char16_t> AnsiToChar(int32_t code) {
  if (code < 0 || code > 0xFF) return std::nullopt;
  if (code >= 0x80 && code <= 0x9F) return kHighControls[code - 0x80];
  return static_cast<char16_t>(code);
}

std::optional<uint8_t> CharToAnsi(char16_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<uint8_t>(ch);
  auto it = std::find(kHighControls.begin(), kHighControls.end(), ch);
  if (it == kHighControls.end()) return std::nullopt;
  return static_cast<uint8_t>(0x80 + (it - kHighControls.begin()));
}

}  // namespace platform
