// Cells a text takes on a character screen, and the code points of UTF-16 text: what a host
// needs to measure text it shows in cells and to type it character by character.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Cells a character takes on a character screen: 0, 1 or 2 (East Asian wide and full-width).
int CharWidth(char32_t ch);

// The code points of UTF-16 text; lone surrogates become U+FFFD.
std::u32string CodePoints(std::u16string_view text);

// The UTF-16 code units of one code point.
std::u16string CodeUnits(char32_t ch);

// Removes the last code point of the text (both halves of a surrogate pair); nothing when empty.
void DropLastCharacter(std::u16string& text);

// Cells a text takes on a character screen.
int TextWidth(std::u16string_view text);

}  // namespace host
