// Tests of the hosts' one Browse step: what comes of a Browse, and the user's work kept across
// Browses that fail.
#include <gtest/gtest.h>

#include <string_view>

#include "automation/UaServer.h"
#include "host/BrowseStep.h"
#include "host/HostFixture.h"
#include "host/HostTexts.h"
#include "host/ItemFiles.h"
#include "host/TreeItems.h"
#include "platform/Utf.h"
#include "platform/VariantLiteral.h"
#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace {

using host::BrowseOutcome;
using host::BrowseResult;
using host::StateOf;

constexpr std::string_view kTank = R"({"branches": [
    {"name": "Tank", "leaves": [{"name": "Level"}, {"name": "Alarm"}]}]})";

class BrowseStepTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    AddServer(u"Test.Flaky", kTank);
    control->put_OPCServerProgID(u"Test.Flaky");
  }

  BrowseResult Run(bool again) {
    return step.run(*control, counter, finder, again, resources::Language::English());
  }

  widgets::Node Node(const std::u16string& path) {
    for (widgets::Node node : control->tvw()) {
      if (node.fullPath() == u"Test.Flaky" + control->tvw().pathSeparator() + path) return node;
    }
    return {};
  }

  std::unique_ptr<OPCItemBrowser> control = MakeControl();
  host::StatusCounter counter;
  host::Finder finder;
  int starts = 0;
  host::BrowseStep step{[this](widgets::TreeView&) { ++starts; }};
};

// Ticks kept by a failed connection, kept for the next Browse while one leaves no tree, and
// given back to the new tree.
TEST_F(BrowseStepTest, TheUsersWorkSurvivesBrowsesThatFail) {
  BrowseResult first = Run(false);
  EXPECT_EQ(first.outcome, BrowseOutcome::NewTree);
  EXPECT_EQ(first.status, u"");
  EXPECT_FALSE(first.failure);
  EXPECT_EQ(starts, 1);
  host::ToggleAsUser(control->tvw(), Node(u"Tank\xFFLevel"));
  ASSERT_EQ(counter.counts().selected, 1);
  finder.search(control->tvw(), u"alarm");
  ASSERT_EQ(finder.matches().size(), 1u);

  AddServer(u"Test.Flaky", R"({"faults": {"connect": "0x80004005"}})");
  widgets::Node level = Node(u"Tank\xFFLevel");
  BrowseResult kept = Run(true);
  EXPECT_EQ(kept.outcome, BrowseOutcome::KeptEarlier);
  EXPECT_EQ(platform::ToUtf8(kept.status),
            "Browsing \"Test.Flaky\" failed; the tree is the earlier one (F5: browse again)");
  EXPECT_EQ(Node(u"Tank\xFFLevel"), level);  // the very node, still ticked and counted
  EXPECT_EQ(StateOf(level), u'1');
  EXPECT_EQ(counter.counts().selected, 1);
  EXPECT_EQ(finder.matches().size(), 1u);  // the finder's texts are still the tree's

  AddServer(u"Test.Flaky", kTank);
  int16_t separator = control->get_Separator();
  control->put_Separator(300);  // no character: the tree is emptied and not built again
  BrowseResult none = Run(true);
  EXPECT_EQ(none.outcome, BrowseOutcome::NoTree);
  EXPECT_EQ(platform::ToUtf8(none.status),
            "Browsing \"Test.Flaky\" failed: no tree (F5: browse again)");
  EXPECT_EQ(counter.counts(), host::StatusCounts{});
  EXPECT_TRUE(finder.matches().empty());

  control->put_Separator(separator);
  BrowseResult again = Run(true);
  EXPECT_EQ(again.outcome, BrowseOutcome::NewTree);
  EXPECT_EQ(platform::ToUtf8(again.status), "Browsed again; ticks kept");
  EXPECT_EQ(StateOf(Node(u"Tank\xFFLevel")), u'1');
  EXPECT_EQ(StateOf(Node(u"Tank\xFF"
                         u"Alarm")),
            u'0');
  EXPECT_EQ(control->tvw().selectedItem(), Node(u"Tank\xFFLevel"));
  EXPECT_EQ(counter.counts().selected, 1);
  EXPECT_EQ(starts, 1);  // the work was given back instead
}

// A read that is not again starts afresh: the work on the earlier tree is not given back.
TEST_F(BrowseStepTest, AFirstReadForgetsTheEarlierWork) {
  Run(false);
  host::ToggleAsUser(control->tvw(), Node(u"Tank\xFFLevel"));
  BrowseResult fresh = Run(false);
  EXPECT_EQ(fresh.outcome, BrowseOutcome::NewTree);
  EXPECT_EQ(fresh.status, u"");
  EXPECT_EQ(StateOf(Node(u"Tank\xFFLevel")), u'0');
  EXPECT_EQ(counter.counts().selected, 0);
  EXPECT_EQ(starts, 2);
}

// A failure while the ticks are given back is no success: no status, the failure instead.
TEST_F(BrowseStepTest, AFailureWhileTheTicksAreGivenBackIsTheResult) {
  Run(false);
  host::ToggleAsUser(control->tvw(), Node(u"Tank\xFFLevel"));
  site.onChange([] { throw platform::ComError(5); });
  BrowseResult r = Run(true);
  EXPECT_EQ(r.outcome, BrowseOutcome::NewTree);
  EXPECT_EQ(r.status, u"");
  ASSERT_TRUE(r.failure);
  EXPECT_EQ(platform::ToUtf8(r.failure->text()), "5   Invalid procedure call or argument");
}

// A read that falls short says so in the status, and the host's items it did not reach are "not
// read", not "not on server".
TEST_F(BrowseStepTest, APartialTreeSaysWhyAndTheHostItemsItLacksAreNotRead) {
  struct Case {
    const char* fault;
    const char* status;
  };
  const Case cases[] = {
      {"0x800706BA", "partial tree: the connection was lost"},
      {"0x80004005", "partial tree: \"Tank\" could not be read whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    AddServer(u"Test.Flaky", std::string(R"({"branches": [
        {"name": "Tank", "leaves": [{"name": "Level"},
                                    {"name": "Alarm", "faults": {"getItemProperties": ")") +
                                 c.fault + R"("}}]},
        {"name": "Pump", "leaves": [{"name": "Speed"}]}]})");
    control->put_DataStruct(platform::Variant());  // the properties asked of the server
    control->put_Data(host::ItemTable({{u"Tank.Alarm", u"Alarm", u"VT_BSTR", u"R/W", u"0", u""}}));
    BrowseResult result = Run(false);
    EXPECT_EQ(result.outcome, BrowseOutcome::NewTree);
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(platform::ToUtf8(result.status), c.status);
    EXPECT_EQ(platform::ToUtf8(host::CountsText(counter.counts(), resources::Language::English())),
              "0 selected  0 to add  0 to change  0 to remove  1 not read");
    EXPECT_EQ(platform::ToUtf8(control->lblInfo().caption()), "Der Baum ist unvollständig.");
  }
}

// An item shown at several places counts once, as selected when any of its nodes is ticked.
TEST_F(BrowseStepTest, AnItemShownAtSeveralPlacesCountsOnce) {
  AddServer(u"Test.Flaky", R"({"branches": [
      {"name": "A", "leaves": [{"name": "Level", "id": "Tank.Level"}]},
      {"name": "B", "leaves": [{"name": "Level", "id": "Tank.Level"}]}]})");
  control->put_Data(
      host::ItemTable({{u"Tank.Level", u"A\u00ffLevel", u"VT_BSTR", u"R/W", u"0", u""}}));
  Run(false);
  ASSERT_EQ(StateOf(Node(u"A\xFFLevel")), u'1');
  ASSERT_EQ(StateOf(Node(u"B\xFFLevel")), u'1');
  EXPECT_EQ(counter.counts().selected, 1);
  host::ToggleAsUser(control->tvw(), Node(u"A\xFFLevel"));
  counter.invalidate();
  EXPECT_EQ(counter.counts().selected, 1);
  EXPECT_EQ(counter.counts().toRemove, 0);
  EXPECT_EQ(counter.markOf(Node(u"A\xFFLevel")), host::ItemMark::None);
  host::ToggleAsUser(control->tvw(), Node(u"B\xFFLevel"));
  counter.invalidate();
  EXPECT_EQ(counter.counts().toRemove, 1);
  EXPECT_EQ(counter.markOf(Node(u"A\xFFLevel")), host::ItemMark::Remove);
}

// Host items written in the server's other form of item IDs are the tree's items, not missing.
TEST(BrowseStepUaTest, HostItemsInTheOtherIDFormAreCountedAsTheTreesItems) {
  uapeer::UaPeer peer({"--profile", "shapes"});
  uapeer::UaCatalog servers;
  servers.write("UA.Shapes", R"({"kind": "opcua", "endpoint": ")" + peer.endpoint() +
                                 R"(", "startNode": "ns=2;s=Shapes", "itemIds": "nsu"})");
  platform::RecordingHostSite site;
  OPCItemBrowser control(site, automation::DefaultServerFactory(
                                   std::make_shared<automation::Catalog>(servers.folder())));
  control.Initialize();
  control.InitProperties();
  control.put_DataStruct(platform::Variant());
  control.put_OPCServerProgID(u"UA.Shapes");
  control.put_Data(
      host::ItemTable({{u"ns=2;s=Shapes.Answer", u"the answer", u"VT_I4", u"R/W", u"0", u""},
                       {u"ns=2;s=Shapes.Gone", u"gone", u"VT_I4", u"R/W", u"0", u""}}));
  host::StatusCounter counter;
  host::Finder finder;
  host::BrowseStep step{[](widgets::TreeView&) {}};
  step.run(control, counter, finder, false, resources::Language::English());
  EXPECT_EQ(platform::ToUtf8(host::CountsText(counter.counts(), resources::Language::English())),
            "1 selected  0 to add  0 to change  0 to remove  1 not on server");
  for (widgets::Node node : control.tvw()) {
    if (node.text() == u"the answer") EXPECT_EQ(counter.markOf(node), host::ItemMark::None);
  }
  EXPECT_EQ(
      platform::ToUtf8(
          platform::FormatLiteral(host::ItemsNotOnServer(control, control.get_Data()))),
      "Array(0 To 5, 0 To 0)[\"ns=2;s=Shapes.Gone\", \"gone\", \"VT_I4\", \"R/W\", \"0\", \"\"]");
}

}  // namespace
