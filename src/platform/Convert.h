// Conversions between Variants, numbers and texts by the automation rules.
//
// Numbers become their shortest decimal text with "." as the decimal point, Booleans "True" and
// "False", Empty the empty text or 0; Null is failure 94. Texts become numbers with failure 6 on
// overflow and 13 when they are no number; rounding to an integer goes half to even.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Variant.h"

namespace platform {

std::u16string ToText(const Variant& v);  // CStr
int16_t ToInt16(const Variant& v);        // CInt
int32_t ToInt32(const Variant& v);        // CLng
bool ToBool(const Variant& v);            // CBool
double ToDouble(const Variant& v);        // CDbl

// The value converted to the given scalar type, as storing into a typed array does.
Variant ConvertTo(VarType type, const Variant& v);

// The decimal text of a double as ToText gives it ("0.5", "1E+20").
std::u16string NumberText(double value);
std::u16string NumberText(int64_t value);

}  // namespace platform
