// Tests of the connection: ProgID and computer name, the wait for the server, the state checks
// and the failure messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlFixture.h"
#include "TestAccess.h"

namespace {

using Access = OPCItemBrowserTestAccess;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Boxes() ends an entry with the buttons offered, here YesNo. The site's event list ends the same
// box with the answer given, Yes or No, so the two records of one question differ in their last
// field.
constexpr char kQuestion[] =
    "DEVEDOzazOrudovi|The OPC-Server does not answer. Do you realy want try again?)|YesNo";

// Each test describes a server in JSON, sets the control's properties and runs the connect
// directly. It then compares three records: the calls the server received, the boxes shown, and
// the site's events, where sleeps and boxes stand in the order they happened. The step number in
// the last box tells how far the connect got: 0 before any call, 10 and 20 around the server's
// Connect, 30 in the wait, 40 in the state checks, 50 at the browser.
class ConnectTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    AddServer(u"Test.Server", R"({"leaves": [{"name": "A"}]})");
    ctl->put_OPCServerProgID(u"Test.Server");
  }

  // A server whose ServerState reads follow the given JSON list.
  void UseStates(const std::string& states) {
    // This describes the server again under the ProgID that SetUp gave the control, so a test can
    // change the states without touching the control. The last state of a list repeats for further
    // reads: "[1]" answers 1 to each of them.
    AddServer(u"Test.Server", R"({"states": )" + states + "}");
  }

  // The connect hands back the browser object and reports its failures through boxes, so Nothing
  // is the one sign of failure in its result.
  bool Connect() { return !Access::Connect(*ctl).isNothing(); }

  // The general failure box for a number and a description, then the step marker box.
  static std::vector<std::string> FailureBoxes(const std::string& number,
                                               const std::string& description, int step) {
    // Two blanks stand between number and description, and a line break ends the text. Both belong
    // to the expected message, because the boxes are compared as whole strings.
    return {"MerovanXBrowser : Connect|The connect of the OPC Server is impossible. " + number +
                "  " + description + "\r\n|OK",
            "DEVEDOzazOrudovi|Connect" + std::to_string(step) + "|OK"};
  }
};

TEST_F(ConnectTest, ProgIDInAngleBracketsIsReducedAndStoredBack) {
  // The name between the brackets is kept and the text behind the closing one is dropped, so the
  // property reads Test.Server afterwards.
  ctl->put_OPCServerProgID(u"<Test.Server>Simulation of the plant");
  EXPECT_TRUE(Connect());
  EXPECT_EQ(ctl->get_OPCServerProgID(), u"Test.Server");
  EXPECT_EQ(Calls().front(), "Connect(Test.Server)");
  EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(ConnectTest, ProgIDWithoutClosingBracketIsFailureFiveAtStepZero) {
  ctl->put_OPCServerProgID(u"<Test.Server");
  EXPECT_FALSE(Connect());
  // The name is taken apart before the server is called, so the marker is still 0, the call list
  // stays empty and the property keeps its bracket.
  EXPECT_EQ(Boxes(), FailureBoxes("5", "Invalid procedure call or argument", 0));
  EXPECT_EQ(ctl->get_OPCServerProgID(), u"<Test.Server");
  EXPECT_THAT(Calls(), IsEmpty());
  EXPECT_FALSE(Access::Server(*ctl).isNothing());
}

TEST_F(ConnectTest, ComputerNameDecidesTheNode) {
  struct Case {
    std::u16string name;
    std::u16string stored;
    std::string call;
  };
  // Each escaped pair is one backslash, so the fourth name is \\localhost. A name of blanks counts
  // as no node but is stored unchanged. The two leading backslashes are cut only at the very
  // start: the blank before them in the last case keeps the whole name as it is, and blanks around
  // a name are passed on.
  const std::vector<Case> cases = {
      {u"", u"", "Connect(Test.Server)"},
      {u"   ", u"   ", "Connect(Test.Server)"},
      {u"localhost", u"localhost", "Connect(Test.Server,localhost)"},
      {u"\\\\localhost", u"localhost", "Connect(Test.Server,localhost)"},
      {u"\\\\ localhost ", u" localhost ", "Connect(Test.Server, localhost )"},
      {u" \\\\localhost", u" \\\\localhost", "Connect(Test.Server, \\\\localhost)"},
  };
  for (const Case& c : cases) {
    // Without the clearing, front() would return the Connect of the first case in every round.
    log->clear();
    ctl->put_ComputerName(c.name);
    // The result is ignored on purpose: the last name leads to an unreachable node, and only the
    // stored name and the call matter here.
    Connect();
    EXPECT_EQ(ctl->get_ComputerName(), c.stored) << platform::ToUtf8(c.name);
    EXPECT_EQ(Calls().front(), c.call) << platform::ToUtf8(c.name);
  }
}

TEST_F(ConnectTest, UnreachableNodeGivesTheGeneralMessageAtStepTen) {
  ctl->put_ComputerName(u" \\\\localhost");
  EXPECT_FALSE(Connect());
  // The number is 0x800706BA read as a signed 32-bit value. An unreachable node stops at step 10,
  // while a ProgID that is unknown stops at step 20.
  EXPECT_EQ(Boxes(), FailureBoxes("-2147023174", "The RPC server is unavailable.", 10));
}

TEST_F(ConnectTest, UnknownServerDoesNotExistAtStepTwenty) {
  ctl->put_OPCServerProgID(u"No.Such.Server");
  EXPECT_FALSE(Connect());
  EXPECT_THAT(Boxes(), ElementsAre("MerovanXBrowser : Connect|OPC Server does not exists.|OK",
                                   "DEVEDOzazOrudovi|Connect20|OK"));
}

TEST_F(ConnectTest, MissingComponentDoesNotExistAtStepZero) {
  // A component can be missing in three ways: the factory fails, it returns a null pointer, or
  // there is no factory at all. All three have to end in the same message at step 0, since no
  // server object exists to call.
  const std::vector<automation::ServerFactory> factories = {
      automation::MissingComponentFactory(),
      [] { return std::shared_ptr<automation::OPCServer>(); },
      automation::ServerFactory(),
  };
  for (const automation::ServerFactory& factory : factories) {
    site.clearEvents();
    // The factory is given at construction, so each case needs its own control. It shares the
    // site, whose events are therefore cleared first.
    OPCItemBrowser control(site, factory);
    control.put_OPCServerProgID(u"Test.Server");
    EXPECT_TRUE(Access::Connect(control).isNothing());
    EXPECT_THAT(site.events(),
                ElementsAre("box|MerovanXBrowser : Connect|OPC Server does not exists.|OK",
                            "box|DEVEDOzazOrudovi|Connect0|OK"));
  }
}

TEST_F(ConnectTest, EveryConnectMakesANewServerObject) {
  ASSERT_TRUE(Connect());
  // Holding the first object keeps its memory in use. If it were released, the second one could be
  // placed at the same address and the comparison would fail by chance.
  auto first = Access::Server(*ctl).shared();
  ASSERT_TRUE(Connect());
  EXPECT_NE(Access::Server(*ctl).shared(), first);
}

TEST_F(ConnectTest, RunningServerGivesItsBrowser) {
  EXPECT_TRUE(Connect());
  // A round of the wait reads the state twice, once for NoConfig and once for Suspended. The third
  // read finds the server running and leads to CreateBrowser.
  EXPECT_THAT(Calls(), ElementsAre("Connect(Test.Server)", "ServerState", "ServerState",
                                   "ServerState", "CreateBrowser"));
  EXPECT_THAT(site.events(), IsEmpty());
}

TEST_F(ConnectTest, WaitsWhileTheFirstReadIsNoConfigOrTheSecondSuspended) {
  struct Case {
    std::string states;
    int sleeps;
  };
  // Both reads of a round take place whatever the first one gives, so the list is used up in
  // pairs. With state 3 seventeen times, the first read of round nine is the seventeenth and still
  // 3, which makes nine sleeps; round ten reads 1 and 1. State 4 six times fills the second place
  // of three pairs, hence three sleeps.
  const std::vector<Case> cases = {
      {"[1]", 0},
      {"[3, 1]", 1},
      {"[1, 4, 1]", 1},
      {"[4, 1]", 0},  // suspended first, then running: no wait
      {"[1, 3, 1]", 0},
      {R"([{"state": 4, "times": 6}, 1])", 3},
      {R"([{"state": 3, "times": 17}, 1])", 9},
  };
  for (const Case& c : cases) {
    site.clearEvents();
    UseStates(c.states);
    EXPECT_TRUE(Connect()) << c.states;
    EXPECT_EQ(SiteEvents("sleep").size(), static_cast<size_t>(c.sleeps)) << c.states;
    EXPECT_THAT(SiteEvents("box"), IsEmpty()) << c.states;
  }
}

TEST_F(ConnectTest, SuspendedServerAsksEveryFiveSecondsUntilNo) {
  UseStates("[4]");
  site.queueAnswer(platform::MsgResult::Yes);
  site.queueAnswer(platform::MsgResult::Yes);
  site.queueAnswer(platform::MsgResult::No);
  EXPECT_FALSE(Connect());
  std::vector<std::string> expected;
  // Ten sleeps of 500 ms make the five seconds before each question. Three rounds give 15000 ms,
  // and the No in the last one ends the connect.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 10; ++i) expected.push_back("sleep 500");
    expected.push_back(std::string("box|") +
                       "DEVEDOzazOrudovi|The OPC-Server does not answer. "
                       "Do you realy want try again?)|" +
                       (round < 2 ? "Yes" : "No"));
  }
  EXPECT_EQ(site.events(), expected);
  EXPECT_EQ(site.nowMs(), 15000);
  EXPECT_EQ(Boxes().back(), kQuestion);
  EXPECT_EQ(Calls().size(), 1u + 2u * 30u);  // Connect, then two reads per sleep, none after No
}

TEST_F(ConnectTest, ServerThatRecoversAfterAYesConnects) {
  UseStates(R"([{"state": 3, "times": 25}, 1])");
  site.queueAnswer(platform::MsgResult::Yes);
  EXPECT_TRUE(Connect());
  // The twenty-fifth read is the first of pair thirteen and still 3, so thirteen sleeps follow.
  // The question comes once, after the tenth.
  EXPECT_EQ(SiteEvents("sleep").size(), 13u);
  EXPECT_EQ(SiteEvents("box").size(), 1u);
}

TEST_F(ConnectTest, StatesWithoutBrowser) {
  struct Case {
    std::string states;
    std::vector<std::string> boxes;
  };
  // After the wait the third read is compared with running and a fourth with failed. So 1, 1, 5, 2
  // shows the box, while 1, 1, 2, 5 shows nothing, because the 2 falls on the check for running.
  const std::vector<Case> cases = {
      {"[2]", {"DEVEDOzazOrudovi|The OPC-Server can not browse.|OK"}},
      {"[5]", {}},
      {"[6]", {}},
      {"[1, 1, 5, 2]", {"DEVEDOzazOrudovi|The OPC-Server can not browse.|OK"}},
      {"[1, 1, 2, 5]", {}},
      {R"([{"state": 4, "times": 4}, 5])", {}},  // OPCTest after the wait
  };
  for (const Case& c : cases) {
    site.clearEvents();
    // clearEvents leaves the list of boxes alone, so the boxes of earlier cases are counted here
    // and cut off below.
    const size_t before = site.boxes().size();
    UseStates(c.states);
    EXPECT_FALSE(Connect()) << c.states;
    std::vector<std::string> boxes = Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<ptrdiff_t>(before));
    EXPECT_EQ(boxes, c.boxes) << c.states;
  }
}

TEST_F(ConnectTest, OPCTestAfterTheWaitEndsWithoutBrowserOrMessage) {
  UseStates(R"([{"state": 3, "times": 2}, 5])");
  EXPECT_FALSE(Connect());
  // Six reads: the pair 3, 3 before the sleep, the pair 5, 5 that ends the wait, and one each for
  // the checks for running and failed.
  EXPECT_THAT(Calls(), ElementsAre("Connect(Test.Server)", "ServerState", "ServerState",
                                   "ServerState", "ServerState", "ServerState", "ServerState"));
  EXPECT_THAT(SiteEvents("sleep"), ElementsAre("sleep 500"));
  EXPECT_THAT(SiteEvents("box"), IsEmpty());
}

TEST_F(ConnectTest, FailuresNameTheStepReached) {
  struct Case {
    std::string json;
    std::vector<std::string> boxes;
  };
  // The position of a fault in the state list selects the step: the second read belongs to the
  // wait (30), the third and fourth to the checks (40). 0x800706F4 from Connect is reported as a
  // server that does not exist, and 0x80004001 appears as number 445 instead of its own value.
  const std::vector<Case> cases = {
      {R"({"faults": {"connect": "0x80004005"}})",
       FailureBoxes("-2147467259", "Unspecified error", 20)},
      {R"({"faults": {"connect": "0x800706F4"}})",
       {"MerovanXBrowser : Connect|OPC Server does not exists.|OK",
        "DEVEDOzazOrudovi|Connect20|OK"}},
      {R"({"states": [1, "0x80004005"]})", FailureBoxes("-2147467259", "Unspecified error", 30)},
      {R"({"states": [1, 1, {"fault": {"hresult": "0x80040010", "description": "Server busy"}}]})",
       FailureBoxes("-2147221488", "Server busy", 40)},
      {R"({"states": [1, 1, 5, "0x80004005"]})",
       FailureBoxes("-2147467259", "Unspecified error", 40)},
      {R"({"faults": {"createBrowser": "0x80004001"}})",
       FailureBoxes("445", "Object doesn't support this action", 50)},
  };
  for (const Case& c : cases) {
    site.clearEvents();
    const size_t before = site.boxes().size();
    AddServer(u"Test.Server", c.json);
    EXPECT_FALSE(Connect()) << c.json;
    std::vector<std::string> boxes = Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<ptrdiff_t>(before));
    EXPECT_EQ(boxes, c.boxes) << c.json;
  }
}

TEST_F(ConnectTest, NormalisedNamesStayWhenALaterStepFails) {
  // CreateBrowser is the last step, so both names have been reduced and stored by then. A failure
  // there does not take them back, and the server object stays set.
  AddServer(u"Test.Server", R"({"faults": {"createBrowser": "0x80004005"}})");
  ctl->put_OPCServerProgID(u"<Test.Server>");
  ctl->put_ComputerName(u"\\\\localhost");
  EXPECT_FALSE(Connect());
  EXPECT_EQ(ctl->get_OPCServerProgID(), u"Test.Server");
  EXPECT_EQ(ctl->get_ComputerName(), u"localhost");
  EXPECT_FALSE(Access::Server(*ctl).isNothing());
}

TEST_F(ConnectTest, FailedConnectThroughBrowseKeepsThePreviousTree) {
  ASSERT_EQ(ctl->Browse(), eSuccess);
  const std::string tree = TreeDump();
  ASSERT_EQ(tree, "0 imgOrdnerZu_0 Test.Server\n1 imgVariable_0 A\n");
  site.clearEvents();
  ctl->put_OPCServerProgID(u"No.Such.Server");
  // Browse reports success even though the connect failed. The boxes and the missing browser are
  // what show the failure, while the tree and its one item node remain from the first Browse.
  EXPECT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(TreeDump(), tree);
  EXPECT_THAT(SiteEvents("box"),
              ElementsAre("box|MerovanXBrowser : Connect|OPC Server does not exists.|OK",
                          "box|DEVEDOzazOrudovi|Connect20|OK"));
  EXPECT_TRUE(Access::Browser(*ctl).isNothing());
  EXPECT_EQ(Access::ItemNodes(*ctl).count(), 1u);
}

}  // namespace
