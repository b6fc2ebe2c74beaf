// This file implements the conversions between Variants, numbers and texts.
#include "platform/Convert.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/AsciiCase.h"
#include "platform/ComError.h"

namespace platform {

namespace {

// Wide enough for every 64-bit signed and unsigned value.
using Wide = __int128;

// The texts written here are ASCII, so each byte is one code unit.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// ---- numbers to text ----

// Shortest round-trip digits written as the automation library does: plain decimals for
// exponents from -5 to maxPlainExponent, else "d.dddE+XX".
std::string FormatShortest(const char* first, const char* last, int maxPlainExponent) {
  std::string sci(first, last);  // "-d.ddde+XX"
  // These texts hold no exponent, so they must leave before the search for 'e' and the std::stoi
  // below.
  if (sci.find("nan") != std::string::npos) return "NaN";
  if (sci.find("inf") != std::string::npos) return sci[0] == '-' ? "-Infinity" : "Infinity";
  bool negative = sci[0] == '-';
  size_t e = sci.find('e');
  int exponent = std::stoi(sci.substr(e + 1));
  std::string digits;
  // Collects the digits without sign and point: "-1.2345e+03" gives "12345" with exponent 3.
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (sci[i] != '.') digits += sci[i];
  }
  if (digits == "0") return "0";  // also for -0
  std::string out = negative ? "-" : "";
  // 0.0001 has exponent -4 and stays plain, while 0.00001 becomes "1E-05". The exponent is padded
  // to two digits but may have three, as in "1E+100".
  if (exponent > maxPlainExponent || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    std::string mag = std::to_string(std::abs(exponent));
    if (mag.size() < 2) mag.insert(0, "0");
    return out + "E" + (exponent < 0 ? "-" : "+") + mag;
  }
  // For 0.015 the exponent is -2 and the digits are "15", so one zero goes between the point and
  // the digits.
  if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + digits;
  size_t whole = static_cast<size_t>(exponent) + 1;
  // 1200 has digits "12" and exponent 3, so whole is 4 and two zeros are appended. 1234.5 has more
  // digits than whole and gets its point after the fourth.
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

std::u16string DoubleText(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  // With 14 as the limit, 100000000000000 is written out and the next power of ten becomes
  // "1E+15".
  return Widen(FormatShortest(buf, r.ptr, 14));
}

// Formats the float itself and not its double value: the shortest digits of 0.1f are "0.1",
// whereas those of the same value as a double would run to many more places.
std::u16string FloatText(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  return Widen(FormatShortest(buf, r.ptr, 6));
}

std::u16string CurrencyText(int64_t tenThousandths) {
  // Negates in unsigned arithmetic, because -INT64_MIN does not fit in int64_t.
  uint64_t mag = tenThousandths < 0 ? 0 - static_cast<uint64_t>(tenThousandths)
                                    : static_cast<uint64_t>(tenThousandths);
  std::string out = (tenThousandths < 0 ? "-" : "") + std::to_string(mag / 10000);
  // Adding 10000 and dropping the leading 1 keeps the zeros in front: a remainder of 500 becomes
  // "0500", then "05" once the trailing zeros go.
  std::string frac = std::to_string(mag % 10000 + 10000).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "." + frac;
  return Widen(out);
}

// ---- dates ----

constexpr double kMinDate = -657434.0;  // 1/1/100
constexpr double kMaxDate = 2958466.0;  // 1/1/10000, excluded
// Day 0 of the date numbers, 12/30/1899; whole days are counted from here in both directions.
constexpr std::chrono::sys_days kDateZero{std::chrono::year{1899} / 12 / 30};

// "M/D/YYYY", followed by " H:MM:SS" (24 hours) when the time of day is not midnight.
std::u16string DateText(double oaDate) {
  // Written as a negated range test so that NaN, which fails each comparison, is refused too.
  if (!(oaDate >= kMinDate && oaDate < kMaxDate)) Raise(err::kOverflow);
  // The fraction counts forward from midnight even for negative dates, hence trunc and fabs
  // instead of floor: -1.25 is day -1 at 6:00, "12/29/1899 6:00:00". ParseDateText relies on the
  // same rule.
  double dayPart = std::trunc(oaDate);
  auto seconds = static_cast<int64_t>(std::llround(std::fabs(oaDate - dayPart) * 86400.0));
  auto days = static_cast<int>(dayPart);
  if (seconds == 86400) {  // rounding reached the next midnight
    seconds = 0;
    ++days;
  }
  std::chrono::year_month_day ymd{kDateZero + std::chrono::days{days}};
  std::string out = std::to_string(static_cast<unsigned>(ymd.month())) + "/" +
                    std::to_string(static_cast<unsigned>(ymd.day())) + "/" +
                    std::to_string(static_cast<int>(ymd.year()));
  if (seconds != 0) {
    // Pads to two digits: 5 becomes 105, then "05". The hour is left unpadded, so 3661 seconds
    // give " 1:01:01".
    auto two = [](int64_t n) { return std::to_string(n + 100).substr(1); };
    out += " " + std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" +
           two(seconds % 60);
  }
  return Widen(out);
}

// The form DateText writes; none when the text has another form.
std::optional<double> ParseDateText(std::string_view s) {
  // Unsigned targets make std::from_chars refuse a minus sign in these fields; a negative year is
  // refused by the range test further down.
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int year = 0;
  const char* p = s.data();
  const char* end = p + s.size();
  // Reads one number at p and then the separator, moving p past both. A separator of 0 means that
  // none is required, and the caller looks at what follows.
  auto number = [&](auto& out, char sep) {
    auto r = std::from_chars(p, end, out);
    if (r.ec != std::errc() || r.ptr == p) return false;
    p = r.ptr;
    if (sep == 0) return true;
    if (p == end || *p != sep) return false;
    ++p;
    return true;
  };
  if (!number(month, '/') || !number(day, '/') || !number(year, 0)) return std::nullopt;
  if (p != end) {
    // The time may end after the minutes, so "1/2/2000 3:04" is accepted although DateText writes
    // the seconds as well.
    if (*p++ != ' ' || !number(hour, ':') || !number(minute, 0)) return std::nullopt;
    if (p != end && (*p++ != ':' || !number(second, 0))) return std::nullopt;
    if (p != end || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{month},
                                  std::chrono::day{day}};
  // ok() refuses days that the month lacks, such as 2/30. The years 100 to 9999 match kMinDate and
  // kMaxDate.
  if (!ymd.ok() || year < 100 || year > 9999) return std::nullopt;
  double days = static_cast<double>((std::chrono::sys_days{ymd} - kDateZero).count());
  double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before day 0 the time is subtracted, the inverse of the split in DateText: day -1 at 6:00 is
  // -1 - 0.25 = -1.25.
  return days < 0 ? days - time : days + time;
}

// ---- texts to numbers ----

// A number read from a text. "&H" and "&O" texts keep their bit pattern, so that "&HFFFF" is
// -1 as a 16-bit integer but 65535 as a 32-bit one.
struct TextNumber {
  // Integer keeps whole numbers exact where a double would lose digits. Radix leaves the sign open
  // until IntegerOf knows the width of the target.
  enum Kind { Radix, Integer, Real } kind = Real;
  uint64_t bits = 0;  // Radix
  Wide integer = 0;   // Integer
  double real = 0;    // Real, and the value of every kind
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Strips blanks and tabs at both ends. Any character from 0x80 on is failure 13, so the parsers
// can work on plain bytes.
std::string TrimmedAscii(const std::u16string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string out;
  for (size_t i = b; i < e; ++i) {
    if (text[i] >= 0x80) Raise(err::kTypeMismatch);
    out += static_cast<char>(text[i]);
  }
  return out;
}

TextNumber ParseRadix(std::string_view digits, int base) {
  TextNumber n;
  n.kind = TextNumber::Radix;
  if (digits.empty()) Raise(err::kTypeMismatch);
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n.bits, base);
  // Tested before the overflow: std::from_chars moves past all matching digits even when the value
  // is too large, so a stray character is failure 13 whatever the length of the text.
  if (r.ptr != digits.data() + digits.size()) Raise(err::kTypeMismatch);
  if (r.ec == std::errc::result_out_of_range) Raise(err::kOverflow);
  n.real = static_cast<double>(n.bits);
  return n;
}

// For a decimal text outside the range of doubles: whether it is too large rather than too small.
bool IsBeyondOne(std::string_view s) {
  // std::from_chars reports too large and too small with the same code, so the decimal order of
  // the first nonzero digit has to tell them apart. The caller has checked the syntax, so an "e"
  // is followed by at least one digit.
  size_t e = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, e);
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view x = s.substr(e + 1);
    bool negative = x[0] == '-';
    if (x[0] == '+' || x[0] == '-') x.remove_prefix(1);
    if (x.size() > 6) x = "999999";  // saturate: any such exponent decides alone
    std::from_chars(x.data(), x.data() + x.size(), exponent);
    if (negative) exponent = -exponent;
  }
  size_t point = std::min(mantissa.find('.'), mantissa.size());
  size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;
  // The power of ten of the first nonzero digit: 2 for "123.4" and -3 for "0.001".
  long order =
      first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
  return order + exponent > 0;
}

// Optional sign, digits with an optional ".", an optional exponent; blanks around.
TextNumber ParseNumberText(const std::u16string& text) {
  std::string s = TrimmedAscii(text);
  // A bare "&H" is too short for this branch and fails below as a text without digits.
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
    return ParseRadix(std::string_view(s).substr(2), 16);
  }
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'O' || s[1] == 'o')) {
    return ParseRadix(std::string_view(s).substr(2), 8);
  }
  size_t i = s.size() > 0 && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  size_t mantissa = 0;
  bool integral = true;
  // Moves i past a run of digits and returns its length, so that the caller can insist on at least
  // one.
  auto digits = [&] {
    size_t n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++n;
    return n;
  };
  mantissa += digits();
  // Either side of the point may be empty, so "5." and ".5" are numbers while "." alone is failure
  // 13. A point or an exponent makes the text Real even if its value is whole.
  if (i < s.size() && s[i] == '.') ++i, integral = false, mantissa += digits();
  if (mantissa == 0) Raise(err::kTypeMismatch);
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i, integral = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) Raise(err::kTypeMismatch);
  }
  if (i != s.size()) Raise(err::kTypeMismatch);
  // std::from_chars accepts a leading minus but no plus, so the plus is skipped.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  const char* last = s.data() + s.size();
  TextNumber n;
  uint64_t magnitude = 0;
  const char* digitsFirst = first + (*first == '-' ? 1 : 0);
  // Digits that do not fit in 64 bits fall through and are read as a double.
  if (integral && std::from_chars(digitsFirst, last, magnitude).ec == std::errc()) {
    n.kind = TextNumber::Integer;
    n.integer = *first == '-' ? -Wide{magnitude} : Wide{magnitude};
    n.real = static_cast<double>(n.integer);
    return n;
  }
  auto r = std::from_chars(first, last, n.real);
  if (r.ec == std::errc::result_out_of_range) {
    if (IsBeyondOne(std::string_view(first, last))) Raise(err::kOverflow);
    n.real = 0;  // too small for a double
  }
  return n;
}

// ---- numbers to integers ----

struct IntRange {
  // Wide bounds let INT64_MIN and UINT64_MAX be compared with the same signed type.
  Wide lo;
  Wide hi;
  int bits;
  bool isSigned;
};

IntRange RangeOf(VarType type) {
  switch (type) {
    case VarType::Int8:
      return {INT8_MIN, INT8_MAX, 8, true};
    case VarType::Byte:
      return {0, UINT8_MAX, 8, false};
    case VarType::Int16:
      return {INT16_MIN, INT16_MAX, 16, true};
    case VarType::UInt16:
      return {0, UINT16_MAX, 16, false};
    case VarType::Int32:
      return {INT32_MIN, INT32_MAX, 32, true};
    case VarType::UInt32:
      return {0, UINT32_MAX, 32, false};
    case VarType::Int64:
      return {INT64_MIN, INT64_MAX, 64, true};
    // Also takes any type not listed above, so callers must pass integer types only.
    default:
      return {0, UINT64_MAX, 64, false};
  }
}

// Narrower targets are not checked here; ToIntegerOfType compares the result with the range of its
// type.
Wide RoundHalfEven(double d) {
  // Beyond every 64-bit range, or NaN; the default rounding mode rounds half to even.
  if (!(std::fabs(d) < 18446744073709551616.0)) Raise(err::kOverflow);
  return static_cast<Wide>(std::nearbyint(d));
}

Wide RoundCurrency(int64_t tenThousandths) {
  // Quotient and remainder both take the sign of the amount. A tie moves away from zero only when
  // the quotient is odd: 25000 stays 2, 35000 becomes 4 and -35000 becomes -4.
  Wide q = tenThousandths / 10000;
  Wide r = tenThousandths % 10000;
  if (r > 5000 || (r == 5000 && q % 2 != 0)) ++q;
  if (r < -5000 || (r == -5000 && q % 2 != 0)) --q;
  return q;
}

// The value as an exact integer; numbers with a fraction are rounded half to even.
Wide IntegerOf(const Variant& v, const IntRange& range) {
  switch (v.type()) {
    case VarType::Empty:
      return 0;
    case VarType::Null:
      Raise(err::kInvalidUseOfNull);
    case VarType::UInt64:
      // The cast comes before the widening, so that values above INT64_MAX stay positive.
      return static_cast<uint64_t>(v.asInteger());
    case VarType::Currency:
      return RoundCurrency(v.asCurrency());
    case VarType::Float:
    case VarType::Double:
    case VarType::Date:
      return RoundHalfEven(v.asNumber());
    case VarType::String: {
      TextNumber n = ParseNumberText(v.asText());
      // Returned without a detour through double, so "9007199254740993" keeps its last digit.
      if (n.kind == TextNumber::Integer) return n.integer;
      if (n.kind == TextNumber::Real) return RoundHalfEven(n.real);
      Wide bits = n.bits;
      // More bits than the target holds is failure 6, as for "&H10000" as Int16.
      if (range.bits < 64 && bits > (Wide{1} << range.bits) - 1) Raise(err::kOverflow);
      Wide wrap = Wide{1} << range.bits;
      // Reads the pattern as two's complement: for Int16, 65535 exceeds 32767 and becomes 65535 -
      // 65536 = -1. For Int32 it is within range and stays.
      return range.isSigned && bits > range.hi ? bits - wrap : bits;
    }
    default:
      if (v.isInteger() || v.isBool()) return v.asInteger();
      Raise(err::kTypeMismatch);
  }
}

int64_t ToIntegerOfType(VarType type, const Variant& v) {
  IntRange range = RangeOf(type);
  Wide w = IntegerOf(v, range);
  if (w < range.lo || w > range.hi) Raise(err::kOverflow);
  // A UInt64 above INT64_MAX leaves here as its bit pattern in a negative int64_t.
  return static_cast<int64_t>(w);
}

int64_t ToCurrency(const Variant& v) {
  if (v.type() == VarType::Currency) return v.asCurrency();
  if (v.isInteger() || v.isBool()) {
    // Whole numbers are scaled in 128 bits, so the product cannot overflow before the range test.
    // The range passed here matters only for texts, which do not take this branch.
    Wide w = IntegerOf(v, RangeOf(VarType::Int64)) * 10000;
    if (w < INT64_MIN || w > INT64_MAX) Raise(err::kOverflow);
    return static_cast<int64_t>(w);
  }
  double scaled = ToDouble(v) * 10000.0;
  // The cast below is undefined outside int64_t, so NaN and too large amounts must stop here.
  if (!(std::fabs(scaled) < 9.2233720368547758e18)) Raise(err::kOverflow);
  return static_cast<int64_t>(std::nearbyint(scaled));
}

float ToFloat(const Variant& v) {
  double d = ToDouble(v);
  // Only finite values can overflow; infinities and NaN pass on as floats.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) Raise(err::kOverflow);
  return static_cast<float>(d);
}

double ToDate(const Variant& v) {
  double d = 0;
  if (v.isText()) {
    std::optional<double> date = ParseDateText(TrimmedAscii(v.asText()));
    d = date ? *date : ToDouble(v);
  } else {
    d = ToDouble(v);
  }
  if (!(d >= kMinDate && d < kMaxDate)) Raise(err::kOverflow);
  return d;
}

}  // namespace

std::u16string NumberText(double value) { return DoubleText(value); }
std::u16string NumberText(int64_t value) { return Widen(std::to_string(value)); }

std::u16string ToText(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
      return {};
    case VarType::Null:
      Raise(err::kInvalidUseOfNull);
    case VarType::String:
      return v.asText();
    case VarType::Bool:
      return v.asBool() ? u"True" : u"False";
    case VarType::Float:
      // Back to float first, so that FloatText finds the short digits.
      return FloatText(static_cast<float>(v.asNumber()));
    case VarType::Double:
      return DoubleText(v.asNumber());
    case VarType::Currency:
      return CurrencyText(v.asCurrency());
    case VarType::Date:
      return DateText(v.asNumber());
    case VarType::UInt64:
      return Widen(std::to_string(static_cast<uint64_t>(v.asInteger())));
    case VarType::Error:
      // The int64_t picks the integer overload; an int32_t would be ambiguous between the two
      // NumberText functions.
      return u"Error " + NumberText(int64_t{v.asErrorCode()});
    default:
      if (v.isInteger()) return NumberText(v.asInteger());
      Raise(err::kTypeMismatch);
  }
}

int16_t ToInt16(const Variant& v) {
  return static_cast<int16_t>(ToIntegerOfType(VarType::Int16, v));
}

int32_t ToInt32(const Variant& v) {
  return static_cast<int32_t>(ToIntegerOfType(VarType::Int32, v));
}

bool ToBool(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
      return false;
    case VarType::Null:
      Raise(err::kInvalidUseOfNull);
    case VarType::String: {
      std::string s = TrimmedAscii(v.asText());
      if (AsciiEqualsIgnoringCase(s, "True")) return true;
      if (AsciiEqualsIgnoringCase(s, "False")) return false;
      // Other texts count by their value, so "0.0" and "&H0" are false; a text that is no number
      // is failure 13.
      return ParseNumberText(v.asText()).real != 0;
    }
    default:
      if (v.isInteger() || v.isBool()) return v.asInteger() != 0;
      if (v.isNumeric()) return v.asNumber() != 0;
      Raise(err::kTypeMismatch);
  }
}

double ToDouble(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
      return 0;
    case VarType::Null:
      Raise(err::kInvalidUseOfNull);
    case VarType::String:
      // Date texts are not read here: "1/2/2000" is failure 13, and only ToDate accepts it.
      return ParseNumberText(v.asText()).real;
    default:
      if (v.isNumeric()) return v.asNumber();
      Raise(err::kTypeMismatch);
  }
}

Variant ConvertTo(VarType type, const Variant& v) {
  // Null passes only to the types Variant and Null, so the cases below need not deal with it.
  if (v.isNull() && type != VarType::Variant && type != VarType::Null) {
    Raise(err::kInvalidUseOfNull);
  }
  switch (type) {
    case VarType::Variant:
      return v;
    case VarType::Empty:
      return Variant();
    case VarType::Null:
      return Variant::Null();
    case VarType::Float:
      return Variant::Float(ToFloat(v));
    case VarType::Double:
      return Variant::Double(ToDouble(v));
    case VarType::Currency:
      return Variant::Currency(ToCurrency(v));
    case VarType::Date:
      // A Date is taken over as it is; the range test of ToDate applies to the other types.
      return Variant::Date(v.type() == VarType::Date ? v.asNumber() : ToDate(v));
    case VarType::String:
      return Variant(ToText(v));
    case VarType::Bool:
      return Variant::Bool(ToBool(v));
    case VarType::Error:
      if (v.type() == VarType::Error) return v;
      return Variant::Error(static_cast<int32_t>(ToIntegerOfType(VarType::Int32, v)));
    case VarType::Object:
      if (v.isObject()) return v;
      // Empty becomes a null object reference, not a failure.
      if (v.isEmpty()) return Variant(std::shared_ptr<Object>());
      Raise(err::kTypeMismatch);
    case VarType::Array:
      if (v.isArray()) return v;
      Raise(err::kTypeMismatch);
    default:
      // The integer types end here. For UInt64 the int64_t carries the bit pattern of the value.
      return Variant::OfType(type, ToIntegerOfType(type, v));
  }
}

}  // namespace platform
