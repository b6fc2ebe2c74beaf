// Locale-aware text comparison without regard to letter case (the user's locale, through ICU).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Equality and prefix ignore letter case (full case folding).
bool TextEquals(std::u16string_view a, std::u16string_view b);
bool TextStartsWith(std::u16string_view text, std::u16string_view prefix);
// The full case folding of a text: two texts are TextEquals exactly when their foldings are equal.
std::u16string TextFold(std::u16string_view text);
// Position (0-based) of the first / last occurrence of needle ignoring case, or npos. A match
// covers whole characters ("s" is not found in "ß"); an empty needle is found at 0 / at the end.
size_t TextFind(std::u16string_view text, std::u16string_view needle);
size_t TextFindLast(std::u16string_view text, std::u16string_view needle);
bool TextContains(std::u16string_view text, std::u16string_view needle);

// Order by the collation of the user's locale, ignoring case: <0, 0 or >0.
int TextCompare(std::u16string_view a, std::u16string_view b);
// Writes into key a key whose byte order is the order of TextCompare (equal keys for equal
// texts), except where TextKeyMayMislead. The storage of key is reused: a caller that keeps one
// string for many texts allocates only while the keys grow.
void TextSortKey(std::u16string_view text, std::string& key);
// Whether TextCompare may order the text otherwise than its sort key does: ICU compares a
// combining mark that follows a character without primary weight (an ignorable one, or a
// variable one where the locale shifts them, or none at the start), and any combining mark where
// the locale weighs accents from the end (fr_CA), otherwise than its keys weigh it, and then not
// even transitively. Such a text holds such a mark.
bool TextKeyMayMislead(std::u16string_view text);
// Writes into key a rank key of a text made of ASCII characters that the locale's collation
// weighs one at a time, one byte per character: rank keys order as TextCompare among
// themselves, not against the keys of TextSortKey. False, key left unspecified, for any other
// text. For lists of plain IDs, where the collator's own keys cost most of a sort.
bool TextRankKey(std::u16string_view text, std::string& key);

}  // namespace platform
