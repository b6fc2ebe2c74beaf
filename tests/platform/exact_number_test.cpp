// Tests of the exact value of numbers: order across types, NaN, the floor double and the hash,
// against an exact model.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "FailsWith.h"
#include "platform/ExactModel.h"
#include "platform/ExactNumber.h"

namespace platform {
namespace {

// Checks how ExactNumber orders numbers, hashes them, takes their floor and turns them into a
// double. Hand-picked values come first: neighbours that must stay apart, then equal values of
// different types that must compare and hash alike, then NaN and values that are no numbers. The
// last test draws random pairs from model::EdgeNumber and holds each result against the integer
// units of model::UnitsOf; its seed is fixed, so a failing trial number can be replayed.
constexpr int64_t k53 = int64_t{1} << 53;

// The value travels as the int64_t with the same bits, so UINT64_MAX goes in as -1; only the
// UInt64 type tag makes it count as 2^64 - 1.
Variant UInt64(uint64_t v) { return Variant::OfType(VarType::UInt64, static_cast<int64_t>(v)); }

std::partial_ordering Compare(const Variant& a, const Variant& b) {
  return ExactNumber::Of(a) <=> ExactNumber::Of(b);
}

// Each pair is in ascending order, one apart in its last digit or bit, where a double would
// round both to one value.
TEST(ExactNumber, NeighboursThatADoubleRoundsToOneAreOrdered) {
  // The rows mix types on purpose. The double 0.1 lies slightly above a tenth, so Currency 0.1 is
  // the low side there, while the double 0.3 lies slightly below three tenths and is itself the
  // low side. True counts as -1 and so sorts below 0.
  struct Case {
    const char* what;
    Variant low, high;
  } cases[] = {
      {"Int64 about 2^53", Variant::Int64(k53), Variant::Int64(k53 + 1)},
      {"UInt64 at its top", UInt64(UINT64_MAX - 1), UInt64(UINT64_MAX)},
      {"Currency in its last digit", Variant::Currency(INT64_MAX - 1),
       Variant::Currency(INT64_MAX)},
      {"Double 2^53 and Int64 2^53 + 1", Variant::Double(0x1p53), Variant::Int64(k53 + 1)},
      {"Int64 -2^53 - 1 and Double -2^53", Variant::Int64(-k53 - 1), Variant::Double(-0x1p53)},
      {"UInt64 2^64 - 1 and Double 2^64", UInt64(UINT64_MAX), Variant::Double(0x1p64)},
      {"Int64 2^63 - 1 and UInt64 2^63", Variant::Int64(INT64_MAX), UInt64(uint64_t{1} << 63)},
      {"Int64 minimum and Double -2^63 + 2^11", Variant::Int64(INT64_MIN),
       Variant::Double(std::nextafter(-0x1p63, 0.0))},
      {"Currency 0.1 and Double 0.1", Variant::Currency(1000), Variant::Double(0.1)},
      {"Double 0.3 and Currency 0.3", Variant::Double(0.3), Variant::Currency(3000)},
      {"Currency minimum and Int64 -922337203685477", Variant::Currency(INT64_MIN),
       Variant::Int64(-922337203685477)},
      {"Boolean True and Int16 0", Variant::Bool(true), Variant::Int16(0)},
      {"Double -Infinity and Int64 minimum", Variant::Double(-HUGE_VAL), Variant::Int64(INT64_MIN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compare(c.low, c.high), std::partial_ordering::less);
    // The swapped call catches a comparison that is right only when one type stands on the left.
    EXPECT_EQ(Compare(c.high, c.low), std::partial_ordering::greater);
  }
}

TEST(ExactNumber, EqualValuesOfAnyTypeAreEqualAndHashAlike) {
  // Every row holds one value in four types. In the last, INT64_MAX / 10000 is 922337203685477,
  // which is below 2^53 and therefore exact as a double too.
  const Variant groups[][4] = {
      {Variant::Double(0.5), Variant::Currency(5000), Variant::Float(0.5f), Variant::Date(0.5)},
      {Variant::Int64(k53), Variant::Double(0x1p53), UInt64(uint64_t{1} << 53),
       Variant::Date(0x1p53)},
      {Variant::Bool(true), Variant::Int16(-1), Variant::Currency(-10000), Variant::Double(-1)},
      {Variant::Double(-0.0), Variant::Byte(0), Variant::Currency(0), Variant::Bool(false)},
      {Variant::Currency(INT64_MAX / 10000 * 10000), Variant::Int64(INT64_MAX / 10000),
       Variant::Double(static_cast<double>(INT64_MAX / 10000)), UInt64(INT64_MAX / 10000)},
  };
  for (const auto& group : groups) {
    for (const Variant& a : group) {
      for (const Variant& b : group) {
        EXPECT_EQ(Compare(a, b), std::partial_ordering::equivalent);
        // A hash that depended on the type would keep a dictionary from finding a key added as
        // Int32 under the same number as Double.
        EXPECT_EQ(ExactNumber::Of(a).hash(), ExactNumber::Of(b).hash());
      }
    }
  }
}

TEST(ExactNumber, NaNIsUnorderedAgainstEveryNumberItselfIncluded) {
  const ExactNumber nan = ExactNumber::Binary(std::nan(""));
  EXPECT_TRUE(nan.isNaN());
  EXPECT_EQ(nan <=> nan, std::partial_ordering::unordered);
  EXPECT_EQ(nan <=> ExactNumber::Of(Variant::Int64(k53)), std::partial_ordering::unordered);
  // NaN never compares equal, yet its hash must not depend on the sign bit, since the dictionary
  // finds a NaN key under either sign.
  EXPECT_EQ(nan.hash(), ExactNumber::Binary(-std::nan("")).hash());
  EXPECT_TRUE(std::isnan(nan.floor()));
}

TEST(ExactNumber, OnlyNumbersHaveAValue) {
  EXPECT_TRUE(testing::FailsWith([] { ExactNumber::Of(Variant(u"1")); }, 13));
  EXPECT_TRUE(testing::FailsWith([] { ExactNumber::Of(Variant()); }, 13));
}

// Random numbers against the model: their order, the hash of equal ones, and their floor, the
// largest double not above them.
TEST(ExactNumber, MatchesTheExactModel) {
  std::mt19937 rng(20270103);
  for (int trial = 0; trial < 20000; ++trial) {
    const Variant a = model::EdgeNumber(rng), b = model::EdgeNumber(rng);
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    const std::optional<__int128> x = model::UnitsOf(a), y = model::UnitsOf(b);
    // NaN needs its own branch: comparing the optionals directly would call two empty ones equal
    // instead of unordered.
    const std::partial_ordering expected = x && y ? (*x <=> *y) : std::partial_ordering::unordered;
    ASSERT_EQ(Compare(a, b), expected);
    if (expected == 0) {
      ASSERT_EQ(ExactNumber::Of(a).hash(), ExactNumber::Of(b).hash());
    }
    // NaN has no units, so no floor or double can be checked against it.
    if (!x) continue;
    const ExactNumber exact = ExactNumber::Of(a);
    const double floor = exact.floor();
    ASSERT_LE(model::UnitsOf(Variant::Double(floor)), x);
    const std::optional<double> asDouble = ExactNumber::DoubleOf(a);
    // A double is handed out only when the floor is the number itself. Int64 2^53 + 1 has the
    // floor 2^53, one below it, so DoubleOf must give nothing.
    ASSERT_EQ(asDouble.has_value(), model::UnitsOf(Variant::Double(floor)) == x);
    if (asDouble) {
      ASSERT_EQ(*asDouble, floor);
    }
    // The model holds the next double where the doubles are whole counts of its units.
    if (std::fabs(floor) >= 0x1p36) {
      // With the next double already above x, no larger double could have been the floor. At 2^36
      // doubles are 2^-16 apart, the finest step the model takes.
      ASSERT_GT(model::UnitsOf(Variant::Double(std::nextafter(floor, HUGE_VAL))), x);
    } else {
      // Below 2^36 the generator makes only the integers -3 to 3, which doubles hold exactly.
      ASSERT_TRUE(asDouble.has_value());
    }
  }
}

}  // namespace
}  // namespace platform
