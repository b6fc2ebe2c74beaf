// Tests of the comparison of texts without regard to case and of the code page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/InLocale.h"
#include "platform/TextCompare.h"

namespace platform {
namespace {

constexpr size_t npos = std::u16string_view::npos;

TEST(TextCompare, EqualityAndPrefixIgnoreCase) {
  struct Case {
    std::u16string_view a, b;
    bool equal, aStartsWithB;
  } cases[] = {
      {u"imgOrdnerZu0", u"IMGORDNERZU0", true, true},
      {u"abc", u"abd", false, false},
      {u"abc", u"ab", false, true},
      {u"ab", u"abc", false, false},
      {u"Straße", u"STRASSE", true, true},
      {u"Straße", u"strass", false, true},
      {u"Ärger", u"äRGER", true, true},
      {u"ΣΊΣΥΦΟΣ", u"σίσυφος", true, true},
      {u"x", u"", false, true},
      {u"", u"", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextEquals(c.a, c.b), c.equal);
    EXPECT_EQ(TextEquals(c.b, c.a), c.equal);
    EXPECT_EQ(TextStartsWith(c.a, c.b), c.aStartsWithB);
  }
  // A prefix must cover whole characters: "s" is not a prefix of "ß".
  EXPECT_FALSE(TextStartsWith(u"ß", u"s"));
  EXPECT_TRUE(TextStartsWith(u"\u212Aa", u"KA"));  // the Kelvin sign folds to k
}

TEST(TextCompare, FindGivesPositionsInTheOriginalText) {
  struct Case {
    std::u16string_view text, needle;
    size_t first, last;
  } cases[] = {
      {u"a.B.b", u"b", 2, 4},
      {u"a.B.b", u"x", npos, npos},
      {u"aaa", u"AA", 0, 1},
      {u"Maßstab STAB", u"stab", 3, 8},
      {u"Maßstab", u"SSSTAB", 2, 2},
      {u"ßa", u"sa", npos, npos},
      {u"abc", u"", 0, 3},
      {u"", u"a", npos, npos},
      {u"x\U0001F600yX", u"x", 0, 4},
      {u"\u212Aelvin", u"KEL", 0, 0},  // the Kelvin sign folds to k
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFind(c.text, c.needle), c.first);
    EXPECT_EQ(TextFindLast(c.text, c.needle), c.last);
    EXPECT_EQ(TextContains(c.text, c.needle), c.first != npos);
  }
}

TEST(TextCompare, OrderIgnoresCase) {
  EXPECT_LT(TextCompare(u"a", u"B"), 0);
  EXPECT_GT(TextCompare(u"b", u"A"), 0);
  EXPECT_EQ(TextCompare(u"b", u"B"), 0);
  EXPECT_GT(TextCompare(u"Item2", u"item10"), 0);  // character order, not numeric
  std::vector<std::u16string> texts = {u"b", u"B", u"a", u"Ä", u"c"};
  std::stable_sort(texts.begin(), texts.end(),
                   [](const auto& x, const auto& y) { return TextCompare(x, y) < 0; });
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"a", u"Ä", u"b", u"B", u"c"}));
}

std::string FreshSortKey(std::u16string_view text) {
  std::string key;
  TextSortKey(text, key);
  return key;
}

// One string receives the keys of texts of every length in turn, long after short and short
// after long: each is the key of its text alone.
TEST(TextCompare, SortKeysOrderAsTheComparison) {
  const std::u16string longText(100, u'q'), longerText = longText + u"\u00e4" + longText;
  std::vector<std::u16string> texts = {u"b",  u"B", u"a",  u"",  u"Ä",          u"äb", u"Z", u"z1",
                                       u"10", u"9", u"-x", u"x", u"\U0001F600", u"ß",  u"ss"};
  texts.insert(texts.begin() + 3, {longText, longerText});
  std::string reused;
  for (const auto& x : texts) {
    const std::string keyOfX = FreshSortKey(x);
    for (const auto& y : texts) {
      TextSortKey(y, reused);
      EXPECT_EQ(reused, FreshSortKey(y));
      int byKey = keyOfX.compare(reused);
      int byCompare = TextCompare(x, y);
      EXPECT_EQ((byKey > 0) - (byKey < 0), (byCompare > 0) - (byCompare < 0));
    }
  }
}

// In each locale, and in some that join, reorder, expand or ignore ASCII characters, rank keys
// order as the collator's keys among the texts that have them, ties included, and plain IDs have
// them where the collation weighs ASCII characters one by one. Each locale runs in a thread of
// its own, whose collator follows the default locale.
TEST(TextCompare, RankKeysOrderAsSortKeys) {
  struct Case {
    const char* locale;
    bool idsRanked;  // whether "Area3.Unit12.Tank_7-Level 2" has a rank key
  } cases[] = {
      {"", true},
      {"en_US", true},
      {"de_DE", true},
      {"sv", true},
      {"fr_CA", true},  // accents compared from the end
      {"ja", true},
      {"cs", true},                         // "ch" is one letter, but the IDs have no c
      {"da", false},                        // "aa" is one letter
      {"hu", false},                        // "cs", "dz", "gy", "ly", ... are letters
      {"lt", false},                        // i and y
      {"es@collation=traditional", false},  // "ch" and "ll"
      {"en@colNumeric=yes", false},         // digits count as numbers
      {"en@colAlternate=shifted", false},   // punctuation and spaces are ignored
      {"en@colCaseLevel=yes", false},       // case tells texts apart
  };
  // Few characters, so that texts tie, join and share beginnings; now and then any ASCII one.
  const std::u16string alphabet = u"aAbBcChHlLsSzZyYiIjJ019.-_ ";
  std::mt19937 rng(20261224);
  auto randomText = [&] {
    std::u16string text;
    for (int k = std::uniform_int_distribution<int>(0, 8)(rng); k > 0; --k) {
      text +=
          rng() % 8 == 0 ? static_cast<char16_t>(rng() % 128) : alphabet[rng() % alphabet.size()];
    }
    return text;
  };
  std::vector<std::u16string> texts(400);
  for (std::u16string& text : texts) text = randomText();
  for (const Case& c : cases) {
    testing::InLocale(c.locale, [&] {
      std::string rankKey;
      EXPECT_EQ(TextRankKey(u"Area3.Unit12.Tank_7-Level 2", rankKey), c.idsRanked) << c.locale;
      struct Keys {
        std::string rank, sort;
      };
      std::vector<Keys> ranked;
      for (const std::u16string& text : texts) {
        Keys keys;
        if (!TextRankKey(text, keys.rank)) continue;
        TextSortKey(text, keys.sort);
        ranked.push_back(std::move(keys));
      }
      if (c.idsRanked) {
        EXPECT_GT(ranked.size(), texts.size() / 4) << c.locale;
      }
      for (const Keys& x : ranked) {
        for (const Keys& y : ranked) {
          const int byRank = x.rank.compare(y.rank), bySort = x.sort.compare(y.sort);
          ASSERT_EQ((byRank > 0) - (byRank < 0), (bySort > 0) - (bySort < 0)) << c.locale;
        }
      }
    });
  }
}

// A mark after a character without primary weight (ignorable, shifted where the locale shifts
// variable characters, or none at the start) may mislead the keys, and any mark where accents
// are weighed from the end.
TEST(TextCompare, KeysMayMisleadAfterCharactersWithoutPrimaryWeight) {
  struct Case {
    const char* locale;
    std::u16string_view text;
    bool mayMislead;
  } cases[] = {
      {"th_TH", u"\t\u007F\u0308", true},
      {"th_TH", u"\t", false},
      {"th_TH", u"a-\u0301", true},  // Thai shifts variable characters
      {"", u"a-\u0301", false},
      {"fr_CA", u"\u0130\u0001\u0300", true},
      {"de_DE", u"\u0130\u0300\u0308", false},  // marks after a letter
      {"fr_CA", u"\u0130\u0300\u0308", true},   // accents weighed from the end
      {"fr_CA", u"\u0130\u00e9", false},
      {"", u"\u0301a", true},
      {"", u"Plant.Area1.Tank-7 Level", false},
      {"", u"a\u00AD\U0001D167", true},  // a mark beyond the basic plane
  };
  for (const Case& c : cases) {
    testing::InLocale(c.locale,
                      [&] { EXPECT_EQ(TextKeyMayMislead(c.text), c.mayMislead) << c.locale; });
  }
}

std::string Units(const std::u16string& text) {
  std::string out;
  char unit[8];
  for (char16_t u : text) {
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(u));
    out += unit;
  }
  return out;
}

// In every collation locale, texts that begin alike and go on with characters that weigh little
// compare as their keys do, unless one of them may mislead the keys.
TEST(TextCompare, KeysOrderAsTextCompareUnlessATextMayMislead) {
  const std::vector<std::u16string> letters = {u"a",      u"I",      u"\u0130", u"\u00e4", u"ch",
                                               u"\u0E01", u"\u0915", u"\u30A2", u"1",      u"."};
  const std::vector<std::u16string> light = {
      u"\t",     u" ",      u"-",      u".",      u"\u0001", u"\u007F", u"\u00AD", u"\u200B",
      u"\u0300", u"\u0301", u"\u0308", u"\u0327", u"\u0E48", u"\u0E4C", u"\u093C", u"\u05B0"};
  std::mt19937 rng(20270103);
  for (const std::string& locale : testing::CollationLocales()) {
    const unsigned seed = rng();
    testing::InLocale(locale, [&] {
      std::mt19937 local(seed);
      std::vector<std::u16string> texts;
      for (int group = 0; group < 5; ++group) {
        std::u16string base;
        for (int k = static_cast<int>(local() % 3); k > 0; --k)
          base += letters[local() % letters.size()];
        for (int t = 0; t < 30; ++t) {
          std::u16string text = base;
          for (int k = static_cast<int>(local() % 5); k > 0; --k) {
            text += local() % 4 == 0 ? letters[local() % letters.size()]
                                     : light[local() % light.size()];
          }
          if (!TextKeyMayMislead(text)) texts.push_back(std::move(text));
        }
      }
      std::vector<std::string> keys(texts.size());
      for (size_t i = 0; i < texts.size(); ++i) TextSortKey(texts[i], keys[i]);
      for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = 0; j < texts.size(); ++j) {
          const int byKey = keys[i].compare(keys[j]), byCompare = TextCompare(texts[i], texts[j]);
          ASSERT_EQ((byKey > 0) - (byKey < 0), (byCompare > 0) - (byCompare < 0))
              << "locale \"" << locale << "\", texts " << Units(texts[i]) << "and "
              << Units(texts[j]);
        }
      }
    });
  }
}

TEST(CodePage, Windows1252) {
  struct Case {
    int32_t code;
    std::optional<char16_t> ch;
  } cases[] = {
      {0, u'\0'},     {65, u'A'},   {0x7F, 0x7F}, {0x80, 0x20AC}, {0x81, 0x81},
      {0x8D, 0x8D},   {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D},   {0x9F, 0x0178},
      {0x8C, 0x0152}, {0xA0, 0xA0}, {255, 0xFF},  {256, {}},      {-1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToChar(c.code), c.ch) << c.code;
    if (c.ch) {
      EXPECT_EQ(CharToAnsi(*c.ch), c.code);
    }
  }
  EXPECT_EQ(CharToAnsi(0x0080), std::nullopt);
  EXPECT_EQ(CharToAnsi(0x0100), std::nullopt);
}

}  // namespace
}  // namespace platform
