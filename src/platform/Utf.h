// UTF-16 is the system's text; UTF-8 appears only at the edges (files, terminal, command line).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD; never fails.
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

}  // namespace platform
