// Tests of the conversions between Variants, numbers and texts.
#include "platform/Convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FailsWith.h"
#include "platform/Utf.h"

namespace platform {
namespace {

using testing::FailsWith;

// The rows fix where plain digits give way to an exponent. A Double stays plain up to 15 digits,
// so 123456789012345 is written out and 1e15 becomes 1E+15; a Float stays plain up to 7, so
// 12345678 becomes 1.2345678E+07. An exponent carries its sign and at least two digits.
TEST(ToText, ScalarsAsTheAutomationLibraryWritesThem) {
  struct Case {
    // Currency is given in ten-thousandths, so 12345 means 1.2345. A Date counts days from
    // 12/30/1899, and its fraction is the time of day even below zero: -1.25 is one day earlier at
    // a quarter of the day, 12/29/1899 6:00:00. 1.99999999 rounds up to midnight of day 2, and
    // midnight is left out of the text.
    Variant value;
    std::u16string text;
  } cases[] = {
      {Variant(), u""},
      {Variant::Bool(true), u"True"},
      {Variant::Bool(false), u"False"},
      {Variant::Int16(-32768), u"-32768"},
      {Variant::Int32(1031), u"1031"},
      {Variant::Int64(INT64_MIN), u"-9223372036854775808"},
      {Variant::OfType(VarType::UInt64, -1), u"18446744073709551615"},
      {Variant::Byte(255), u"255"},
      {Variant::Double(0.5), u"0.5"},
      {Variant::Double(-0.0), u"0"},
      {Variant::Double(0.1 + 0.2), u"0.30000000000000004"},
      {Variant::Double(100), u"100"},
      {Variant::Double(123456789012345.0), u"123456789012345"},
      {Variant::Double(1e15), u"1E+15"},
      {Variant::Double(1e20), u"1E+20"},
      {Variant::Double(-2.5e100), u"-2.5E+100"},
      {Variant::Double(0.0001), u"0.0001"},
      {Variant::Double(1.5e-7), u"1.5E-07"},
      {Variant::Double(5e-324), u"5E-324"},
      {Variant::Double(std::numeric_limits<double>::infinity()), u"Infinity"},
      {Variant::Double(std::nan("")), u"NaN"},
      {Variant::Float(1.1f), u"1.1"},
      {Variant::Float(1234567.0f), u"1234567"},
      {Variant::Float(12345678.0f), u"1.2345678E+07"},
      {Variant::Currency(12345), u"1.2345"},
      {Variant::Currency(-50000), u"-5"},
      {Variant::Currency(15000), u"1.5"},
      {Variant::Currency(INT64_MIN), u"-922337203685477.5808"},
      {Variant::Date(0), u"12/30/1899"},
      {Variant::Date(36526.5), u"1/1/2000 12:00:00"},
      {Variant::Date(-1.25), u"12/29/1899 6:00:00"},
      {Variant::Date(1.99999999), u"1/1/1900"},
      {Variant::Error(5), u"Error 5"},
      {Variant(u"text"), u"text"},
  };
  for (const Case& c : cases) {
    // Comparing as UTF-8 makes a mismatch print readable text, and the expected text names the
    // row.
    EXPECT_EQ(ToUtf8(ToText(c.value)), ToUtf8(c.text)) << ToUtf8(c.text);
  }
}

// Null has a failure number of its own, while an object, even an empty pointer, and an array are
// type mismatches. Three million days after 1899 lie beyond the year 9999, which is an overflow.
TEST(ToText, NullObjectsAndArraysFail) {
  EXPECT_TRUE(FailsWith([] { ToText(Variant::Null()); }, 94, u"Invalid use of Null"));
  EXPECT_TRUE(FailsWith([] { ToText(Variant(std::shared_ptr<Object>())); }, 13, u"Type mismatch"));
  EXPECT_TRUE(FailsWith([] { ToText(MakeArray({Variant::Int32(1)})); }, 13));
  EXPECT_TRUE(FailsWith([] { ToText(Variant::Date(3e6)); }, 6));
}

TEST(NumberText, DoublesAndIntegers) {
  EXPECT_EQ(NumberText(1e20), u"1E+20");
  EXPECT_EQ(NumberText(int64_t{-42}), u"-42");
}

// One row: a text or number, and what CInt and CLng make of it (0 in the column for a failure
// whose number is in the next column).
struct IntCase {
  Variant value;
  int32_t cint;
  // Zero means that the conversion succeeds and the value column counts; otherwise this is the
  // expected number, 6 for an overflow, 13 for a type mismatch or 94 for Null, and the value
  // column is not looked at.
  int cintFailure;
  int32_t clng;
  int clngFailure;
};

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while Currency -25001, which is
// -2.5001, gives -3. The range is checked after rounding: 32767.5 becomes 32768, too large for 16
// bits but fine for 32. A hexadecimal text takes its sign from the target's width, so &HFFFF is -1
// in 16 bits and 65535 in 32.
TEST(ToInteger, TextsAndNumbers) {
  IntCase cases[] = {
      {Variant(), 0, 0, 0, 0},
      {Variant(u"  42 "), 42, 0, 42, 0},
      {Variant(u"\t-7"), -7, 0, -7, 0},
      {Variant(u"+7"), 7, 0, 7, 0},
      {Variant(u"32767"), 32767, 0, 32767, 0},
      {Variant(u"32768"), 0, 6, 32768, 0},
      {Variant(u"-32768"), -32768, 0, -32768, 0},
      {Variant(u"-32769"), 0, 6, -32769, 0},
      {Variant(u"2147483648"), 0, 6, 0, 6},
      {Variant(u"99999999999999999999999"), 0, 6, 0, 6},
      {Variant(u"1e400"), 0, 6, 0, 6},
      {Variant(u"1e-400"), 0, 0, 0, 0},
      {Variant(u"2.5"), 2, 0, 2, 0},
      {Variant(u"3.5"), 4, 0, 4, 0},
      {Variant(u"-2.5"), -2, 0, -2, 0},
      {Variant(u"2.51"), 3, 0, 3, 0},
      {Variant(u".5"), 0, 0, 0, 0},
      {Variant(u"1.5E2"), 150, 0, 150, 0},
      {Variant(u"32767.5"), 0, 6, 32768, 0},
      {Variant(u"&HFF"), 255, 0, 255, 0},
      {Variant(u"&hFFFF"), -1, 0, 65535, 0},
      {Variant(u"&HFFFFFFFF"), 0, 6, -1, 0},
      {Variant(u"&O17"), 15, 0, 15, 0},
      {Variant(u"&H"), 0, 13, 0, 13},
      {Variant(u"&HG"), 0, 13, 0, 13},
      {Variant(u"&H1FFFFFFFFFFFFFFFF"), 0, 6, 0, 6},
      {Variant(u""), 0, 13, 0, 13},
      {Variant(u"   "), 0, 13, 0, 13},
      {Variant(u"abc"), 0, 13, 0, 13},
      {Variant(u"1,5"), 0, 13, 0, 13},
      {Variant(u"1 2"), 0, 13, 0, 13},
      {Variant(u"1e"), 0, 13, 0, 13},
      {Variant(u"."), 0, 13, 0, 13},
      {Variant(u"True"), 0, 13, 0, 13},
      {Variant(u"\uFF11"), 0, 13, 0, 13},
      {Variant::Double(2.5), 2, 0, 2, 0},
      {Variant::Double(-3.5), -4, 0, -4, 0},
      {Variant::Double(std::nan("")), 0, 6, 0, 6},
      {Variant::Float(0.5f), 0, 0, 0, 0},
      {Variant::Currency(25000), 2, 0, 2, 0},
      {Variant::Currency(35000), 4, 0, 4, 0},
      {Variant::Currency(-25000), -2, 0, -2, 0},
      {Variant::Currency(-25001), -3, 0, -3, 0},
      {Variant::Bool(true), -1, 0, -1, 0},
      {Variant::Int32(40000), 0, 6, 40000, 0},
      {Variant::Int64(INT64_MAX), 0, 6, 0, 6},
      {Variant::Date(1.5), 2, 0, 2, 0},
      {Variant::Null(), 0, 94, 0, 94},
      {Variant::Error(5), 0, 13, 0, 13},
      {MakeArray({Variant::Int32(1)}), 0, 13, 0, 13},
  };
  for (const IntCase& c : cases) {
    // Only a text row can be named by its content; the others are named by their type number.
    std::string name = c.value.isText() ? ToUtf8(c.value.asText())
                                        : "type " + std::to_string(c.value.varTypeNumber());
    // The two conversions are checked apart, since a row may fail in one and succeed in the other,
    // as 32768 does.
    if (c.cintFailure) {
      EXPECT_TRUE(FailsWith([&] { ToInt16(c.value); }, c.cintFailure)) << name;
    } else {
      EXPECT_EQ(ToInt16(c.value), c.cint) << name;
    }
    if (c.clngFailure) {
      EXPECT_TRUE(FailsWith([&] { ToInt32(c.value); }, c.clngFailure)) << name;
    } else {
      EXPECT_EQ(ToInt32(c.value), c.clng) << name;
    }
  }
}

// A text that is neither True nor False is read as a number, and anything but zero is true.
// Nothing is rounded to an integer first: -0.5 and Currency 1, which is 0.0001, both count as
// true.
TEST(ToBool, TextsNumbersAndEmpty) {
  struct Case {
    Variant value;
    bool result;
  } cases[] = {
      {Variant(), false},           {Variant(u"True"), true},    {Variant(u" false "), false},
      {Variant(u"TRUE"), true},     {Variant(u"0"), false},      {Variant(u"-0.5"), true},
      {Variant(u"&H0"), false},     {Variant::Int16(2), true},   {Variant::Double(0), false},
      {Variant::Currency(1), true}, {Variant::Bool(true), true},
  };
  for (const Case& c : cases) EXPECT_EQ(ToBool(c.value), c.result);
  EXPECT_TRUE(FailsWith([] { ToBool(Variant(u"yes")); }, 13));
  EXPECT_TRUE(FailsWith([] { ToBool(Variant::Null()); }, 94));
}

TEST(ToDouble, TextsAndNumbers) {
  EXPECT_EQ(ToDouble(Variant(u" 1.5e3 ")), 1500.0);
  EXPECT_EQ(ToDouble(Variant(u"0.1")), 0.1);
  // The hexadecimal text reads as it does for ToInt32, not as the -1 of ToInt16.
  EXPECT_EQ(ToDouble(Variant(u"&HFFFF")), 65535.0);
  // The text is 2^53 + 1, halfway between two doubles, and the tie goes to the even one below.
  EXPECT_EQ(ToDouble(Variant(u"9007199254740993")), 9007199254740992.0);
  EXPECT_EQ(ToDouble(Variant::Currency(12345)), 1.2345);
  EXPECT_EQ(ToDouble(Variant::Bool(true)), -1.0);
  EXPECT_TRUE(FailsWith([] { ToDouble(Variant(u"1e999")); }, 6, u"Overflow"));
  EXPECT_TRUE(FailsWith([] { ToDouble(Variant(u"x")); }, 13, u"Type mismatch"));
}

TEST(ConvertTo, StoringIntoTypedElements) {
  EXPECT_EQ(ConvertTo(VarType::Int32, Variant(u"12")).type(), VarType::Int32);
  EXPECT_EQ(ConvertTo(VarType::Int32, Variant(u"12")).asInteger(), 12);
  // 254.5 rounds to the even 254, inside the Byte range of 0 to 255.
  EXPECT_EQ(ConvertTo(VarType::Byte, Variant::Double(254.5)).asInteger(), 254);
  EXPECT_EQ(ConvertTo(VarType::Currency, Variant(u"1.25")).asCurrency(), 12500);
  // The value is narrowed to float and widened again, so it equals 0.1f and no longer the double
  // 0.1.
  EXPECT_EQ(ConvertTo(VarType::Float, Variant::Double(0.1)).asNumber(), double{0.1f});
  EXPECT_EQ(ConvertTo(VarType::String, Variant::Int16(5)).asText(), u"5");
  EXPECT_EQ(ConvertTo(VarType::Bool, Variant(u"True")).asBool(), true);
  // A text for a Date may be a written date or, as in the next check, a plain number of days.
  EXPECT_EQ(ConvertTo(VarType::Date, Variant(u"1/1/2000 12:00:00")).asNumber(), 36526.5);
  EXPECT_EQ(ConvertTo(VarType::Date, Variant(u"2.5")).asNumber(), 2.5);
  // The largest unsigned value has the same 64 bits as -1, which is how asInteger returns it.
  EXPECT_EQ(ConvertTo(VarType::UInt64, Variant(u"18446744073709551615")).asInteger(), -1);
  EXPECT_TRUE(ConvertTo(VarType::Object, Variant()).isObject());
  // A Variant element takes Null as it is, although Null fails with 94 for a numeric element.
  EXPECT_TRUE(ConvertTo(VarType::Variant, Variant::Null()).isNull());
  EXPECT_TRUE(FailsWith([] { ConvertTo(VarType::Byte, Variant::Int16(-1)); }, 6));
  EXPECT_TRUE(FailsWith([] { ConvertTo(VarType::Float, Variant::Double(1e300)); }, 6));
  EXPECT_TRUE(FailsWith([] { ConvertTo(VarType::Int32, Variant::Null()); }, 94));
  EXPECT_TRUE(FailsWith([] { ConvertTo(VarType::Object, Variant::Int32(1)); }, 13));
  EXPECT_TRUE(FailsWith([] { ConvertTo(VarType::Date, Variant(u"2/30/2000")); }, 13));
}

}  // namespace
}  // namespace platform
