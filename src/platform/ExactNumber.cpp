// This file implements the exact value of numbers and their exact comparison.
#include "platform/ExactNumber.h"

#include <array>
#include <bit>
#include <cmath>
#include <functional>

#include "platform/ComError.h"

namespace platform {

namespace {

using Magnitude = unsigned __int128;

// A Currency counts ten-thousandths, so 1.5 is magnitude 15000 at scale 4. The scale also indexes
// both tables below and must stay within 0 to 4.
constexpr int kCurrencyScale = 4;
constexpr std::array<uint64_t, kCurrencyScale + 1> kTens = {1, 10, 100, 1000, 10000};
constexpr std::array<uint64_t, kCurrencyScale + 1> kFives = {1, 5, 25, 125, 625};
constexpr int kMagnitudeBits = 128;
// Integers up to 2^53 are doubles: the common numbers cost one conversion.
constexpr Magnitude kDoubleIntegers = Magnitude(1) << 53;

// Widened to 128 bits before the sign is turned, because the negation of the lowest int64_t does
// not fit in 64 bits.
Magnitude UnsignedOf(int64_t v) { return static_cast<Magnitude>(v < 0 ? -__int128{v} : v); }

int BitWidth(Magnitude m) {
  const auto high = static_cast<uint64_t>(m >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<uint64_t>(m));
}

// |x| against n / 10^scale, for a finite x other than 0: |x| = m 2^e exactly, so the question is
// m 5^scale 2^(e + scale) against n, in 128-bit integers; a side that would need more bits is
// the larger (n needs at most 64).
std::strong_ordering CompareBinaryMagnitude(double x, Magnitude n, int scale) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(x), &exponent);
  constexpr int kMantissaBits = 53;
  // The fraction lies in [0.5, 1), so 53 more binary places make it whole without loss. For x =
  // 0.5 against 5000 at scale 4, p is 2^52 * 625 and shift is -49; 5000 * 2^49 is the same number,
  // so they are equal.
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, kMantissaBits));
  const Magnitude p = Magnitude(mantissa) * kFives[static_cast<size_t>(scale)];
  const int shift = exponent - kMantissaBits + scale;
  if (shift >= 0) {
    // Here p * 2^shift is at least 2^127, far above n; the test also keeps the shift below from
    // losing bits.
    if (BitWidth(p) + shift >= kMagnitudeBits) return std::strong_ordering::greater;
    return (p << shift) <=> n;
  }
  // Must come before the width test, which would call a tiny x less than 0 once the shift reaches
  // 128 places.
  if (n == 0) return std::strong_ordering::greater;
  // p stays below 2^63 (53 bits times at most 625), so an n this wide after shifting is surely
  // larger.
  if (BitWidth(n) - shift >= kMagnitudeBits) return std::strong_ordering::less;
  return p <=> (n << -shift);
}

// Mixes a 64-bit value into a hash of size_t.
size_t Mix(size_t hash, uint64_t value) {
  return (hash ^ std::hash<uint64_t>()(value)) * 0x9E3779B97F4A7C15ull;
}

size_t IntegerHash(bool negative, Magnitude magnitude) {
  size_t h = Mix(negative && magnitude != 0 ? 1 : 0, static_cast<uint64_t>(magnitude));
  return Mix(h, static_cast<uint64_t>(magnitude >> 64));
}

}  // namespace

ExactNumber ExactNumber::Decimal(bool negative, Magnitude magnitude, int scale) {
  ExactNumber n;
  n.negative_ = negative && magnitude != 0;
  n.magnitude_ = magnitude;
  n.scale_ = static_cast<uint8_t>(scale);
  return n;
}

ExactNumber ExactNumber::Binary(double value) {
  ExactNumber n;
  n.binary_ = true;
  n.value_ = value;
  return n;
}

ExactNumber ExactNumber::Of(const Variant& v) {
  switch (v.type()) {
    case VarType::Float:
    case VarType::Double:
    case VarType::Date:
      return Binary(v.asNumber());
    case VarType::Currency: {
      const int64_t c = v.asCurrency();
      return Decimal(c < 0, UnsignedOf(c), kCurrencyScale);
    }
    case VarType::UInt64:
      // Read back as unsigned, since values from 2^63 on would be negative as int64_t.
      return Decimal(false, static_cast<uint64_t>(v.asInteger()), 0);
    default: {
      if (!v.isNumeric()) Raise(err::kTypeMismatch);
      const int64_t i = v.asInteger();
      return Decimal(i < 0, UnsignedOf(i), 0);
    }
  }
}

bool ExactNumber::isNaN() const { return binary_ && std::isnan(value_); }

int ExactNumber::sign() const {
  if (binary_) return value_ < 0 ? -1 : (value_ > 0 ? 1 : 0);
  return negative_ ? -1 : (magnitude_ != 0 ? 1 : 0);
}

std::partial_ordering operator<=>(const ExactNumber& a, const ExactNumber& b) {
  if (a.isNaN() || b.isNaN()) return std::partial_ordering::unordered;
  // Different signs settle the order, and two zeros are equal, -0.0 included. Past this line both
  // numbers are nonzero with the same sign, as CompareBinaryMagnitude requires.
  if (a.sign() != b.sign() || a.sign() == 0) return a.sign() <=> b.sign();
  if (a.binary_ && b.binary_) return a.value_ <=> b.value_;
  std::strong_ordering magnitudes = std::strong_ordering::equal;
  if (a.binary_ || b.binary_) {
    const ExactNumber& x = a.binary_ ? a : b;
    const ExactNumber& d = a.binary_ ? b : a;
    magnitudes = std::isinf(x.value_) ? std::strong_ordering::greater
                                      : CompareBinaryMagnitude(x.value_, d.magnitude_, d.scale_);
    // The magnitudes were compared with the binary number first; when that is b, the result is
    // turned round.
    if (!a.binary_) magnitudes = 0 <=> magnitudes;
  } else {
    // Both sides are brought to the larger scale: Int32 2 against Currency 1.5 becomes 20000
    // against 15000. A 64-bit magnitude times 10000 fits easily in 128 bits.
    const int scale = std::max(a.scale_, b.scale_);
    magnitudes = a.magnitude_ * kTens[static_cast<size_t>(scale - a.scale_)] <=>
                 b.magnitude_ * kTens[static_cast<size_t>(scale - b.scale_)];
  }
  // Of two negative numbers the one with the larger magnitude is the smaller.
  return a.sign() < 0 ? 0 <=> magnitudes : magnitudes;
}

double ExactNumber::floor() const {
  if (binary_) return value_;
  if (scale_ == 0 && magnitude_ <= kDoubleIntegers) {
    const auto d = static_cast<double>(static_cast<uint64_t>(magnitude_));
    return negative_ ? -d : d;
  }
  const double tens = static_cast<double>(kTens[scale_]);
  double d = static_cast<double>(magnitude_) / tens;  // within an ulp or two of the value
  // The estimate may lie on either side of the value, so the loops step down to it and then up as
  // far as allowed. For Int64 -(2^53 + 1) the estimate is -2^53, which is above, and one step down
  // gives -(2^53 + 2).
  if (negative_) d = -d;
  while (Binary(d) > *this) d = std::nextafter(d, -HUGE_VAL);
  for (double up = std::nextafter(d, HUGE_VAL); Binary(up) <= *this;
       up = std::nextafter(d, HUGE_VAL)) {
    d = up;
  }
  return d;
}

std::optional<double> ExactNumber::DoubleOf(const Variant& v) {
  if (const std::optional<double> d = PlainDoubleOf(v)) return d;
  const ExactNumber exact = Of(v);
  const double d = exact.floor();
  // The floor equals the value just when a double holds it: Currency 0.5 gives 0.5, Currency 0.1
  // gives none.
  if (Binary(d) == exact) return d;
  return std::nullopt;
}

std::optional<double> ExactNumber::PlainDoubleOf(const Variant& v) {
  switch (v.type()) {
    case VarType::Float:
    case VarType::Double:
    case VarType::Date:
      return v.asNumber();
    case VarType::Currency:
    case VarType::UInt64:
      break;
    default:
      if (v.isInteger() || v.isBool()) {
        const int64_t i = v.asInteger();
        // Some larger integers are doubles too, such as 2^53 + 2, but they give none here and
        // DoubleOf finds them through floor.
        if (UnsignedOf(i) <= kDoubleIntegers) return static_cast<double>(i);
      }
  }
  return std::nullopt;
}

size_t ExactNumber::hash() const {
  if (isNaN()) return 0x7FF8;
  if (binary_) {
    // An integer as a decimal would hash, so that Double 3 and Int32 3 meet.
    constexpr double kLimit = 0x1p127;
    // The limit keeps the cast within 128 bits and shuts out infinity, which equals its own trunc.
    // Larger doubles may hash differently because no decimal built by Of reaches them.
    if (std::trunc(value_) == value_ && std::fabs(value_) < kLimit) {
      const auto magnitude = static_cast<Magnitude>(std::fabs(value_));
      return IntegerHash(value_ < 0, magnitude);
    }
    return std::hash<double>()(value_);
  }
  const uint64_t tens = kTens[scale_];
  // Whole values drop their scale, so Currency 3, stored as 30000, hashes as Int32 3 does.
  if (magnitude_ % tens == 0) return IntegerHash(negative_, magnitude_ / tens);
  // A fraction: as its double when it is one, else by its own digits, which no double equals.
  const double d = floor();
  if (Binary(d) == *this) return std::hash<double>()(d);
  return Mix(IntegerHash(negative_, magnitude_), scale_);
}

}  // namespace platform
