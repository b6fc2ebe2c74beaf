// This file implements the UTF-8 / UTF-16 conversions with ICU.
#include "platform/Utf.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace platform {

namespace {
constexpr UChar32 kReplacement = 0xFFFD;
}

std::u16string FromUtf8(std::string_view utf8) {
  // A UTF-8 text never has fewer bytes than its UTF-16 form has code units.
  std::u16string out(utf8.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), kReplacement, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  // Measured first, so that the result is allocated once at its size.
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  const auto* source = reinterpret_cast<const UChar*>(utf16.data());
  const auto units = static_cast<int32_t>(utf16.size());
  u_strToUTF8WithSub(nullptr, 0, &length, source, units, kReplacement, nullptr, &status);
  std::string out(static_cast<size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), length, &length, source, units, kReplacement, nullptr, &status);
  if (U_FAILURE(status)) out.clear();
  return out;
}

int FirstInvalidUtf8Line(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  int line = 1;
  for (int64_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return line;
    if (c == '\n') ++line;
  }
  return 0;
}

}  // namespace platform
