// Tests of Browse, its precondition and Terminate, driven through the control's interface.
#include <memory>
#include <string>
#include <vector>

#include "ControlFixture.h"
#include "TestAccess.h"
#include "automation/OPCServer.h"

namespace {

using Access = OPCItemBrowserTestAccess;

// Items lie at the root, one branch deep and two branches deep (Area2/Tank), and Area2 holds no
// item of its own, so a correct tree needs reading at every one of these levels.
constexpr char kPlant[] = R"({
  "branches": [
    {"name": "Area1", "leaves": [{"name": "Level", "type": 5}, {"name": "Pump", "type": 11}]},
    {"name": "Area2", "branches": [{"name": "Tank", "leaves": [{"name": "Temp", "type": 4}]}]}
  ],
  "leaves": [{"name": "Mode", "type": 2}]
})";

// The plant server is in the catalog before each test, but no ProgID is set on ctl; a test that
// wants to browse must put one first. The site records boxes and message calls and the log records
// server calls, which is how the tests see what Browse and Terminate did.
class BrowseTest : public ControlFixture {
 protected:
  void SetUp() override {
    // Captions and boxes are compared with literal texts below, so the text language is reset
    // before the base fixture's setup runs.
    ResetTextLanguage();
    ControlFixture::SetUp();
    AddServer(u"Test.Plant.1", kPlant);
  }

  // The tree that an undisturbed Browse of the plant gives on a control of its own.
  std::string PlainBrowseDump() {
    // A site of its own keeps this control's boxes and message calls out of the fixture's counts,
    // and the factory gets no log, so the shared log is not written either.
    platform::RecordingHostSite otherSite;
    OPCItemBrowser other(otherSite, automation::SimulationServerFactory(catalog));
    other.SetExtent(4800, 3600);
    other.Initialize();
    other.InitProperties();
    other.put_OPCServerProgID(u"Test.Plant.1");
    EXPECT_EQ(other.Browse(), eSuccess);
    std::string out;
    // Must stay in the line format of TreeDump, since the tests compare the two strings directly.
    for (widgets::Node node : other.tvw()) {
      out += std::to_string(node.depth()) + " " + platform::ToUtf8(node.image()) + " " +
             platform::ToUtf8(node.text()) + "\n";
    }
    return out;
  }

  // A connected simulation server of the given namespace, as Connect would hold it.
  std::shared_ptr<automation::OPCServer> ConnectedServer(const std::u16string& progID) {
    // The factory shares the fixture's log, so connecting may leave entries there; a test that
    // checks the log exactly clears it first.
    auto server = automation::SimulationServerFactory(catalog, log)();
    server->connect(progID, std::nullopt);
    return server;
  }

  // The display is closed: full-height tree switched on, text box hidden.
  void ExpectDisplayClosed() {
    EXPECT_EQ(ctl->tvw().height(), ctl->ScaleHeight());
    EXPECT_TRUE(ctl->tvw().enabled());
    EXPECT_FALSE(ctl->txt().visible());
  }
};

TEST_F(BrowseTest, MissingProgIDShowsOneInfoBoxAndChangesNothing) {
  // A missing ProgID is no failure to the caller: the user gets the box and Browse still returns
  // eSuccess.
  EXPECT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Info|Geben Sie bitte das OPCServer-ProgId an.|OK"});
  EXPECT_EQ(ctl->lblInfo().caption(), u"Items werden aus dem OPCServer gelesen");
  // Opening the display costs 11 of these calls, so 0 shows that the check comes before the
  // display opens.
  EXPECT_EQ(site.pendingMessageCalls(), 0);
  EXPECT_TRUE(log->entries().empty());
  ExpectDisplayClosed();
}

TEST_F(BrowseTest, BlankProgIDPassesIsOk) {
  // Blanks are not an empty ProgID. What happens after the check is left open: other boxes may
  // appear, and only the title Info is ruled out.
  ctl->put_OPCServerProgID(u"   ");
  ctl->Browse();
  for (const auto& box : site.boxes()) EXPECT_NE(box.title, u"Info");
  EXPECT_EQ(site.pendingMessageCalls(), 11);  // the display opened with text 11
}

TEST_F(BrowseTest, MissingComponentStopsWithTheConnectionsMessage) {
  // This control shares the fixture's site, so its boxes are found in site.boxes(); ctl itself
  // takes no part.
  OPCItemBrowser control(site, automation::MissingComponentFactory());
  control.SetExtent(4800, 3600);
  control.Initialize();
  control.InitProperties();
  control.put_OPCServerProgID(u"Test.Plant.1");

  EXPECT_EQ(control.Browse(), eSuccess);
  ASSERT_FALSE(site.boxes().empty());
  EXPECT_EQ(site.boxes()[0].title, u"MerovanXBrowser : Connect");
  // The connection stage reports its own failure. Browse adds no second box and still returns
  // eSuccess, so the return value alone does not tell a host that items were read.
  for (const auto& box : site.boxes()) EXPECT_NE(box.title, u"Browse");
  // The stage that stopped leaves the display open with text 11.
  EXPECT_EQ(control.lblInfo().caption(), u"Items werden gelesen...");
  EXPECT_TRUE(control.txt().visible());
}

TEST_F(BrowseTest, ReturnsWithTheDisplayClosedAndTheLabelEmpty) {
  ctl->put_OPCServerProgID(u"Test.Plant.1");
  EXPECT_EQ(ctl->Browse(), eSuccess);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ctl->lblInfo().caption(), u"");
  // One opening makes 11 calls. If text 12 opened the display a second time there would be 22, as
  // in the test of the reopened display below.
  EXPECT_EQ(site.pendingMessageCalls(), 11);  // text 12 finds the display open
  ExpectDisplayClosed();
}

TEST_F(BrowseTest, UnexpectedFailureIsReportedAsBrowseAndFails) {
  // A negative height cannot be laid out, so closing the display at the end fails.
  ctl->put_OPCServerProgID(u"Test.Plant.1");
  ctl->SetExtent(4800, -100);
  ctl->Resize();
  EXPECT_EQ(ctl->Browse(), eFailed);
  // The failure passes outwards, so the inner procedure's box comes first and Browse's second,
  // both with the same error number.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{FailureBox("OrderElements", 380),
                                               FailureBox("Browse", 380)}));
}

// Without a server there is nothing to disconnect, so the log stays empty, and a repeated call
// succeeds like the first.
TEST_F(BrowseTest, TerminateBeforeAnyBrowseAndTwice) {
  EXPECT_EQ(ctl->Terminate(), VARIANT_TRUE);
  EXPECT_EQ(ctl->Terminate(), VARIANT_TRUE);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(log->entries().empty());
}

TEST_F(BrowseTest, TerminateEmptiesTheTreeDisconnectsAndReleasesEverything) {
  auto& tvw = ctl->tvw();
  widgets::Node root = tvw.add({}, widgets::Relationship::Last, u"Root", u"imgOrdnerZu_0");
  tvw.add(root, widgets::Relationship::Child, u"Leaf", u"imgVariable_0");
  // A second top-level node: removing only the root and its children would leave this one behind.
  tvw.add({}, widgets::Relationship::Last, u"Second", u"imgVariable_0");
  Access::MutableRoot(*ctl) = root;
  Access::MutableItemNodes(*ctl).add(platform::Variant(u"Leaf"), root.child());
  Access::MutableHostItems(*ctl).add(platform::Variant(u"Leaf"), std::make_shared<CItemInfo>());
  auto server = ConnectedServer(u"Test.Plant.1");
  Access::Server(*ctl) = server;
  Access::Browser(*ctl) = server->createBrowser();
  ctl->put_CompareField(eItemName);
  // Drops what connecting and creating the browser logged, so that the exact comparison below sees
  // Terminate's calls alone.
  log->clear();

  EXPECT_EQ(ctl->Terminate(), VARIANT_TRUE);
  EXPECT_EQ(tvw.count(), 0);
  // The local server variable still holds the object, so this entry comes from an explicit
  // disconnect and not from the last reference going away.
  EXPECT_EQ(log->entries(), std::vector<std::string>{"Disconnect"});
  EXPECT_TRUE(Access::Root(*ctl).isNothing());
  EXPECT_EQ(Access::ItemNodes(*ctl).count(), 0u);
  EXPECT_EQ(Access::HostItems(*ctl).count(), 0u);
  EXPECT_TRUE(Access::Server(*ctl).isNothing());
  EXPECT_TRUE(Access::Browser(*ctl).isNothing());
  EXPECT_EQ(ctl->get_CompareField(), eItemName);  // properties stay
}

TEST_F(BrowseTest, TerminateEmptiesATreeOfMoreNodesThanA16BitCount) {
  auto& tvw = ctl->tvw();
  // 40000 is above 32767, the largest signed 16-bit value, so a node count or index of that width
  // would overflow here.
  for (int i = 0; i < 40000; ++i) {
    tvw.add({}, widgets::Relationship::Last, u"n", u"imgVariable_0");
  }
  EXPECT_EQ(ctl->Terminate(), VARIANT_TRUE);
  EXPECT_EQ(tvw.count(), 0);
}

TEST_F(BrowseTest, TerminateFailingToDisconnectKeepsItsReferences) {
  // Connecting works and only disconnecting fails; the code is the one that the box below expects
  // as platform::hr::kFail.
  AddServer(u"Test.Stuck.1", R"({"faults": {"disconnect": "0x80004005"}})");
  auto server = ConnectedServer(u"Test.Stuck.1");
  Access::Server(*ctl) = server;
  Access::Browser(*ctl) = server->createBrowser();
  Access::MutableItemNodes(*ctl).add(platform::Variant(u"x"), widgets::Node());

  EXPECT_EQ(ctl->Terminate(), VARIANT_FALSE);
  EXPECT_EQ(Boxes(), std::vector<std::string>{FailureBox("Terminate", platform::hr::kFail)});
  // A failed disconnect leaves both references and the dictionary entry in place, so the release
  // must come after the disconnect has succeeded.
  EXPECT_FALSE(Access::Server(*ctl).isNothing());
  EXPECT_FALSE(Access::Browser(*ctl).isNothing());
  EXPECT_EQ(Access::ItemNodes(*ctl).count(), 1u);
}

TEST_F(BrowseTest, BrowseAfterTerminateWorksAsOnANewControl) {
  const std::string expected = PlainBrowseDump();
  // Two empty dumps would compare equal, so the expected tree must have content for the last
  // comparison to mean anything.
  ASSERT_NE(expected, "");
  ctl->put_OPCServerProgID(u"Test.Plant.1");
  EXPECT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(ctl->Terminate(), VARIANT_TRUE);
  EXPECT_EQ(ctl->tvw().count(), 0);
  // The ProgID is not put again, because Terminate keeps the properties.
  EXPECT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(TreeDump(), expected);
  EXPECT_TRUE(Boxes().empty());
}

// The host's events run while the display opens; they may call back into the control.
TEST_F(BrowseTest, TerminateWhileTheDisplayOpensDoesNotDisturbBrowse) {
  const std::string expected = PlainBrowseDump();
  ctl->put_OPCServerProgID(u"Test.Plant.1");
  int terminations = 0;
  site.onProcessPendingMessages([&] {
    // The hook runs 11 times per opening; the counter lets only the first run terminate.
    if (terminations++ == 0) {
      EXPECT_EQ(ctl->Terminate(), VARIANT_TRUE);
    }
  });
  EXPECT_EQ(ctl->Browse(), eSuccess);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(TreeDump(), expected);
  ExpectDisplayClosed();
}

TEST_F(BrowseTest, TerminateWhileTheDisplayReopensForTheSelection) {
  // The lying count fills the bar before the last item, whose step closes the display; text 12
  // then opens it again and the host's events run between reading and selecting.
  AddServer(u"Test.Short.1",
            R"({"organization": "flat", "count": 1, "leaves": [{"name": "A"}, {"name": "B"}]})");
  ctl->put_OPCServerProgID(u"Test.Short.1");
  // One item as a table of six rows and one column, each dimension given as lower bound and count.
  // The rows are ID, name, data type, access rights, field size and access path.
  ctl->put_Data(platform::Variant(platform::SafeArray::FromElements(
      platform::VarType::Variant, {{0, 6}, {0, 1}},
      {platform::Variant(u"A"), platform::Variant(u"A"), platform::Variant(u"8"),
       platform::Variant(u"3"), platform::Variant(u"0"), platform::Variant(u"")})));
  int turns = 0;
  site.onProcessPendingMessages([&] {
    // Calls 1 to 11 belong to the first opening, so call 12 is the first of the second. The tree
    // is complete by then: the root, A and B make 3 nodes.
    if (++turns == 12) {
      EXPECT_EQ(ctl->tvw().count(), 3);
      EXPECT_EQ(ctl->Terminate(), VARIANT_TRUE);
    }
  });
  EXPECT_EQ(ctl->Browse(), eSuccess);
  // Two openings of 11 calls each. Terminate in between does not cut the second one short, and
  // selecting on the emptied tree shows no box.
  EXPECT_EQ(turns, 22);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ctl->tvw().count(), 0);
  EXPECT_TRUE(Access::Server(*ctl).isNothing());
  ExpectDisplayClosed();
}

TEST_F(BrowseTest, BrowseCalledWhileTheDisplayOpens) {
  const std::string expected = PlainBrowseDump();
  ctl->put_OPCServerProgID(u"Test.Plant.1");
  bool entered = false;
  // Starts at a value other than the expected one, so eSuccess below proves that the inner call
  // really ran.
  enmBrowseSuccess inner = eErrors;
  site.onProcessPendingMessages([&] {
    if (entered) return;
    entered = true;  // once only: the inner Browse opens the display too
    inner = ctl->Browse();
  });
  EXPECT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(inner, eSuccess);
  EXPECT_TRUE(Boxes().empty());
  // The inner call has already filled the tree, so the outer one must rebuild it; appending would
  // give every node twice.
  EXPECT_EQ(TreeDump(), expected);
  ExpectDisplayClosed();
}

}  // namespace
