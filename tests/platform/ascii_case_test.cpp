// Tests of the ASCII case helpers: only A to Z and a to z meet their other case.
#include <gtest/gtest.h>

#include "platform/AsciiCase.h"

namespace platform {
namespace {

TEST(AsciiCase, OnlyAsciiLettersIgnoreCase) {
  EXPECT_EQ(AsciiLowered(u"Sim.Demo.1 ÄÖ [@`{]"), u"sim.demo.1 ÄÖ [@`{]");
  EXPECT_EQ(AsciiLowered(std::string_view("Items.CSV")), "items.csv");
  // The pairs @ and `, and [ and {, in the rows below differ by 0x20 just as A and a do, so a
  // comparison that merely ignored that bit would call them equal.
  EXPECT_EQ(AsciiUpper('f'), 'F');
  struct Case {
    std::u16string a, b;
    bool equal;
  };
  const Case cases[] = {
      {u"imgOrdnerAuf", u"IMGORDNERAUF", true},
      {u"ä", u"Ä", false},
      {u"@", u"`", false},
      {u"[", u"{", false},
      {u"ab", u"abc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsciiEqualsIgnoringCase(c.a, c.b), c.equal) << testing::PrintToString(c.a);
  }
  EXPECT_TRUE(AsciiEqualsIgnoringCase(u"TRUE", std::string_view("true")));
  // The first text is one UTF-16 unit, the second the two bytes C3 A9, so the same letter in the
  // two encodings does not compare equal.
  EXPECT_FALSE(AsciiEqualsIgnoringCase(u"\u00E9", std::string_view("\xC3\xA9")));
  EXPECT_TRUE(AsciiEqualsIgnoringCase(std::string_view("Json"), std::string_view("JSON")));
  EXPECT_TRUE(AsciiStartsWithIgnoringCase(u"OPC.TCP://host", std::string_view("opc.tcp://")));
  // The prefix is one character longer than the text.
  EXPECT_FALSE(AsciiStartsWithIgnoringCase(u"sim.gen", u"Sim.Gen."));
}

}  // namespace
}  // namespace platform
