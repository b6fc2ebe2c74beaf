// Character codes of the system's ANSI code page (Windows-1252).
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The character whose code in the code page is `code` (0 to 255); none for other codes.
std::optional<char16_t> AnsiToChar(int32_t code);
// The code of a character in the code page; none when the page has no such character.
std::optional<uint8_t> CharToAnsi(char16_t ch);

}  // namespace platform
