// Tests of the UTF-8 / UTF-16 conversions at the system's edges.
#include "platform/Utf.h"

#include <gtest/gtest.h>

namespace {

using platform::FirstInvalidUtf8Line;
using platform::FromUtf8;
using platform::ToUtf8;

TEST(Utf, ConvertsBothWaysAndReplacesWhatIsInvalid) {
  const std::vector<std::pair<std::string, std::u16string>> cases = {
      {"", u""},
      {"Tank.Level", u"Tank.Level"},
      {"M\xC3\xBC"
       "hle \xE2\x82\xAC \xF0\x9F\x98\x80",
       u"Mühle € 😀"},
      {"a\xFF"
       "b",
       u"a\uFFFDb"},                            // a byte that never begins a character
      {"\xC3", u"\uFFFD"},                      // a character cut off at the end
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
  };
  for (const auto& [utf8, utf16] : cases) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(FromUtf8(utf8), utf16);
    if (FirstInvalidUtf8Line(utf8) == 0) {
      EXPECT_EQ(ToUtf8(utf16), utf8);
    }
  }
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");  // unpaired
}

TEST(Utf, FirstInvalidLineCountsLines) {
  EXPECT_EQ(FirstInvalidUtf8Line("ok\nstill ok\n"), 0);
  EXPECT_EQ(FirstInvalidUtf8Line("\xFF"), 1);
  EXPECT_EQ(FirstInvalidUtf8Line("a\nb\nc\xC3"), 3);
}

}  // namespace
