// Tests of Variant and SafeArray: bounds, growth, copy on write, identity.
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "FailsWith.h"
#include "platform/Convert.h"

namespace platform {
namespace {

using testing::FailsWith;

// Pins down how Variant, SafeArray and SharedText hold, convert and share their contents. Arrays
// are built from bounds, written through set, which converts to the element type, and resized in
// their last dimension. Copies behave as separate values even where storage is shared, so several
// tests write to one owner and then look at the other. Failures are checked by error number: 9 for
// subscripts, 13 for type mismatches, 6 for overflow and 7 for memory.
TEST(SafeArray, LowerBoundsAndBadIndexes) {
  // A Bound is a lower bound and a count, so the indexes run from 1 to 3 and from -2 to -1, six
  // elements in all.
  SafeArray a(VarType::Variant, {Bound{1, 3}, Bound{-2, 2}});
  EXPECT_EQ(a.dims(), 2);
  EXPECT_EQ(a.lbound(1), 1);
  EXPECT_EQ(a.ubound(1), 3);
  EXPECT_EQ(a.lbound(2), -2);
  EXPECT_EQ(a.ubound(2), -1);
  a.set(3, -1, Variant(u"corner"));
  EXPECT_EQ(a.at(3, -1).asText(), u"corner");
  EXPECT_EQ(a.elements().back().asText(), u"corner");  // the first index varies fastest
  a.set(2, -2, Variant::Int32(7));
  // Position (2 - 1) + 3 * (-2 + 2) = 1.
  EXPECT_EQ(a.elements()[1].asInteger(), 7);

  auto outOfRange = [](auto f) { return FailsWith(f, 9, u"Subscript out of range"); };
  EXPECT_TRUE(outOfRange([&] { a.at(0, -1); }));
  EXPECT_TRUE(outOfRange([&] { a.at(4, -1); }));
  EXPECT_TRUE(outOfRange([&] { a.at(1, 0); }));
  // One index for an array of two dimensions is refused as well.
  EXPECT_TRUE(outOfRange([&] { a.at(1); }));
  EXPECT_TRUE(outOfRange([&] { a.set(1, 5, Variant()); }));
  // Dimensions are numbered from 1, so both 3 and 0 name none here.
  EXPECT_TRUE(outOfRange([&] { a.lbound(3); }));
  EXPECT_TRUE(outOfRange([&] { a.ubound(0); }));
  EXPECT_TRUE(outOfRange([] { SafeArray(VarType::Variant, {Bound{0, -1}}); }));
  // The upper bound would be INT32_MAX + 1, which an int32_t cannot hold.
  EXPECT_TRUE(outOfRange([] { SafeArray(VarType::Variant, {Bound{INT32_MAX, 2}}); }));
  EXPECT_TRUE(FailsWith(
      [] {
        // Each count is acceptable alone, but their product is 2^40 elements, so this is a memory
        // error and not a subscript error.
        SafeArray(VarType::Variant, {Bound{0, 1 << 20}, Bound{0, 1 << 20}});
      },
      7, u"Out of memory"));
}

TEST(SafeArray, EmptyArrayHasUpperBelowLower) {
  SafeArray empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.lbound(), 0);
  EXPECT_EQ(empty.ubound(), -1);
  EXPECT_TRUE(FailsWith([&] { empty.at(0); }, 9));
}

TEST(SafeArray, TypedElementsConvertWhatIsStored) {
  SafeArray a(VarType::Int32, {Bound{0, 2}});
  EXPECT_EQ(a.at(0).type(), VarType::Int32);  // blanks are zeros of the type
  a.set(1, Variant(u"2.5"));
  EXPECT_EQ(a.at(1).type(), VarType::Int32);
  // The text 2.5 is stored as 2, not 3.
  EXPECT_EQ(a.at(1).asInteger(), 2);
  EXPECT_TRUE(FailsWith([&] { a.set(0, Variant(u"x")); }, 13));
  // 3e9 is a number but exceeds 2147483647, so it overflows instead of being a type mismatch.
  EXPECT_TRUE(FailsWith([&] { a.set(0, Variant::Double(3e9)); }, 6));
  SafeArray texts(VarType::String, {Bound{0, 1}});
  EXPECT_EQ(texts.at(0).asText(), u"");
}

TEST(SafeArray, GrowingTheLastDimensionKeepsTheContents) {
  // The second dimension starts at 1 with a count of 0, so the table begins with no columns.
  SafeArray table(VarType::Variant, {Bound{0, 6}, Bound{1, 0}});
  for (int32_t column = 1; column <= 1000; ++column) {
    table.redimPreserve(column);
    // The value row * 10000 + column is different for each cell, as columns stop at 1000, so an
    // element moved by a later growth would show.
    for (int32_t row = 0; row < 6; ++row)
      table.set(row, column, Variant::Int32(row * 10000 + column));
  }
  EXPECT_EQ(table.ubound(2), 1000);
  for (int32_t column = 1; column <= 1000; ++column) {
    for (int32_t row = 0; row < 6; ++row) {
      ASSERT_EQ(table.at(row, column).asInteger(), row * 10000 + column);
    }
  }
  table.redimPreserve(2);  // shrinking keeps the first columns
  EXPECT_EQ(table.size(), 12u);
  EXPECT_EQ(table.at(5, 2).asInteger(), 50002);
  // An upper bound one below the lower bound of 1 empties the array; -1 lies further below and is
  // refused.
  table.redimPreserve(0);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_TRUE(FailsWith([&] { table.redimPreserve(-1); }, 9));

  SafeArray typed(VarType::Int16, {Bound{0, 1}});
  typed.redimPreserve(3);
  EXPECT_EQ(typed.at(3).type(), VarType::Int16);
}

TEST(SafeArray, CopiesAreIndependent) {
  Variant original = MakeArray({Variant::Int32(1), Variant(u"a")});
  Variant copy = original;
  copy.asArray().set(0, Variant(u"changed"));
  EXPECT_EQ(original.asArray().at(0).asInteger(), 1);
  EXPECT_EQ(copy.asArray().at(0).asText(), u"changed");

  SafeArray a(VarType::Variant, {Bound{0, 2}, Bound{0, 2}});
  SafeArray b = a;
  // Growing a must not reach b, which was copied from it; the write to b further down checks the
  // other direction.
  a.redimPreserve(3);
  a.set(1, 1, Variant::Int32(5));
  EXPECT_EQ(b.ubound(2), 1);
  EXPECT_TRUE(b.at(1, 1).isEmpty());
  b.set(0, 0, Variant::Int32(9));
  EXPECT_TRUE(a.at(0, 0).isEmpty());
}

TEST(Variant, StrictAccessorsRefuseOtherTypes) {
  EXPECT_TRUE(FailsWith([] { Variant::Int32(1).asText(); }, 13));
  EXPECT_TRUE(FailsWith([] { Variant(u"1").asNumber(); }, 13));
  EXPECT_TRUE(FailsWith([] { Variant().asArray(); }, 13));
  EXPECT_TRUE(FailsWith([] { Variant::Double(1).asInteger(); }, 13));
  EXPECT_EQ(Variant::Currency(15000).asNumber(), 1.5);
  // True counts as -1, and OfType turns the nonzero 5 into the same -1.
  EXPECT_EQ(Variant::Bool(true).asInteger(), -1);
  EXPECT_EQ(Variant::OfType(VarType::Bool, 5).asInteger(), -1);
  EXPECT_TRUE(Identical(Variant::OfType(VarType::Double, 1), Variant::Double(1)));
  EXPECT_TRUE(FailsWith([] { Variant::OfType(VarType::String, 1); }, 13));
  EXPECT_EQ(Variant(static_cast<const char16_t*>(nullptr)).asText(), u"");
  // An array's type number is 8192 plus that of its elements: 12 for Variant gives 8204, 3 for
  // Int32 gives 8195.
  EXPECT_EQ(MakeArray({}).varTypeNumber(), 8204);
  EXPECT_EQ(Variant(SafeArray(VarType::Int32, {Bound{0, 1}})).varTypeNumber(), 8195);
}

// Texts made from a shared text hold its characters themselves; writing the shared text gives it
// new characters and leaves what was made before as it was.
TEST(SharedText, CopiesAndVariantsShareTheCharacters) {
  SharedText text(u"Folder1.Item1");
  const SharedText copy = text;
  const Variant cell(text);
  // Addresses are compared, not contents: equal texts in separate storage would fail here.
  EXPECT_EQ(&copy.str(), &text.str());
  EXPECT_EQ(&cell.asText(), &text.str());
  EXPECT_EQ(&cell.asSharedText().str(), &text.str());
  text = u"other";
  EXPECT_EQ(copy, u"Folder1.Item1");
  EXPECT_EQ(cell.asText(), u"Folder1.Item1");
  EXPECT_EQ(text + u"|" + copy, u"other|Folder1.Item1");
  EXPECT_TRUE(SharedText().empty());
  EXPECT_EQ(Variant(SharedText()).asText(), u"");
  EXPECT_TRUE(FailsWith([] { Variant::Int32(1).asSharedText(); }, 13));

  // Texts within a block keep the block alive after its last other owner went.
  auto block = std::make_shared<const std::u16string>(u"in a block");
  const SharedText within = SharedText::Within(block, *block);
  block.reset();
  EXPECT_EQ(Variant(within).asText(), u"in a block");
}

TEST(Identical, TypeAndValueBitForBit) {
  EXPECT_TRUE(Identical(Variant::Int16(1), Variant::Int16(1)));
  EXPECT_FALSE(Identical(Variant::Int16(1), Variant::Int32(1)));
  // The two zeros compare equal as numbers but differ in their sign bit.
  EXPECT_FALSE(Identical(Variant::Double(0.0), Variant::Double(-0.0)));
  EXPECT_TRUE(Identical(Variant::Double(std::nan("")), Variant::Double(std::nan(""))));
  EXPECT_FALSE(Identical(Variant::Double(1), Variant::Date(1)));
  EXPECT_FALSE(Identical(Variant(u"a"), Variant(u"A")));
  EXPECT_TRUE(Identical(Variant(), Variant()));
  EXPECT_FALSE(Identical(Variant(), Variant::Null()));
  Variant nested = MakeArray({Variant::Int32(1), MakeArray({Variant(u"x")})});
  Variant same = MakeArray({Variant::Int32(1), MakeArray({Variant(u"x")})});
  Variant other = MakeArray({Variant::Int32(1), MakeArray({Variant(u"y")})});
  EXPECT_TRUE(Identical(nested, same));
  EXPECT_FALSE(Identical(nested, other));
  // Neither array has elements, so only the bounds tell them apart.
  EXPECT_FALSE(Identical(Variant(SafeArray::Vector({}, 0)), Variant(SafeArray::Vector({}, 1))));
}

TEST(SafeArray, FromElementsChecksTheCount) {
  SafeArray a = SafeArray::FromElements(VarType::Int32, {Bound{0, 2}, Bound{0, 1}},
                                        {Variant::Int16(1), Variant(u"2")});
  EXPECT_EQ(a.at(1, 0).type(), VarType::Int32);
  // Element (1, 0) is the second in storage order, the text 2 converted to Int32.
  EXPECT_EQ(a.at(1, 0).asInteger(), 2);
  EXPECT_TRUE(FailsWith(
      [] {
        SafeArray::FromElements(VarType::Variant, {Bound{0, 3}}, {Variant()});
      },
      9));
}

TEST(SafeArray, StorageIsTakenOnlyWhenUnsharedAndOfAFittingSize) {
  SafeArray a = SafeArray::Vector({Variant(u"a"), Variant(u"b"), Variant(u"c"), Variant(u"d")});
  SafeArray shared = a;
  EXPECT_TRUE(a.takeStorage(4).empty());
  // Assigning an empty array drops the second owner, so from here on only the size decides.
  shared = SafeArray();
  EXPECT_TRUE(a.takeStorage(5).empty());  // too small
  EXPECT_TRUE(a.takeStorage(1).empty());  // more than twice the room needed
  EXPECT_EQ(a.size(), 4u);
  // Four elements are exactly twice the two needed, the largest surplus still accepted. The old
  // elements come along uncleared, and the array is left empty.
  const std::vector<Variant> storage = a.takeStorage(2);
  ASSERT_EQ(storage.size(), 4u);
  EXPECT_EQ(storage[3].asText(), u"d");
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.ubound(), -1);
}

}  // namespace
}  // namespace platform
