// Conversions between Variants, numbers and texts by the automation rules.
//
// Numbers become their shortest round-trip decimal text with "." as the decimal point; exponents
// from 15 on (7 for floats) and below -4 are written "1E+20", "1.5E-07". Booleans become "True"
// and "False", Empty the empty text or 0; Null is failure 94; objects and arrays are 13. Dates
// become "M/D/YYYY", followed by " H:MM:SS" (24 hours) when the time is not midnight; error
// values "Error 5"; infinite and undefined doubles "Infinity", "-Infinity" and "NaN".
//
// Texts become numbers with blanks around, an optional sign, a "." and an exponent, or as "&H"
// (hex) and "&O" (octal) bit patterns of the target's width ("&HFFFF" is -1 as Int16, 65535 as
// Int32); failure 6 on overflow and 13 when the text is no number. Rounding to an integer goes
// half to even (2.5 to 2, 3.5 to 4).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Variant.h"

namespace platform {

std::u16string ToText(const Variant& v);  // CStr
int16_t ToInt16(const Variant& v);        // CInt
int32_t ToInt32(const Variant& v);        // CLng
bool ToBool(const Variant& v);            // CBool; also the texts "True" and "False", any case
double ToDouble(const Variant& v);        // CDbl

// The value converted to the given scalar type, as storing into a typed array does; a date also
// reads the text form that ToText writes. Type Variant keeps the value as it is.
Variant ConvertTo(VarType type, const Variant& v);

// The decimal text of a double as ToText gives it ("0.5", "1E+20").
std::u16string NumberText(double value);
std::u16string NumberText(int64_t value);

}  // namespace platform
