// The exact value of a number of any numeric type, for comparing numbers by value.
//
// Integers of every width, Currency and Booleans (-1 / 0) are decimals: a sign and a magnitude
// times a power of ten; Float, Double and Date are their binary value. Any two compare exactly,
// never through a rounded double, so Int64 2^53 + 1 is above Double 2^53 and two Currency values
// one ten-thousandth apart differ. NaN is unordered against every number, itself included.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Variant.h"

namespace platform {

class ExactNumber {
 public:
  // The value of a numeric Variant (Variant::isNumeric); any other is failure 13.
  static ExactNumber Of(const Variant& v);
  static ExactNumber Binary(double value);
  // The value of a numeric Variant when a double holds it exactly, found without building an
  // ExactNumber for the common numbers; none when no double holds it.
  static std::optional<double> DoubleOf(const Variant& v);
  // DoubleOf's first step: the double of a number whose type alone shows that a double holds it
  // (floating types, dates, integers up to 2^53); none for the rest, which need an ExactNumber.
  static std::optional<double> PlainDoubleOf(const Variant& v);

  bool isNaN() const;
  // The largest double not above the value (NaN for NaN): a map that keeps the order of values,
  // equal for equal values, so that numbers sorted by it need only ties of it compared exactly.
  double floor() const;
  // Equal values, and every NaN, hash alike, whatever their types.
  size_t hash() const;

  friend std::partial_ordering operator<=>(const ExactNumber& a, const ExactNumber& b);
  friend bool operator==(const ExactNumber& a, const ExactNumber& b) { return (a <=> b) == 0; }

 private:
  using Magnitude = unsigned __int128;
  ExactNumber() = default;
  static ExactNumber Decimal(bool negative, Magnitude magnitude, int scale);
  int sign() const;

  bool binary_ = false;
  bool negative_ = false;  // of a decimal
  uint8_t scale_ = 0;      // a decimal is magnitude_ / 10^scale_
  Magnitude magnitude_ = 0;
  double value_ = 0;  // of a binary number
};

}  // namespace platform
