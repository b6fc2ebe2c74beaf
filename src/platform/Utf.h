// UTF-16 is the system's text; UTF-8 appears only at the edges (files, terminal, command line).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD; never fails. Each converts in place into its result, so a
// huge text is held only twice (source and result).
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// The line (from 1) of the first byte that is not valid UTF-8, or 0 when the text is valid.
int FirstInvalidUtf8Line(std::string_view text);

}  // namespace platform
