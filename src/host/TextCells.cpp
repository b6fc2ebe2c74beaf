// This file implements the cells a text takes on a character screen and its code points.
#include "host/TextCells.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace host {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

int CharWidth(char32_t ch) {
  auto c = static_cast<UChar32>(ch);
  int8_t type = u_charType(c);
  // Control characters are settled before the other types so that each takes the one cell of its
  // replacement.
  if (type == U_CONTROL_CHAR) return 1;  // drawn as U+FFFD
  // Combining marks and format characters take no cell of their own: "e" followed by U+0301
  // measures 1 + 0 = 1.
  if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR) return 0;
  int eaw = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  return eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH ? 2 : 1;
}

std::u32string CodePoints(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char16_t u = text[i];
    // The bound is tested before the next unit is read, so a lead surrogate at the very end counts
    // as a lone one. The pair D83D DE00 becomes U+1F600 and advances by two units.
    if (U16_IS_LEAD(u) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      out.push_back(static_cast<char32_t>(U16_GET_SUPPLEMENTARY(u, text[i + 1])));
      i += 2;
    } else {
      out.push_back(U16_IS_SURROGATE(u) ? kReplacement : u);
      ++i;
    }
  }
  return out;
}

std::u16string CodeUnits(char32_t ch) {
  // Below 0x10000 one unit is enough; U+1F600 is split into D83D and DE00.
  if (ch < 0x10000) return std::u16string(1, static_cast<char16_t>(ch));
  return {static_cast<char16_t>(U16_LEAD(ch)), static_cast<char16_t>(U16_TRAIL(ch))};
}

void DropLastCharacter(std::u16string& text) {
  if (text.empty()) return;
  text.pop_back();
  // The mask keeps the top six bits, which are equal for all lead surrogates, D800 to DBFF.
  if (!text.empty() && (text.back() & 0xFC00) == 0xD800) text.pop_back();
}

int TextWidth(std::u16string_view text) {
  int width = 0;
  for (char32_t ch : CodePoints(text)) width += CharWidth(ch);
  return width;
}

}  // namespace host
