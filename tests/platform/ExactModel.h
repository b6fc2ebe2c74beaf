// An exact model of the numbers that the tests make, apart from ExactNumber: each is a whole
// count of units of 2^-16 / 10^4, so any two compare as 128-bit integers; and a maker of numbers
// that a double cannot tell apart.
//
// That holds for integers up to 2^64, Currency, and doubles below 2^70 with at most 16 binary
// places (every double from 2^36 on), which the tests keep to; a double outside is a test fault.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

#include "platform/Variant.h"

namespace model {

// The value of a number in units; none for NaN. The infinities are the ends of the range.
inline std::optional<__int128> UnitsOf(const platform::Variant& v) {
  using platform::VarType;
  constexpr int kBinaryPlaces = 16;
  constexpr __int128 kTenThousand = 10000;
  constexpr __int128 kPerOne = (__int128{1} << kBinaryPlaces) * kTenThousand;
  constexpr __int128 kEnd = std::numeric_limits<__int128>::max();
  switch (v.type()) {
    case VarType::Float:
    case VarType::Double:
    case VarType::Date: {
      const double d = v.asNumber();
      if (std::isnan(d)) return std::nullopt;
      if (std::isinf(d)) return d > 0 ? kEnd : -kEnd;
      const double scaled = std::ldexp(d, kBinaryPlaces);
      if (std::trunc(scaled) != scaled || std::fabs(d) >= 0x1p70) {
        ADD_FAILURE() << d << " lies outside the model";
      }
      return static_cast<__int128>(scaled) * kTenThousand;
    }
    case VarType::Currency:
      return __int128{v.asCurrency()} << kBinaryPlaces;
    case VarType::UInt64:
      return __int128{static_cast<uint64_t>(v.asInteger())} * kPerOne;
    default:  // the other integers and Booleans
      return __int128{v.asInteger()} * kPerOne;
  }
}

// Numbers that a double cannot tell apart, and doubles among and beside them: integers of every
// 64-bit type about 2^53, 2^63 and 2^64, Currency at its ends and in its last digit about 2^53
// ten-thousandths, whole Currency beside Int64 of the same value, now and then NaN.
inline platform::Variant EdgeNumber(std::mt19937& rng) {
  const int64_t near = std::uniform_int_distribution<int64_t>(-3, 3)(rng);
  const auto far = static_cast<uint64_t>(near + 3);
  constexpr int64_t k53 = int64_t{1} << 53;
  constexpr int64_t kWholeCurrency = INT64_MAX / 10000 - 3;
  const double power = std::ldexp(1.0, std::array<int, 3>{53, 63, 64}[rng() % 3]);
  switch (rng() % 12) {
    case 0:
      return platform::Variant::Int64(k53 + near);
    case 1:
      return platform::Variant::Int64(-k53 + near);
    case 2:
      return platform::Variant::Int64(rng() % 2 == 0 ? INT64_MAX - static_cast<int64_t>(far)
                                                     : INT64_MIN + static_cast<int64_t>(far));
    case 3:
      return platform::Variant::OfType(
          platform::VarType::UInt64,
          static_cast<int64_t>(rng() % 2 == 0 ? UINT64_MAX - far : (uint64_t{1} << 63) + far));
    case 4:
      return platform::Variant::Double(rng() % 2 == 0 ? power : -power);
    case 5:
      return platform::Variant::Double(std::nextafter(power, near < 0 ? 0.0 : HUGE_VAL));
    case 6:
      return platform::Variant::Currency(rng() % 2 == 0 ? INT64_MAX - static_cast<int64_t>(far)
                                                        : INT64_MIN + static_cast<int64_t>(far));
    case 7:
      return platform::Variant::Currency(k53 + near);
    case 8:
      return platform::Variant::Double(static_cast<double>(k53 + near) / 10000.0);
    case 9:
      return platform::Variant::Currency((kWholeCurrency + near) * 10000);
    case 10:
      return platform::Variant::Int64(kWholeCurrency + near);
    default:
      return rng() % 4 == 0 ? platform::Variant::Double(std::nan(""))
                            : platform::Variant::Int32(static_cast<int32_t>(near));
  }
}

}  // namespace model
