// Tests of CSort: results, tie orders, failures shown and failures passed on, and a comparison
// with a plain merge that reads and compares both keys afresh at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/ExactModel.h"
#include "platform/FailsWith.h"
#include "platform/InLocale.h"
#include "platform/RecordingHostSite.h"
#include "platform/TextCompare.h"
#include "platform/Utf.h"
#include "sort/CSort.h"

namespace {

using platform::ComError;
using platform::MakeArray;
using platform::RecordingHostSite;
using platform::SafeArray;
using platform::Variant;
using platform::VarType;
using Rows = std::vector<int32_t>;

struct Thing : platform::Object {};
Variant AnObject() { return Variant(std::make_shared<Thing>()); }

// The row numbers of a result; fails the test when it is not a 0-based array of Int32.
Rows RowsOf(const Variant& result) {
  Rows rows;
  if (!result.isArray()) {
    ADD_FAILURE() << "result is no array";
    return rows;
  }
  const SafeArray& a = result.asArray();
  EXPECT_EQ(a.dims(), 1);
  EXPECT_EQ(a.lbound(), 0);
  for (const Variant& v : a.elements()) {
    EXPECT_EQ(v.type(), VarType::Int32);
    rows.push_back(static_cast<int32_t>(v.asInteger()));
  }
  return rows;
}

// A table Data(column, row) of `columns` columns whose column `keyColumn` holds the keys; every
// other cell is Null, so reading it would fail the sort.
Variant TableWithKeys(const std::vector<Variant>& keys, int32_t columns, int32_t keyColumn) {
  SafeArray table(VarType::Variant,
                  {platform::Bound{0, columns}, {0, static_cast<int32_t>(keys.size())}});
  for (int32_t row = 0; row < static_cast<int32_t>(keys.size()); ++row) {
    for (int32_t column = 0; column < columns; ++column) {
      table.set(column, row, column == keyColumn ? keys[row] : Variant::Null());
    }
  }
  return Variant(table);
}

Variant ListOf(const std::vector<Variant>& keys, int32_t lower = 0) {
  return Variant(SafeArray::Vector(keys, lower));
}

std::string BoxText(const RecordingHostSite::Box& box) {
  return platform::ToUtf8(box.title) + "|" + platform::ToUtf8(box.prompt);
}

class SortTest : public ::testing::Test {
 protected:
  // Sorts and expects the rows, with no message box.
  void ExpectRows(const Variant& data, int16_t column, int32_t method, const Rows& expected) {
    CSort sort(site_);
    EXPECT_EQ(RowsOf(sort.Sort(data, column, method)), expected);
    EXPECT_TRUE(site_.boxes().empty());
  }
  // Sorts and expects Empty after exactly one OK box with the library's title.
  void ExpectFailure(const Variant& data, int16_t column, int32_t method, const char* prompt) {
    CSort sort(site_);
    EXPECT_TRUE(sort.Sort(data, column, method).isEmpty());
    ASSERT_EQ(site_.boxes().size(), 1u);
    EXPECT_EQ(BoxText(site_.boxes()[0]), std::string("DEVEDOzazOrudovi|") + prompt);
    EXPECT_EQ(site_.boxes()[0].buttons, platform::MsgButtons::OK);
  }

  RecordingHostSite site_;
};

TEST_F(SortTest, SingleRowIsNeverCompared) {
  ExpectRows(MakeArray({Variant::Null()}), -1, 0, {0});
  ExpectRows(MakeArray({AnObject()}), -1, 1, {0});
  ExpectRows(TableWithKeys({Variant::Null()}, 1, 0), 7, 0, {0});  // column 7 does not exist
  ExpectRows(ListOf({}, 1), -1, 0, {0});                          // bounds 1 to 0: n is 0
}

TEST_F(SortTest, NoRowsGiveAnEmptyArray) {
  CSort sort(site_);
  Variant result = sort.Sort(ListOf({}), -1, 1);
  ASSERT_TRUE(result.isArray());
  EXPECT_EQ(result.asArray().ubound(), -1);
  EXPECT_EQ(result.asArray().lbound(), 0);
  EXPECT_TRUE(RowsOf(sort.Sort(TableWithKeys({}, 2, 0), 0, 0)).empty());
  EXPECT_TRUE(site_.boxes().empty());
}

TEST_F(SortTest, SmallLists) {
  struct Case {
    std::vector<Variant> keys;
    int32_t method;
    Rows expected;
  };
  const Variant i1 = Variant::Int32(1), i2 = Variant::Int32(2), i3 = Variant::Int32(3);
  const std::vector<Case> cases = {
      {{i3, i1, i2}, 0, {1, 2, 0}},
      {{u"b", u"B", u"a"}, 0, {1, 2, 0}},  // code units: B < a < b
      {{u"b", u"B", u"a"}, 1, {2, 1, 0}},  // b and B are equal and come out reversed
      {{u"b", u"B", u"a"}, 7, {2, 1, 0}},  // any method but 0 is text order
      {{u"b", u"B", u"a"}, -1, {2, 1, 0}},
      {{u"a", u"B", u"\u00e4", u"Z"}, 0, {1, 3, 0, 2}},
      // text order reads numbers as their decimal text and Empty as ""
      {{Variant::Int32(10), Variant::Int32(9), u"1", Variant()}, 1, {3, 2, 0, 1}},
      {{Variant::Bool(true), u"s", Variant::Bool(false)}, 1, {2, 1, 0}},  // "False" < s < "True"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "method " << c.method << ", first key row 0");
    ExpectRows(ListOf(c.keys), -1, c.method, c.expected);
  }
}

// Sort keys that agree in their first 36 bytes: the shorter one, a prefix of the other, is less,
// whichever side of the merge it is on, and two equal keys of exactly 36 bytes still tie.
TEST_F(SortTest, TextOrderOfKeysThatAgreeInTheirFirst36Bytes) {
  const std::u16string a33(33, u'a');
  const std::u16string one = a33 + u"\u0301", two = a33 + u"\u0301\u0301";
  std::string key;
  platform::TextSortKey(one, key);
  ASSERT_EQ(key.size(), 36u) << "the keys do not meet at the corner";
  platform::TextSortKey(two, key);
  ASSERT_GT(key.size(), 36u);
  struct Case {
    std::vector<Variant> keys;
    Rows expected;
  };
  const std::vector<Case> cases = {
      {{Variant(one), Variant(two)}, {0, 1}},
      {{Variant(two), Variant(one)}, {1, 0}},
      {{Variant(one), Variant(one)}, {1, 0}},  // equal: reversed
      {{Variant(two), Variant(one), Variant(two), Variant(one)}, {3, 1, 2, 0}},
      {{Variant(a33 + u"b" + two), Variant(a33 + u"b" + one)}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rows " << c.keys.size() << ", first " << c.expected[0]);
    ExpectRows(ListOf(c.keys), -1, 1, c.expected);
  }
}

// The same for keys of 40 bytes, a multiple of the 8-byte windows that the radix sort compares:
// a key that ends with a window is less than one that goes on beyond it, and ties with its equal.
TEST_F(SortTest, TextOrderOfKeysThatAgreeInTheirHeads) {
  constexpr size_t kHead = 40;
  // Letters a and one accent whose key is exactly 40 bytes long.
  std::u16string start;
  std::string key;
  do {
    start += u'a';
    platform::TextSortKey(start + u"\u0301", key);
  } while (key.size() < kHead);
  ASSERT_EQ(key.size(), kHead) << "the keys do not meet at the corner";
  const std::u16string one = start + u"\u0301", two = start + u"\u0301\u0301";
  const Variant a(one), b(two), c(start + u"b" + two), d(start + u"b" + one);
  ExpectRows(ListOf({a, b}), -1, 1, {0, 1});
  ExpectRows(ListOf({b, a}), -1, 1, {1, 0});
  ExpectRows(ListOf({a, a, b, b}), -1, 1, {1, 0, 3, 2});
  ExpectRows(ListOf({c, d, c}), -1, 1, {1, 2, 0});
}

TEST_F(SortTest, VariantOrderKeepsEqualKeysInOrder) {
  const Variant a = Variant::Int32(5), b = Variant::Int32(2);
  ExpectRows(ListOf({a, a, a, a, a}), -1, 0, {0, 1, 2, 3, 4});
  ExpectRows(ListOf({a, b, a, b, a, b, a}), -1, 0, {1, 3, 5, 0, 2, 4, 6});
  ExpectRows(ListOf({u"x", u"x", u"x", u"x", u"x", u"x"}), -1, 0, {0, 1, 2, 3, 4, 5});
}

TEST_F(SortTest, TextOrderReversesEqualKeys) {
  // The right run wins every tie, so each run holds its equal keys in reverse.
  ExpectRows(ListOf({u"x", u"X", u"x", u"X", u"x"}), -1, 1, {4, 3, 2, 1, 0});
  ExpectRows(ListOf({u"k", u"k", u"k", u"k", u"k", u"k"}), -1, 1, {5, 4, 3, 2, 1, 0});
  ExpectRows(ListOf({u"b", u"a", u"B", u"A", u"b"}), -1, 1, {3, 1, 4, 2, 0});
}

TEST_F(SortTest, VariantOrderOfMixedTypes) {
  // Numbers of every kind by value, then texts by code units.
  ExpectRows(
      ListOf({u"b", Variant::Int32(2), u"a", Variant::Double(1.5), Variant::Bool(true),
              Variant::Date(0.5), Variant::Currency(12500), Variant::Int16(-3), Variant::Byte(0)}),
      -1, 0, {7, 4, 8, 5, 6, 3, 1, 2, 0});
}

TEST_F(SortTest, VariantOrderOfEmpty) {
  struct Case {
    Variant first, second;
    Rows expected;
  };
  const std::vector<Case> cases = {
      {Variant(), Variant(), {0, 1}},
      {Variant(), Variant::Int32(-1), {1, 0}},  // Empty is 0 against a number
      {Variant(), Variant::Int32(0), {0, 1}},
      {Variant::Double(0), Variant(), {0, 1}},
      {Variant(), u"", {0, 1}},  // and "" against a text
      {u"", Variant(), {0, 1}},
      {u"a", Variant(), {1, 0}},
  };
  for (const Case& c : cases) ExpectRows(ListOf({c.first, c.second}), -1, 0, c.expected);
}

TEST_F(SortTest, TableIsSortedByTheGivenColumnOnly) {
  // Every other column holds Null, which the sort would fail on if it read it.
  const Variant table = TableWithKeys({u"c", u"a", u"b", u"A"}, 3, 1);
  ExpectRows(table, 1, 0, {3, 1, 2, 0});
  ExpectRows(table, 1, 1, {3, 1, 2, 0});
}

TEST_F(SortTest, SortiertOrIndexHasNoEffect) {
  const Variant list = ListOf({u"q", u"P", u"p", u"o"});
  for (int32_t method : {0, 1}) {
    CSort sort(site_);
    const Rows withZero = RowsOf(sort.Sort(list, -1, method, 0));
    EXPECT_EQ(RowsOf(sort.Sort(list, -1, method, 1)), withZero);
  }
}

TEST_F(SortTest, InstanceCanBeReused) {
  CSort sort(site_);
  EXPECT_EQ(RowsOf(sort.Sort(ListOf({u"b", u"a", u"c"}), -1, 1)), (Rows{1, 0, 2}));
  EXPECT_EQ(RowsOf(sort.Sort(TableWithKeys({Variant::Int32(2), Variant::Int32(1)}, 2, 0), 0, 0)),
            (Rows{1, 0}));
  EXPECT_EQ(RowsOf(sort.Sort(ListOf({u"z", u"y"}), -1, 0)), (Rows{1, 0}));
}

TEST_F(SortTest, FailureInAMergeIsShownAndGivesEmpty) {
  struct Case {
    const char* name;
    Variant data;
    int16_t column;
    int32_t method;
    const char* prompt;
  };
  const Variant one = Variant::Int32(1), two = Variant::Int32(2);
  const Variant null = Variant::Null();
  const std::vector<Case> cases = {
      {"Null, Variant order", ListOf({one, null, two}), -1, 0, "94 Invalid use of Null"},
      {"Null, text order", ListOf({u"a", u"b", null}), -1, 1, "94 Invalid use of Null"},
      {"Null in the table", TableWithKeys({one, null}, 2, 0), 0, 1, "94 Invalid use of Null"},
      {"object", ListOf({one, AnObject()}), -1, 0, "13 Type mismatch"},
      {"array", ListOf({MakeArray({one}), one}), -1, 0, "13 Type mismatch"},
      {"error value", ListOf({one, Variant::Error(5)}), -1, 0, "13 Type mismatch"},
      {"object as text", ListOf({u"a", AnObject()}), -1, 1, "13 Type mismatch"},
      {"rows from 1", ListOf({two, one, one}, 1), -1, 0, "9 Subscript out of range"},
      {"rows from 1 in a table", Variant(SafeArray(VarType::Variant, {{0, 1}, {1, 3}})), 0, 1,
       "9 Subscript out of range"},
      {"rows from 2", ListOf({two, one, one}, 2), -1, 1, "9 Subscript out of range"},
      {"no such column", TableWithKeys({one, two}, 2, 0), 2, 0, "9 Subscript out of range"},
      {"table read as a list", TableWithKeys({one, two}, 2, 0), -1, 0, "9 Subscript out of range"},
      // Row 0 is read first, so its failure is the one shown.
      {"object before Null", ListOf({AnObject(), null}), -1, 0, "13 Type mismatch"},
      {"Null before object", ListOf({null, AnObject()}), -1, 0, "94 Invalid use of Null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostSite site;
    CSort sort(site);
    EXPECT_TRUE(sort.Sort(c.data, c.column, c.method).isEmpty());
    ASSERT_EQ(site.boxes().size(), 1u);
    EXPECT_EQ(BoxText(site.boxes()[0]), std::string("DEVEDOzazOrudovi|") + c.prompt);
    EXPECT_EQ(site.boxes()[0].buttons, platform::MsgButtons::OK);
  }
}

TEST_F(SortTest, RowsBeginningFarAboveZeroFailWithoutBuffersForThem) {
  // The upper bound is the largest row number there is; rows 0 and 1 do not exist.
  SafeArray list(VarType::Variant, {platform::Bound{INT32_MAX - 3, 3}});
  ExpectFailure(Variant(list), -1, 1, "9 Subscript out of range");
}

TEST_F(SortTest, FailuresOutsideTheMergeGoToTheCaller) {
  CSort sort(site_);
  using platform::testing::FailsWith;
  EXPECT_TRUE(FailsWith([&] { sort.Sort(Variant(u"abc"), -1); }, 13));
  EXPECT_TRUE(FailsWith([&] { sort.Sort(Variant(), 0); }, 13));
  EXPECT_TRUE(FailsWith([&] { sort.Sort(ListOf({u"a", u"b"}), 0); }, 9));
  EXPECT_TRUE(site_.boxes().empty());
}

// ---- the plain merge, for comparison ----

// Whether a goes before b in Variant order (a <= b); a's key is checked before b's.
bool PlainVariantOrder(const Variant& a, const Variant& b) {
  for (const Variant* v : {&a, &b}) {
    if (v->isNull()) throw ComError(94);
    if (!v->isEmpty() && !v->isNumeric() && !v->isText()) throw ComError(13);
  }
  const bool aNumber = a.isNumeric(), bNumber = b.isNumeric();
  if (a.isText() || b.isText()) {
    if (aNumber) return true;
    if (bNumber) return false;
    return (a.isText() ? a.asText() : u"") <= (b.isText() ? b.asText() : u"");
  }
  const std::optional<__int128> x = aNumber ? model::UnitsOf(a) : 0;
  const std::optional<__int128> y = bNumber ? model::UnitsOf(b) : 0;
  return x && y && *x <= *y;  // NaN is neither below nor above any number
}

// Whether a goes before b in text order (a < b strictly).
bool PlainTextOrder(const Variant& a, const Variant& b) {
  const std::u16string left = platform::ToText(a);
  const std::u16string right = platform::ToText(b);
  return platform::TextCompare(left, right) < 0;
}

struct PlainResult {
  Rows rows;
  std::optional<std::string> failure;  // "<number> <description>"
};

// Bottom-up merge sort of a list, reading the two keys of every comparison from the data.
PlainResult PlainSort(const std::vector<Variant>& keys, int32_t method) {
  const int32_t n = static_cast<int32_t>(keys.size()) - 1;
  std::vector<Rows> buffer(2, Rows(keys.size()));
  for (int32_t i = 0; i <= n; ++i) buffer[0][i] = i;
  int src = 0;
  try {
    for (int32_t w = 1; w <= n; w *= 2) {
      const Rows& from = buffer[src];
      Rows& to = buffer[1 - src];
      int32_t start = 0;
      for (; start + w - 1 <= n; start += 2 * w) {
        int32_t l = start, r = start + w, out = start;
        const int32_t lEnd = start + w - 1, rEnd = std::min(start + 2 * w - 1, n);
        while (l <= lEnd || r <= rEnd) {
          bool takeLeft;
          if (l > lEnd) {
            takeLeft = false;
          } else if (r > rEnd) {
            takeLeft = true;
          } else if (method == 0) {
            takeLeft = PlainVariantOrder(keys[from[l]], keys[from[r]]);
          } else {
            takeLeft = PlainTextOrder(keys[from[l]], keys[from[r]]);
          }
          to[out++] = takeLeft ? from[l++] : from[r++];
        }
      }
      for (; start <= n; ++start) to[start] = from[start];
      src = 1 - src;
    }
  } catch (const ComError& e) {
    return {{}, std::to_string(e.number()) + " " + platform::ToUtf8(e.description())};
  }
  return {buffer[src], std::nullopt};
}

using Rng = std::mt19937;

template <class T>
const T& PickFrom(Rng& rng, const std::vector<T>& values) {
  return values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng)];
}

// A key from a small pool of numbers of every kind and texts, with many ties.
Variant PooledKey(Rng& rng) {
  static const std::vector<std::u16string> texts = {u"a", u"A",  u"b", u"B",      u"ab", u"aB",
                                                    u"",  u"10", u"9", u"\u00e4", u"Z",  u"1"};
  std::uniform_int_distribution<int> kind(0, 9), number(-3, 12);
  switch (kind(rng)) {
    case 0:
      return Variant();
    case 1:
      return Variant::Bool(number(rng) % 2 == 0);
    case 2:
      return Variant::Double(number(rng) / 2.0);
    case 3:
      return Variant::Date(number(rng));
    case 4:
      return Variant::Int16(static_cast<int16_t>(number(rng)));
    case 5:
      return Variant::Int32(number(rng));
    default:
      return Variant(PickFrom(rng, texts));
  }
}

// A number: integers and doubles of equal value, both zeros, fractions, extremes, and Empty.
Variant NumberKey(Rng& rng) {
  std::uniform_int_distribution<int> kind(0, 9), value(-4, 4);
  const int v = value(rng);
  switch (kind(rng)) {
    case 0:
      return Variant();
    case 1:
      return Variant::Double(v < 0 ? -0.0 : 0.0);
    case 2:
      return Variant::Int16(static_cast<int16_t>(v));
    case 3:
      return Variant::Currency(v * 10000);
    case 4:
      return Variant::Double(v + 0.25);
    case 5:
      return Variant::Double(v * 1e300 * 1e10);  // infinities and 0
    case 6:
      return Variant::Bool(v < 0);
    case 7:
      return Variant::Int32(v * 1'000'003 + std::uniform_int_distribution<int>(0, 1 << 30)(rng));
    default:
      return Variant::Double(v);
  }
}

// A number now and then NaN, which Variant order cannot rank.
Variant NumberOrNaNKey(Rng& rng) {
  return rng() % 16 == 0 ? Variant::Double(std::nan("")) : NumberKey(rng);
}

// Numbers that a double cannot tell apart, with NaN now and then (ExactModel.h).
Variant EdgeNumberKey(Rng& rng) { return model::EdgeNumber(rng); }

// Up to nine pieces: letters in both cases, accents precomposed and combining, U+0000, a
// surrogate pair, so that texts are often equal or a prefix of another.
std::u16string PiecesOf(Rng& rng) {
  static const std::vector<std::u16string> pieces = {
      u"a",          u"A",      u"b",       u"B",      u".",  u"0",
      u"1",          u"\u00e4", u"a\u0308", u"\u00df", u"ss", std::u16string(1, u'\0'),
      u"\U0001F600", u"\uFFFF", u"Level"};
  std::u16string text;
  for (int k = std::uniform_int_distribution<int>(0, 9)(rng); k > 0; --k) {
    text += PickFrom(rng, pieces);
  }
  return text;
}

// Pieces after one of a few long beginnings.
Variant TextKey(Rng& rng) {
  static const std::vector<std::u16string> beginnings = {u"",
                                                         u"",
                                                         u"Plant.Area1.",
                                                         u"Plant.Area1.Unit7.Tank12.",
                                                         u"plant.AREA1.",
                                                         u"Plant.Area1.Unit7."};
  return Variant(PickFrom(rng, beginnings) + PiecesOf(rng));
}

// Plain IDs, and one in fifty a text of other characters: text order reads a list of plain IDs
// with the ranks of their characters, and reads it again with the collator's keys from such a
// text on.
Variant PlainIdKey(Rng& rng) {
  static const std::vector<std::u16string> pieces = {u"a", u"A", u"b", u"B", u".",     u"0",
                                                     u"1", u"_", u"-", u" ", u"Level", u"ss"};
  static const std::vector<std::u16string> others = {u"\u00e4", u"\u00df", u"\t", u"a\u0301"};
  std::u16string text = u"Plant.Area1.";
  for (int k = std::uniform_int_distribution<int>(0, 6)(rng); k > 0; --k) {
    text += PickFrom(rng, pieces);
  }
  if (rng() % 50 == 0) text += PickFrom(rng, others);
  return Variant(std::move(text));
}

// Texts, numbers, Empty and "": on many such lists Variant order ranks nothing, and the order is
// the merge's own.
Variant MixedKey(Rng& rng) {
  switch (rng() % 4) {
    case 0:
      return NumberKey(rng);
    case 1:
      return Variant(u"");
    default:
      return TextKey(rng);
  }
}

// Empty, "" and texts with numbers all below 0: Empty ranks as "".
Variant EmptyAsTextKey(Rng& rng) {
  switch (rng() % 5) {
    case 0:
      return Variant();
    case 1:
      return Variant(u"");
    case 2:
      return Variant::Double(-1.0 - static_cast<double>(rng() % 3));
    default:
      return TextKey(rng);
  }
}

// Some rows, mostly few, now and then enough for the radix sort's passes and many groups.
size_t RandomRowCount(Rng& rng) {
  switch (rng() % 20) {
    case 0:
      return std::uniform_int_distribution<size_t>(600, 3000)(rng);
    case 1:
    case 2:
    case 3:
      return std::uniform_int_distribution<size_t>(40, 600)(rng);
    default:
      return std::uniform_int_distribution<size_t>(0, 40)(rng);
  }
}

// Sorts data and expects what the plain merge gave: the same rows, or the same failure shown.
void ExpectAsPlain(const Variant& data, int16_t column, int32_t method,
                   const PlainResult& expected) {
  RecordingHostSite site;
  CSort sort(site);
  const Variant result = sort.Sort(data, column, method);
  if (expected.failure) {
    EXPECT_TRUE(result.isEmpty());
    ASSERT_EQ(site.boxes().size(), 1u);
    EXPECT_EQ(platform::ToUtf8(site.boxes()[0].prompt), *expected.failure);
  } else {
    EXPECT_EQ(RowsOf(result), expected.rows);
    EXPECT_TRUE(site.boxes().empty());
  }
}

// Numbers compare by their exact value, also where doubles would round them to one: on lists that
// the keys' order sorts and, with a NaN after them, on lists that are merged (as the model merges
// them: NaN is neither below nor above any number).
TEST_F(SortTest, VariantOrderComparesNumbersExactly) {
  constexpr int64_t k53 = int64_t{1} << 53;
  const auto uint64 = [](uint64_t v) {
    return Variant::OfType(VarType::UInt64, static_cast<int64_t>(v));
  };
  struct Case {
    const char* what;
    std::vector<Variant> keys;
    Rows expected;
    bool modelled = true;  // whether the model holds the values
  };
  const std::vector<Case> cases = {
      {"Int64 about 2^53", {Variant::Int64(k53 + 1), Variant::Int64(k53)}, {1, 0}},
      {"UInt64 at its top", {uint64(UINT64_MAX), uint64(UINT64_MAX - 1)}, {1, 0}},
      {"Currency in its last digit",
       {Variant::Currency(INT64_MAX), Variant::Currency(INT64_MAX - 1)},
       {1, 0}},
      {"Int64 2^53 + 1 and Double 2^53",
       {Variant::Int64(k53 + 1), Variant::Double(0x1p53)},
       {1, 0}},
      {"UInt64 2^63 and Int64 2^63 - 1",
       {uint64(uint64_t{1} << 63), Variant::Int64(INT64_MAX)},
       {1, 0}},
      {"Double 2^64 and UInt64 2^64 - 1", {Variant::Double(0x1p64), uint64(UINT64_MAX)}, {1, 0}},
      {"Double 0.1 just above Currency 0.1",
       {Variant::Double(0.1), Variant::Currency(1000)},
       {1, 0},
       false},
      {"equal values of three types keep their order",
       {Variant::Currency(5000), Variant::Double(0.5), Variant::Currency(5000),
        Variant::Int64(-k53 - 1), Variant::Double(-0x1p53)},
       {3, 4, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRows(ListOf(c.keys), -1, 0, c.expected);
    if (!c.modelled) continue;
    std::vector<Variant> withNaN = c.keys;
    withNaN.push_back(Variant::Double(std::nan("")));
    ExpectRows(ListOf(withNaN), -1, 0, PlainSort(withNaN, 0).rows);
  }
}

// Random lists and tables of each kind of keys in each order, against the plain merge; a
// quarter of them with keys that cannot be compared.
TEST(SortAgainstPlainMerge, RandomListsAndTables) {
  struct Kind {
    const char* name;
    Variant (*key)(Rng&);
    std::vector<int32_t> methods;
    bool sharedBeginning = false;  // the texts of a list begin with the same 0 to 9 units
  };
  const std::vector<Kind> kinds = {
      {"pooled", PooledKey, {0, 1, 2}},
      {"numbers", NumberKey, {0, 1}},
      {"numbers, NaN", NumberOrNaNKey, {0}},
      {"numbers no double tells apart", EdgeNumberKey, {0}},
      {"texts", TextKey, {0, 1}},
      {"plain IDs", PlainIdKey, {1}},  // text order alone: Variant order has no rank keys
      {"mixed", MixedKey, {0, 1}},
      {"Empty as text", EmptyAsTextKey, {0}},
      {"texts, shared beginning", TextKey, {0, 1}, true},
  };
  Rng rng(20240611);
  for (int trial = 0; trial < 3000; ++trial) {
    const Kind& kind = kinds[static_cast<size_t>(trial) % kinds.size()];
    const int32_t method = PickFrom(rng, kind.methods);
    std::vector<Variant> keys(RandomRowCount(rng));
    const std::u16string beginning = std::u16string(u"Area.Unit").substr(0, rng() % 10);
    for (Variant& key : keys) {
      key = kind.key(rng);
      if (kind.sharedBeginning) key = Variant(beginning + key.asText());
    }
    if (trial % 4 == 3 && !keys.empty()) {
      std::uniform_int_distribution<size_t> at(0, keys.size() - 1);
      for (int k = static_cast<int>(rng() % 3); k >= 0; --k) {
        keys[at(rng)] = rng() % 2 == 0 ? Variant::Null() : AnObject();
      }
    }
    const PlainResult expected = PlainSort(keys, method);
    const bool asTable = trial % 2 == 0;
    SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << kind.name << ", method "
                                      << method << ", " << keys.size() << " rows");
    ExpectAsPlain(asTable ? TableWithKeys(keys, 3, 2) : ListOf(keys), asTable ? 2 : -1, method,
                  expected);
  }
}

// Lists long enough for the passes to run block by block and then over all rows, of lengths
// that end inside a block, with many ties and, in some, failing rows in different blocks.
TEST(SortAgainstPlainMerge, LongLists) {
  std::mt19937 rng(20261224);
  std::uniform_int_distribution<int> pick(0, 49);
  struct Case {
    int32_t rows, method;
    std::vector<std::pair<int32_t, Variant>> failing;
  };
  const std::vector<Case> cases = {
      {40'000, 1, {}},
      {33'000, 0, {}},
      {20'483, 1, {{19'000, Variant::Null()}, {9'000, AnObject()}}},
      {20'483, 0, {{20'482, Variant::Null()}}},  // the last row, paired only by the last pass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows, method " << c.method);
    std::vector<Variant> keys;
    for (int32_t row = 0; row < c.rows; ++row) {
      const int k = pick(rng);
      keys.push_back(k < 10 ? Variant::Int32(k)
                            : Variant(platform::FromUtf8("Plant.Area" + std::to_string(k % 7) +
                                                         (k % 2 == 0 ? ".unit" : ".Unit") +
                                                         std::to_string(k))));
    }
    for (const auto& [row, key] : c.failing) keys[row] = key;
    ExpectAsPlain(ListOf(keys), -1, c.method, PlainSort(keys, c.method));
  }
}

// ---- text order in every locale ----

// Where the collator's keys and TextCompare disagree (ICU 72: an ignorable or variable character
// before combining marks), the order is TextCompare's.
TEST(SortInLocales, TextOrderIsTextComparesWhereTheKeysDisagree) {
  struct Case {
    const char* locale;
    std::vector<Variant> keys;
    Rows expected;
  };
  const std::vector<Case> cases = {
      {"th_TH", {Variant(u"\t"), Variant(u"\t\u007F\u0308")}, {0, 1}},
      {"fr_CA", {Variant(u"\u0130\u0001\u0300"), Variant(u"\u0130")}, {1, 0}},
      {"fr_CA", {Variant(u"\u0130"), Variant(u"\u0130\u0001\u0300")}, {0, 1}},
  };
  for (const Case& c : cases) {
    platform::testing::InLocale(c.locale, [&] {
      RecordingHostSite site;
      CSort sort(site);
      EXPECT_EQ(RowsOf(sort.Sort(ListOf(c.keys), -1, 1)), c.expected) << c.locale;
      EXPECT_EQ(PlainSort(c.keys, 1).rows, c.expected) << c.locale;
    });
  }
}

// The check of an order by the collator's keys: each text below the next, or equal and of a
// later row, as the merge puts them.
TEST(SortInLocales, TheCheckOfAnOrderAsksEveryNeighbour) {
  const std::vector<Variant> keys = {Variant(u"b"), Variant(u"A"), Variant(u"a"),
                                     Variant::Int32(1)};
  sortkeys::TextMerge texts;  // reads the texts in place
  texts.Reset(keys.size());
  for (const Variant& key : keys) texts.Read(key);
  EXPECT_TRUE(texts.InOrder({3, 2, 1, 0}));
  EXPECT_FALSE(texts.InOrder({3, 1, 2, 0}));  // equal texts in row order
  EXPECT_FALSE(texts.InOrder({3, 2, 0, 1}));
  EXPECT_FALSE(texts.InOrder({2, 1, 0, 3}));  // "1" is the text of the number
}

// A text of the classes where collations differ: letters that locales join, reorder or tell
// apart, ignorable and variable characters, combining marks after them; or a plain ID, which text
// order reads with rank keys where the locale ranks its characters.
std::u16string LocaleText(Rng& rng, bool plainId) {
  static const std::vector<std::u16string> pieces = {
      u"a",      u"A",      u"i",      u"I",      u"\u0130",    u"\u0131", u"ch",     u"aa",
      u"\u00e4", u"\u00df", u"ss",     u"\u00e6", u"\u00e5",    u"y",      u"z",      u"0",
      u"1",      u"\t",     u" ",      u"-",      u".",         u"_",      u"\u0001", u"\u007F",
      u"\u00AD", u"\u200B", u"\u0300", u"\u0301", u"\u0308",    u"\u0327", u"\u0E40", u"\u0E01",
      u"\u0E48", u"\u30A2", u"\uFF71", u"\uAC00", u"\U0001F600"};
  static const std::vector<std::u16string> plain = {u"a", u"B", u"c", u"1", u".", u"_", u"Level"};
  std::u16string text = plainId ? u"Area." : u"";
  for (int k = std::uniform_int_distribution<int>(0, 6)(rng); k > 0; --k) {
    text += PickFrom(rng, plainId ? plain : pieces);
  }
  return text;
}

// Up to three characters that weigh little or nothing: ignorable, variable, combining marks.
std::u16string Trailer(Rng& rng) {
  static const std::vector<std::u16string> light = {u"\t",     u" ",      u"-",      u"\u0001",
                                                    u"\u007F", u"\u00AD", u"\u0300", u"\u0301",
                                                    u"\u0308", u"\u0327", u"\u0E48"};
  std::u16string text;
  for (int k = std::uniform_int_distribution<int>(0, 3)(rng); k > 0; --k) {
    text += PickFrom(rng, light);
  }
  return text;
}

// Random lists in every collation locale against the plain merge by TextCompare: plain IDs,
// texts of every class, and one text followed by light characters.
TEST(SortInLocales, TextOrderMatchesThePlainMergeInEveryLocale) {
#ifdef __SANITIZE_ADDRESS__
  constexpr int kLists = 6;
#else
  constexpr int kLists = 24;
#endif
  const std::vector<std::string> locales = platform::testing::CollationLocales();
  ASSERT_GT(locales.size(), 100u);
  std::mt19937 rng(20270103);
  for (const std::string& locale : locales) {
    const unsigned seed = rng();
    platform::testing::InLocale(locale, [&] {
      Rng local(seed);
      for (int list = 0; list < kLists; ++list) {
        std::vector<Variant> keys(std::uniform_int_distribution<size_t>(2, 60)(local));
        const std::u16string base = LocaleText(local, false);
        for (Variant& key : keys) {
          switch (list % 3) {
            case 0:
              key = Variant(LocaleText(local, true));
              break;
            case 1:
              key = Variant(LocaleText(local, false));
              break;
            default:  // one text with marks and characters that weigh little after it
              key = Variant(base + Trailer(local));
          }
        }
        SCOPED_TRACE(::testing::Message() << "locale \"" << locale << "\", list " << list);
        ExpectAsPlain(ListOf(keys), -1, 1, PlainSort(keys, 1));
      }
    });
  }
}

}  // namespace
