// Tests of the text table: lookup per language, fallback, markers, the expansion of
// placeholders and escapes, and the per-thread state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Utf.h"
#include "platform/Variant.h"
#include "resources/MXResource.h"

namespace {

using platform::Variant;

// Runs f on a thread of its own, so that it starts from a fresh module state.
template <class F>
void OnNewThread(F f) {
  std::thread thread(f);
  thread.join();
}

std::string Text(int32_t index, const std::vector<Variant>& args = {}) {
  return platform::ToUtf8(MXResource::GetText(index, args));
}

void UseLanguage(int32_t lcid) {
  MXResource::lTextLCID() = lcid;
  MXResource::SelectLanguage();
}

TEST(TextTable, IsCompleteAndGermanBeforeAnyLanguageIsSelected) {
  OnNewThread([] {
    EXPECT_EQ(Text(11), "Items werden gelesen...");
    EXPECT_EQ(MXResource::lTextLCID(), 0);
    EXPECT_EQ(MXResource::lTextColumn(), 0);
    std::vector<std::string> keys;
    for (const auto& entry : MXResource::colTexts().entries()) {
      keys.push_back(platform::ToUtf8(entry.key));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"R0", "R1", "R10", "R11", "R12", "R13", "R14", "R100",
                                              "R101"}));
  });
}

TEST(TextTable, LooksUpBothLanguages) {
  struct Case {
    int32_t index;
    const char* german;
    const char* english;
  };
  const std::vector<Case> cases = {
      {0, "DEVEDOzazOrudovi", "DEVEDOzazOrudovi"},
      {1, "Version : 1.00", "Version : 1.00"},
      {11, "Items werden gelesen...", "Items are reading..."},
      {14, "Der Baum ist unvollständig.", "The tree is partial."},
      {12, "Items werden selektiert...", "Items are selected..."},
      {100, "Info", "Info"},
      {101, "Geben Sie bitte das OPCServer-ProgId an.", "Geben Sie bitte das OPCServer-ProgId an."},
      // no text: the marker, in either language
      {10, "@10", "@10"},
      {2, "@2", "@2"},
      {5, "@5", "@5"},
      {-1, "@-1", "@-1"},
      {-2147483647 - 1, "@-2147483648", "@-2147483648"},
  };
  OnNewThread([&] {
    for (const Case& c : cases) {
      UseLanguage(1033);
      EXPECT_EQ(Text(c.index), c.english) << c.index;
      UseLanguage(1031);
      EXPECT_EQ(Text(c.index), c.german) << c.index;
    }
  });
}

TEST(TextTable, OtherLocalesKeepTheColumn) {
  OnNewThread([] {
    UseLanguage(1033);
    UseLanguage(2057);
    EXPECT_EQ(MXResource::lTextColumn(), 1);
    EXPECT_EQ(Text(12), "Items are selected...");
    UseLanguage(0);
    EXPECT_EQ(MXResource::lTextColumn(), 1);
  });
}

TEST(TextTable, TheLastLanguageSelectedHoldsForTheThread) {
  // Two controls on one thread load English and then German: both show German.
  OnNewThread([] {
    UseLanguage(1033);
    UseLanguage(1031);
    EXPECT_EQ(Text(11), "Items werden gelesen...");
  });
}

TEST(TextTable, AddingAPresentKeyKeepsTheEntry) {
  OnNewThread([] {
    MXResource::AddText(11, {u"anders", u"other"});
    MXResource::SelectLanguage();  // fills the table again
    EXPECT_EQ(Text(11), "Items werden gelesen...");
    EXPECT_EQ(MXResource::colTexts().count(), 9u);
  });
}

TEST(TextTable, MissingTextFallsBackToGerman) {
  OnNewThread([] {
    MXResource::AddText(500, {u"Nur deutsch", u""});
    MXResource::AddText(501, {u"", u"English only"});
    UseLanguage(1033);
    EXPECT_EQ(Text(500), "Nur deutsch");
    EXPECT_EQ(Text(501), "English only");
    UseLanguage(1031);
    EXPECT_EQ(Text(501), "@501");
  });
}

TEST(TextTable, ThreadsHaveTheirOwnState) {
  OnNewThread([] {
    UseLanguage(1033);
    MXResource::AddText(600, {u"nur hier", u"only here"});
    OnNewThread([] {
      EXPECT_EQ(MXResource::lTextLCID(), 0);
      EXPECT_EQ(Text(11), "Items werden gelesen...");
      EXPECT_EQ(Text(600), "@600");
      UseLanguage(1031);
    });
    EXPECT_EQ(Text(11), "Items are reading...");
    EXPECT_EQ(Text(600), "only here");
  });
}

TEST(TextExpansion, PlaceholdersAndEscapes) {
  struct Case {
    std::u16string raw;
    std::vector<Variant> args;
    std::u16string expected;
  };
  const Variant x = u"X", y = u"Y";
  const std::vector<Case> cases = {
      {u"a@1@b", {x}, u"aXb"},
      {u"a@1@b@2@c", {x, y}, u"aXbYc"},
      {u"@2@@1@", {x, y}, u"YX"},
      {u"x@y", {}, u"xy"},  // a lone "@" is dropped
      {u"@", {}, u""},
      {u"a\\tb", {}, u"a\tb"},
      {u"a\\nb", {}, u"a\nb"},
      {u"a\\qb", {}, u"aqb"},
      {u"\\N", {}, u"N"},  // not a line feed
      {u"end\\", {}, u"end"},
      {u"a\\\\b", {}, u"a\\b"},
      {u"\\@1@", {x}, u"@1"},   // an escaped "@" opens nothing; the last "@" is then alone
      {u"a@b\\@c", {}, u"ac"},  // a placeholder runs to the next "@", escaped or not
      {u"@1@@1@", {u"@1@\\t"}, u"@1@\\t@1@\\t"},  // arguments are not expanded again
      {u"@1@, @2@, @3@", {Variant::Int32(42), Variant::Double(0.5)}, u"42, 0.5, 0.5"},
      {u"@1@", {Variant::Bool(true)}, u"True"},
      {u"@1@", {Variant()}, u""},
      // a placeholder naming no argument repeats what the previous one inserted, if any
      {u"[@0@]", {x}, u"[]"},
      {u"@1@-@0@-@3@", {x}, u"X-X-X"},
      {u"@1@ @@", {x}, u"X X"},
      {u"@1@ @99999999999999999999999@", {x}, u"X X"},
      // the number is the leading decimal digits
      {u"@01@", {x, y}, u"X"},
      {u"@2x@", {x, y}, u"Y"},
      {u"@1.9@", {x, y}, u"X"},
      {u"[@ 1@][@-1@][@+1@]", {x}, u"[][][]"},
      // an argument without a text form inserts nothing, and is what a later one repeats
      {u"[@1@][@2@][@3@]", {x, Variant::Null()}, u"[X][][]"},
      {u"[@1@]", {Variant(std::make_shared<platform::Object>())}, u"[]"},
      {u"[@1@]", {Variant(platform::SafeArray())}, u"[]"},
  };
  OnNewThread([&] {
    int32_t index = 1000;
    for (const Case& c : cases) {
      MXResource::AddText(++index, {c.raw, c.raw});
      EXPECT_EQ(platform::ToUtf8(MXResource::GetText(index, c.args)), platform::ToUtf8(c.expected))
          << platform::ToUtf8(c.raw);
    }
  });
}

}  // namespace
