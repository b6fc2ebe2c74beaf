// The typed literal form of Variants: a text that names a value's type and value exactly, for
// settings files and scripts. Parsing a formatted literal gives back an identical Variant.
//
//   Empty   Null   Nothing   True   False
//   255%  Int16      1031&  Int32      -5^  Int64      12.3456@  Currency (up to 4 decimals)
//   1.5#  Double     1.1!   Float      (shortest round-trip decimal; also -0#, Infinity#,
//                                       -Infinity#, NaN#, and NaN(&H7FF0000000000001)# for a
//                                       NaN with another bit pattern)
//   Byte(255)   Int8(-1)   UInt16(65535)   UInt32(7)   UInt64(18446744073709551615)
//   Date(36526.5)  (the date's serial number)       Error(5)
//   "text"  with the escapes \" \\ \n \r \t and \u{HEX} for any code point; other characters
//           stand as they are
//   Array(0 To 2)[1&, "a", Empty]                    an array of Variants
//   Array(1 To 2, 0 To 1) As Int32[1&, 2&, 3&, 4&]   a typed array; elements in storage order
//                                                    (first index fastest), of exactly that type
//
// Keywords and type names ignore case; blanks (space, tab, line breaks) may stand between
// tokens. Arrays nest up to kMaxLiteralDepth levels.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Variant.h"

namespace platform {

inline constexpr int kMaxLiteralDepth = 64;

// The literal of a value. An object other than Nothing is failure 13; arrays nested deeper than
// kMaxLiteralDepth are failure 5.
std::u16string FormatLiteral(const Variant& v);

// The value of the literal that fills text from position start on (blanks around it allowed).
// A malformed literal is failure 5 with the description
// "Invalid literal at column <n>: <what is wrong>", columns counting characters of text from 1.
Variant ParseLiteral(std::u16string_view text, size_t start = 0);

// Reads the literal at pos (blanks before it skipped) and moves pos right after it; failures as
// for ParseLiteral. For lists of literals.
Variant ParseLiteralAt(std::u16string_view text, size_t& pos);

}  // namespace platform
