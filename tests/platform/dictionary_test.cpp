// Tests of the dictionary's exact keys and of the collection's keys without regard to case.
#include "platform/Dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FailsWith.h"
#include "platform/Collection.h"
#include "platform/ExactModel.h"

namespace platform {
namespace {

using testing::FailsWith;

std::vector<Variant> Keys(const Dictionary<int>& d) {
  std::vector<Variant> keys;
  d.forEach([&](const Variant& k, int) { keys.push_back(k); });
  return keys;
}

TEST(Dictionary, KeysCompareExactly) {
  Dictionary<int> d;
  d.add(Variant(u"1"), 1);
  d.add(Variant::Int32(1), 2);  // a text never equals a number
  d.add(Variant(u"a"), 3);
  d.add(Variant(u"A"), 4);  // case counts
  EXPECT_EQ(d.count(), 4u);
  EXPECT_EQ(*d.find(Variant::Int16(1)), 2);  // numbers of any type compare by value
  EXPECT_EQ(*d.find(Variant::Double(1.0)), 2);
  EXPECT_EQ(*d.find(Variant(u"A")), 4);
  EXPECT_EQ(d.find(Variant(u"b")), nullptr);
  EXPECT_TRUE(FailsWith([&] { d.add(Variant::Int16(1), 5); }, 457,
                        u"This key is already associated with an element of this collection"));
  EXPECT_FALSE(d.addIfAbsent(Variant(u"a"), 6));
  EXPECT_EQ(*d.find(Variant(u"a")), 3);
  EXPECT_TRUE(FailsWith([&] { d.add(MakeArray({}), 0); }, 5));
  EXPECT_TRUE(FailsWith([&] { d.remove(MakeArray({})); }, 5));
  EXPECT_TRUE(FailsWith([&] { d.find(Variant::Error(1)); }, 5));
}

// Number keys are told apart by their exact value, and NaN is found under NaN.
TEST(Dictionary, NumberKeysCompareByTheirExactValue) {
  constexpr int64_t k53 = int64_t{1} << 53;
  Dictionary<int> d;
  d.add(Variant::Int64(k53), 1);
  EXPECT_FALSE(d.exists(Variant::Int64(k53 + 1)));
  EXPECT_FALSE(d.exists(Variant::Double(0x1p53 + 2)));
  EXPECT_EQ(*d.find(Variant::Double(0x1p53)), 1);
  EXPECT_EQ(*d.find(Variant::OfType(VarType::UInt64, k53)), 1);
  d.add(Variant::Currency(INT64_MAX), 2);
  EXPECT_FALSE(d.exists(Variant::Currency(INT64_MAX - 1)));
  d.add(Variant::Currency(1000), 3);
  EXPECT_FALSE(d.exists(Variant::Double(0.1)));  // 0.1000000000000000055...
  d.add(Variant::Currency(5000), 4);
  EXPECT_EQ(*d.find(Variant::Double(0.5)), 4);
  d.add(Variant::Double(std::nan("")), 5);
  EXPECT_EQ(*d.find(Variant::Double(-std::nan(""))), 5);
  EXPECT_FALSE(d.addIfAbsent(Variant::Double(std::nan("")), 6));
  EXPECT_EQ(d.count(), 5u);
}

// Random number keys that a double cannot tell apart, against a list compared by the exact model.
TEST(Dictionary, NumberKeysMatchTheExactModel) {
  std::mt19937 rng(20270103);
  for (int trial = 0; trial < 50; ++trial) {
    Dictionary<int> d;
    std::vector<std::optional<__int128>> model;  // none: NaN
    for (int step = 0; step < 200; ++step) {
      const Variant key = model::EdgeNumber(rng);
      const std::optional<__int128> units = model::UnitsOf(key);
      const bool known = std::find(model.begin(), model.end(), units) != model.end();
      ASSERT_EQ(d.exists(key), known) << "trial " << trial << ", step " << step;
      ASSERT_EQ(d.addIfAbsent(key, step), !known);
      if (!known) model.push_back(units);
    }
  }
}

// The hash handed out ahead finds what a plain lookup finds, after the index grew too.
TEST(Dictionary, ALookupInTwoStepsFindsWhatAPlainOneFinds) {
  Dictionary<int> d;
  EXPECT_FALSE(d.prefetch(Variant(u"a")).has_value());  // nothing to find
  d.add(Variant(u"a"), 1);
  const std::optional<uint32_t> a = d.prefetch(Variant(u"a"));
  const std::optional<uint32_t> one = d.prefetch(Variant::Double(1.0));
  for (int32_t i = 0; i < 100; ++i) d.add(Variant::Int32(i), i);
  EXPECT_EQ(*d.find(Variant(u"a"), a), 1);
  // A text's hash handed out before its Variant exists serves finding and adding alike.
  EXPECT_EQ(d.prefetchText(u"a"), a);
  const std::optional<uint32_t> c = d.prefetchText(u"c");
  EXPECT_TRUE(d.addIfAbsent(Variant(u"c"), 3, c));
  EXPECT_FALSE(d.addIfAbsent(Variant(u"c"), 4, c));
  EXPECT_EQ(*d.find(Variant(u"c")), 3);
  EXPECT_EQ(*d.find(Variant::Int16(1), one), 1);
  EXPECT_EQ(d.find(Variant(u"b"), d.prefetch(Variant(u"b"))), nullptr);
  for (const Variant& bad : {MakeArray({}), Variant::Error(1)}) {
    EXPECT_FALSE(d.prefetch(bad).has_value());
    EXPECT_TRUE(FailsWith([&] { d.find(bad, d.prefetch(bad)); }, 5));
  }
}

TEST(Dictionary, EmptyNullAndObjectKeys) {
  Dictionary<int> d;
  auto object = std::make_shared<Object>();
  d.add(Variant(), 1);
  d.add(Variant::Null(), 2);
  d.add(Variant(object), 3);
  d.add(Variant(u""), 4);
  EXPECT_EQ(*d.find(Variant()), 1);
  EXPECT_EQ(*d.find(Variant::Null()), 2);
  EXPECT_EQ(*d.find(Variant(object)), 3);
  EXPECT_EQ(d.find(Variant(std::make_shared<Object>())), nullptr);
  EXPECT_EQ(d.find(Variant::Int32(0)), nullptr);  // Empty is no number here
}

TEST(Dictionary, OrderOfAddingSurvivesRemovals) {
  Dictionary<int> d;
  for (int i = 0; i < 100; ++i) d.add(Variant::Int32(i), i);
  for (int i = 0; i < 100; ++i) {
    if (i % 3 != 0) {
      EXPECT_TRUE(d.remove(Variant::Int32(i)));
    }
  }
  EXPECT_FALSE(d.remove(Variant::Int32(1)));
  d.add(Variant::Int32(1), 1);
  std::vector<Variant> keys = Keys(d);
  ASSERT_EQ(keys.size(), 35u);
  for (size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i].asInteger(), int64_t(i) * 3);
  EXPECT_EQ(keys.back().asInteger(), 1);
  EXPECT_EQ(*d.find(Variant::Int32(99)), 99);  // still found after compaction
}

// Random adds, removals and lookups against a plain model (a list in the order of adding):
// keys of few distinct values, so that removed keys come back, with texts that look like numbers
// and numbers of several types, in a dictionary reserved or not.
TEST(Dictionary, MatchesAPlainListUnderRandomChanges) {
  auto keyOf = [](int k) {
    switch (k % 4) {
      case 0:
        return Variant::Int32(k / 4);
      case 1:
        return Variant::Double(k / 4);  // the same numbers as case 0
      case 2:
        return Variant(std::u16string(1, u'0' + k / 4 % 10) + std::u16string(k / 40, u'x'));
      default:
        return Variant(std::u16string(k / 4 % 3 + 1, u'A' + k / 4 % 26));
    }
  };
  auto same = [](const Variant& a, const Variant& b) { return VariantKeyEqual()(a, b); };
  std::mt19937 rng(12);
  for (int trial = 0; trial < 40; ++trial) {
    const int distinct = 4 << (trial % 10);
    Dictionary<int> d;
    if (trial % 2 == 1) d.reserve(static_cast<size_t>(distinct));
    std::vector<std::pair<Variant, int>> model;
    for (int step = 0; step < 2000; ++step) {
      const Variant key = keyOf(static_cast<int>(rng() % distinct));
      auto it = std::find_if(model.begin(), model.end(),
                             [&](const auto& entry) { return same(entry.first, key); });
      const int* found = d.find(key);
      ASSERT_EQ(found != nullptr, it != model.end()) << "trial " << trial << ", step " << step;
      if (found) {
        ASSERT_EQ(*found, it->second);
      }
      if (rng() % 3 == 0) {
        EXPECT_EQ(d.remove(key), it != model.end());
        if (it != model.end()) model.erase(it);
      } else {
        EXPECT_EQ(d.addIfAbsent(key, step), it == model.end());
        if (it == model.end()) model.emplace_back(key, step);
      }
    }
    ASSERT_EQ(d.count(), model.size());
    std::vector<std::pair<Variant, int>> entries;
    d.forEach([&](const Variant& k, int v) { entries.emplace_back(k, v); });
    ASSERT_EQ(entries.size(), model.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_TRUE(Identical(entries[i].first, model[i].first));
      EXPECT_EQ(entries[i].second, model[i].second);
    }
  }
}

TEST(Collection, KeysIgnoreCase) {
  Collection<Variant> c;
  c.add(u"R11", Variant(u"eleven"));
  c.add(u"Straße", Variant(u"street"));
  c.add(u"R1", Variant(u"one"));
  EXPECT_EQ(c.count(), 3u);
  EXPECT_EQ(c.item(u"r11").asText(), u"eleven");
  EXPECT_EQ(c.item(u"STRASSE").asText(), u"street");
  EXPECT_EQ(c.find(u"R2"), nullptr);
  EXPECT_TRUE(FailsWith([&] { c.add(u"r1", Variant()); }, 457,
                        u"This key is already associated with an element of this collection"));
  EXPECT_TRUE(FailsWith([&] { c.item(u"R10"); }, 5, u"Invalid procedure call or argument"));
  ASSERT_EQ(c.entries().size(), 3u);
  EXPECT_EQ(c.entries()[0].key, u"R11");
  EXPECT_EQ(c.entries()[2].key, u"R1");
}

}  // namespace
}  // namespace platform
