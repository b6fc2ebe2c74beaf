// Tests of the typed literal form: exact round trips and the faults of malformed literals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "FailsWith.h"
#include "platform/Utf.h"
#include "platform/VariantLiteral.h"

namespace platform {
namespace {

using testing::FailsWith;

// Checks that FormatLiteral and ParseLiteral are exact inverses, and that bad input fails with a
// fixed error number, column and wording. Tables of cases feed most tests: values are formatted
// and parsed back, loosely written texts are parsed only, and malformed ones go through FailsWith.
// Literals are held as UTF-8 where they are compared with formatted output, so they are converted
// on the way in and out.
std::string Literal(const Variant& v) { return ToUtf8(FormatLiteral(v)); }

// Builds an array whose elements have one declared type. The elements are listed with the first
// index varying fastest, and their number must match the bounds, so two dimensions of two take
// four. A blank given for an Object array comes out as Nothing.
Variant Typed(VarType type, std::vector<Bound> bounds, std::vector<Variant> elements) {
  return Variant(SafeArray::FromElements(type, std::move(bounds), std::move(elements)));
}

// Each row pins both directions. A Bound is a lower bound and a count, so Bound{-5, 1} prints as
// -5 To -5 and Bound{0, 0} as 0 To -1. Currency is given in ten-thousandths, which makes 123456
// print as 12.3456@. UInt64 takes its bits from a signed number, so -1 prints as
// 18446744073709551615.
TEST(VariantLiteral, EveryTypeRoundTripsExactly) {
  double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Variant value;
    std::string literal;
  } cases[] = {
      {Variant(), "Empty"},
      {Variant::Null(), "Null"},
      {Variant(std::shared_ptr<Object>()), "Nothing"},
      {Variant::Bool(true), "True"},
      {Variant::Bool(false), "False"},
      {Variant::Int16(255), "255%"},
      {Variant::Int16(-32768), "-32768%"},
      {Variant::Int32(1031), "1031&"},
      {Variant::Int64(INT64_MIN), "-9223372036854775808^"},
      {Variant::Byte(255), "Byte(255)"},
      {Variant::OfType(VarType::Int8, -128), "Int8(-128)"},
      {Variant::OfType(VarType::UInt16, 65535), "UInt16(65535)"},
      {Variant::OfType(VarType::UInt32, 4294967295), "UInt32(4294967295)"},
      {Variant::OfType(VarType::UInt64, -1), "UInt64(18446744073709551615)"},
      {Variant::Double(1.5), "1.5#"},
      {Variant::Double(0.1 + 0.2), "0.30000000000000004#"},
      {Variant::Double(-0.0), "-0#"},
      {Variant::Double(1e20), "1e+20#"},
      {Variant::Double(5e-324), "5e-324#"},
      {Variant::Double(std::numeric_limits<double>::max()), "1.7976931348623157e+308#"},
      {Variant::Double(inf), "Infinity#"},
      {Variant::Double(-inf), "-Infinity#"},
      {Variant::Double(std::numeric_limits<double>::quiet_NaN()), "NaN#"},
      {Variant::Double(std::bit_cast<double>(uint64_t{0xFFF8000000000001})),
       "NaN(&HFFF8000000000001)#"},
      {Variant::Float(1.1f), "1.1!"},
      {Variant::Float(-inf), "-Infinity!"},
      {Variant::Float(std::numeric_limits<float>::quiet_NaN()), "NaN!"},
      {Variant::Float(std::bit_cast<float>(uint32_t{0x7FC00005})), "NaN(&H7FC00005)!"},
      {Variant::Currency(123456), "12.3456@"},
      {Variant::Currency(INT64_MIN), "-922337203685477.5808@"},
      {Variant::Currency(INT64_MAX), "922337203685477.5807@"},
      {Variant::Date(36526.5), "Date(36526.5)"},
      {Variant::Error(-2147352572), "Error(-2147352572)"},
      {Variant(u""), "\"\""},
      {Variant(u"say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\""},
      {Variant(u"a\nb\rc\td"), "\"a\\nb\\rc\\td\""},
      {Variant(u"\x01\x7F\x85"), "\"\\u{1}\\u{7F}\\u{85}\""},
      {Variant(u"ÿ € 中 \U0001F600"), "\"ÿ € 中 \U0001F600\""},
      {Variant(std::u16string(1, char16_t{0xD800})), "\"\\u{D800}\""},
      {MakeArray({Variant::Int32(1), Variant(u"a"), Variant()}), "Array(0 To 2)[1&, \"a\", Empty]"},
      {Variant(SafeArray()), "Array(0 To -1)[]"},
      {Typed(VarType::Int32, {Bound{0, 2}, Bound{1, 2}},
             {Variant::Int32(1), Variant::Int32(2), Variant::Int32(3), Variant::Int32(4)}),
       "Array(0 To 1, 1 To 2) As Int32[1&, 2&, 3&, 4&]"},
      {Typed(VarType::String, {Bound{-5, 1}}, {Variant(u"x")}), "Array(-5 To -5) As String[\"x\"]"},
      {Typed(VarType::Object, {Bound{0, 1}}, {Variant()}), "Array(0 To 0) As Object[Nothing]"},
      {Typed(VarType::Variant, {Bound{0, 0}, Bound{0, 3}}, {}), "Array(0 To -1, 0 To 2)[]"},
      {MakeArray({MakeArray({Variant::Int16(1)}), Variant::Null()}),
       "Array(0 To 1)[Array(0 To 0)[1%], Null]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Literal(c.value), c.literal);
    // The parser reads the literal from the table, not the formatter's output, so a fault in one
    // direction cannot hide a fault in the other.
    Variant back = ParseLiteral(FromUtf8(c.literal));
    // Identical compares bits. Ordinary equality would call a NaN different from itself and could
    // not tell -0 from 0 or one NaN payload from another.
    EXPECT_TRUE(Identical(back, c.value)) << c.literal << " came back as " << Literal(back);
  }
}

// These spellings are accepted but are not what the formatter writes: words in any case, blanks
// and line breaks between tokens, a number without a leading zero. Only the parsed value is
// compared, since formatting it would give the canonical spelling instead. Currency is scaled here
// too, so 7@ is 70000 and -1.5@ is -15000.
TEST(VariantLiteral, ReadsLiberally) {
  struct Case {
    std::u16string text;
    Variant value;
  } cases[] = {
      {u"  true ", Variant::Bool(true)},
      {u"EMPTY", Variant()},
      {u"1E3#", Variant::Double(1000)},
      {u".5!", Variant::Float(0.5f)},
      {u"-1.5@", Variant::Currency(-15000)},
      {u"7@", Variant::Currency(70000)},
      {u"\"\\u{10FFFF}\\u{41}\"", Variant(u"\U0010FFFFA")},
      {u"array( 1 to 2 ) as int16 [ 1% ,\n 2% ]",
       Typed(VarType::Int16, {Bound{1, 2}}, {Variant::Int16(1), Variant::Int16(2)})},
      {u"date( -1.25 )", Variant::Date(-1.25)},
      {u"Byte(0)", Variant::Byte(0)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Identical(ParseLiteral(c.text), c.value)) << ToUtf8(c.text);
  }
}

// Columns start at 1 and count characters, not UTF-16 units: in the case with the emoji the quote
// is column 1, the emoji column 2 although it takes two units, and the backslash column 3. A value
// out of range is reported where its number begins, a missing token where it was expected.
TEST(VariantLiteral, MalformedLiteralsSayWhereAndWhat) {
  struct Case {
    std::u16string text;
    std::u16string description;
  } cases[] = {
      {u"", u"Invalid literal at column 1: expected a value"},
      {u"  ", u"Invalid literal at column 3: expected a value"},
      {u"12",
       u"Invalid literal at column 3: expected a type suffix (% & ^ @ # !) after the number"},
      {u"12$",
       u"Invalid literal at column 3: expected a type suffix (% & ^ @ # !) after the number"},
      {u"32768%", u"Invalid literal at column 1: 32768 is outside the range of Int16"},
      {u"1.5%", u"Invalid literal at column 1: Int16 takes a whole number"},
      {u"2147483648&", u"Invalid literal at column 1: 2147483648 is outside the range of Int32"},
      {u"9223372036854775808^",
       u"Invalid literal at column 1: 9223372036854775808 is outside the range of Int64"},
      {u"1e999#", u"Invalid literal at column 1: 1e999 is outside the range of Double"},
      {u"1e39!", u"Invalid literal at column 1: 1e39 is outside the range of Float"},
      {u"1.23456@",
       u"Invalid literal at column 1: Currency takes at most 4 decimals and no exponent"},
      {u"922337203685477.5808@",
       u"Invalid literal at column 1: 922337203685477.5808 is outside the range of Currency"},
      {u"1e#", u"Invalid literal at column 3: expected the digits of the exponent"},
      {u"Byte(256)", u"Invalid literal at column 6: 256 is outside the range of Byte"},
      {u"Byte(1", u"Invalid literal at column 7: expected ')'"},
      {u"Int16(1)", u"Invalid literal at column 1: unknown word 'Int16'"},
      {u"Truth", u"Invalid literal at column 1: unknown word 'Truth'"},
      {u"Infinity",
       u"Invalid literal at column 9: expected the type suffix # or ! after the number"},
      {u"NaN(&H1)#", u"Invalid literal at column 1: not the bit pattern of a NaN"},
      {u"NaN(12)#",
       u"Invalid literal at column 5: expected the bit pattern of the NaN as &H followed by hex "
       u"digits"},
      {u"True False", u"Invalid literal at column 6: unexpected text after the value"},
      {u"\"abc", u"Invalid literal at column 1: text without its closing quote"},
      {u"\"a\\q\"", u"Invalid literal at column 3: unknown escape sequence"},
      {u"\"€\\u{110000}\"",
       u"Invalid literal at column 3: expected \\u{X} with 1 to 6 hex digits up to 10FFFF"},
      {u"\"\U0001F600\\u{}\"",
       u"Invalid literal at column 3: expected \\u{X} with 1 to 6 hex digits up to 10FFFF"},
      {u"\"\\u41\"", u"Invalid literal at column 2: expected '{' after \\u"},
      {u"Array(0 To 1)[1&]", u"Invalid literal at column 17: 1 elements for bounds that hold 2"},
      {u"Array(0 To 0)[1&, 2&]",
       u"Invalid literal at column 19: more elements than the bounds hold"},
      {u"Array(0 To 1)[1&, ]", u"Invalid literal at column 19: expected a value"},
      {u"Array(0 To 1)[1&; 2&]", u"Invalid literal at column 17: expected ']'"},
      {u"Array(1 To -1)[]",
       u"Invalid literal at column 7: the upper bound is below the lower bound"},
      {u"Array(0 - 1)[]", u"Invalid literal at column 9: expected 'To' between the bounds"},
      {u"Array(0 To 99999, 0 To 99999)[]", u"Invalid literal at column 19: too many elements"},
      {u"Array(0 To 0) As Int32[1%]",
       u"Invalid literal at column 24: an element of an array of Int32 must be Int32"},
      {u"Array(0 To 0) As Text[]", u"Invalid literal at column 18: unknown element type 'Text'"},
      {u"Array(0 To 0)", u"Invalid literal at column 14: expected '['"},
  };
  for (const Case& c : cases) {
    // Every malformed literal gives error number 5; only the description tells the cases apart.
    EXPECT_TRUE(FailsWith([&] { ParseLiteral(c.text); }, 5, c.description)) << ToUtf8(c.text);
  }
}

// Spells the nesting just as the formatter does, so that the result can be compared with its
// output. Nested(2) is Array(0 To 0)[Array(0 To 0)[Empty]], and Nested(0) is a bare Empty.
std::u16string Nested(int depth) {
  std::u16string text;
  for (int i = 0; i < depth; ++i) text += u"Array(0 To 0)[";
  text += u"Empty";
  for (int i = 0; i < depth; ++i) text += u"]";
  return text;
}

TEST(VariantLiteral, NestingIsLimited) {
  // The limit itself is still allowed, in both directions.
  Variant deepest = ParseLiteral(Nested(kMaxLiteralDepth));
  EXPECT_EQ(FormatLiteral(deepest), Nested(kMaxLiteralDepth));
  // Each opening is 14 characters long, so 64 of them fill columns 1 to 896 and the refused 65th
  // array begins at column 897.
  EXPECT_TRUE(FailsWith([] { ParseLiteral(Nested(kMaxLiteralDepth + 1)); }, 5,
                        u"Invalid literal at column 897: arrays nested deeper than 64 levels"));
  // A depth far past the limit must end in the ordinary error too, however long the text is.
  EXPECT_TRUE(FailsWith([] { ParseLiteral(Nested(100000)); }, 5));
  // The parser refuses to build a value this deep, so one more array is wrapped around the deepest
  // permitted one to reach the formatter's own limit.
  Variant deeper = MakeArray({deepest});
  EXPECT_TRUE(FailsWith([&] { FormatLiteral(deeper); }, 5,
                        u"Arrays nested deeper than 64 levels have no literal form"));
}

// Only an actual object is refused, with a type mismatch; an empty object pointer has the literal
// Nothing, as the round trips show.
TEST(VariantLiteral, ObjectsHaveNoLiteral) {
  EXPECT_TRUE(FailsWith([] { FormatLiteral(Variant(std::make_shared<Object>())); }, 13,
                        u"Type mismatch: an object has no literal form"));
}

// ParseLiteralAt reads one value and moves pos just past it, leaving whatever follows to the
// caller. ParseLiteral, in contrast, refuses trailing text.
TEST(VariantLiteral, ListsOfLiterals) {
  std::u16string text = u"1&, \"b\"";
  size_t pos = 0;
  EXPECT_EQ(ParseLiteralAt(text, pos).asInteger(), 1);
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(text[pos], u',');
  // The caller steps over the comma itself; the blank after it is skipped by the next call.
  ++pos;
  EXPECT_EQ(ParseLiteralAt(text, pos).asText(), u"b");
  EXPECT_EQ(pos, text.size());
  // The start is a zero-based index, here the blank before the 5.
  EXPECT_TRUE(ParseLiteral(u"x = 5%", 3).type() == VarType::Int16);
  // The column counts from the beginning of the whole text, not from the start index: the suffix
  // is missed after five characters, hence column 6.
  EXPECT_TRUE(FailsWith([] { ParseLiteral(u"x = 5", 3); }, 5,
                        u"Invalid literal at column 6: expected a type suffix (% & ^ @ # !) after "
                        u"the number"));
}

}  // namespace
}  // namespace platform
