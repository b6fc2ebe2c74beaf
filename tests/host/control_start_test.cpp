// The control's start shared by the hosts: which language wins, and the options applied.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/ControlStart.h"
#include "host/HostFixture.h"

namespace {

using platform::Variant;
using resources::Language;

// Starts a control through host::StartControl with options, a settings bag or none, and host data,
// then reads back through the control's getters what took effect. The bag is filled before the
// call because the start reads from it, and Terminate ends the control before it leaves scope.
class ControlStartTest : public HostFixture {};

TEST_F(ControlStartTest, TheLanguageOptionWinsOverTheSettingsAndTheSettingsOverTheDefault) {
  struct Case {
    std::optional<int32_t> settings;  // the settings file's Language, none without a file
    std::optional<Language> option;   // --lang
    int32_t expected;
  };
  // The last two rows set the option against a different language in the settings, so a start that
  // let the settings win would fail there.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, eLGerman},     {std::nullopt, Language::English(), eLEnglish},
      {eLEnglish, std::nullopt, eLEnglish},       {eLEnglish, Language::German(), eLGerman},
      {eLGerman, Language::English(), eLEnglish},
  };
  for (const Case& c : cases) {
    OPCItemBrowser control(site, Servers());
    host::Options options;
    options.language = c.option;
    platform::FilePropertyBag settings("never-written.settings");
    if (c.settings)
      settings.write(u"Language", Variant::Int32(*c.settings), Variant::Int32(eLGerman));
    // A case without settings passes a null pointer, not an empty bag.
    host::StartControl(control, options, c.settings ? &settings : nullptr, Variant());
    EXPECT_EQ(control.get_Language(), c.expected)
        << "settings " << c.settings.value_or(0) << ", option " << c.option.has_value();
    control.Terminate();
  }
}

TEST_F(ControlStartTest, TheOptionsAndTheHostItemsAreHandedToTheControlAfterTheSettings) {
  OPCItemBrowser control(site, Servers());
  host::Options options;
  options.progID = u"Test.Plant";
  options.sorted = true;
  platform::FilePropertyBag settings("never-written.settings");
  // The bag names another server, so the ProgID read back shows which source was applied last.
  settings.write(u"OPCServerProgID", Variant(u"Other.Server"), Variant(u""));
  host::StartControl(control, options, &settings, Variant(u"not a table"));
  EXPECT_EQ(control.get_OPCServerProgID(), u"Test.Plant");
  EXPECT_EQ(control.get_Sorted(), VARIANT_TRUE);
  EXPECT_EQ(control.get_Data().asText(), u"not a table");
  control.Terminate();
}

}  // namespace
