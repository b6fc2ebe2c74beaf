// The whole road through the control on an OPC UA server: Browse on the node-opcua test peer,
// the tree, the host's items ticked, the user's ticks and the change sets with NodeIds as item
// IDs; and the messages the user sees when the server cannot be reached or stops mid-browse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "automation/UaServer.h"
#include "control/ControlFixture.h"
#include "opcua/Client.h"
#include "opcua/FakePeer.h"
#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace {

using platform::Variant;
using namespace std::chrono_literals;

// Each test starts a peer, points the control at it with UsePeer() and runs Browse(). It then
// reads the result through the tree (TreeLines, Find, State), the change sets (Columns) and the
// message boxes (Boxes).
class UaBrowseTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    opcua::ClientOptions options;
    options.connectTimeout = options.requestTimeout = 10s;
    // The base SetUp has already made a control. This one replaces it so that server names resolve
    // through the test's own catalog folder and the timeouts above apply. The start-up calls below
    // therefore have to run on the new object.
    ctl = std::make_unique<OPCItemBrowser>(
        site, automation::DefaultServerFactory(
                  std::make_shared<automation::Catalog>(servers.folder()), options));
    ctl->SetExtent(4800, 3600);
    ctl->Initialize();
    ctl->InitProperties();
    ctl->put_DataStruct(Variant());
  }

  // A catalog entry UA.Test on the peer, starting at the node, with item IDs in the form asked
  // for ("nodeid" or "nsu").
  void UsePeer(const uapeer::UaPeer& peer, const std::string& start = "ns=2;s=Test",
               const std::string& itemIds = "nodeid") {
    // The entry is JSON pieced together from raw strings, and the arguments go in unescaped, so
    // they must hold no quotes or backslashes. It is written per peer because the endpoint is
    // known only once the peer exists. A second call in the same test writes the same entry name
    // again.
    servers.write("UA.Test", R"({"kind": "opcua", "endpoint": ")" + peer.endpoint() +
                                 R"(", "startNode": ")" + start + R"(", "itemIds": ")" + itemIds +
                                 R"("})");
    ctl->put_OPCServerProgID(u"UA.Test");
  }

  // The lines of TreeDump() that begin with the given text after the depth.
  std::vector<std::string> TreeLines(const std::string& depthAndImage) const {
    std::vector<std::string> lines;
    std::string dump = TreeDump();
    // Every line of the dump must end in a newline, the last one too. Without it find() gives
    // npos, and npos + 1 wraps to 0, so the loop would start again from the top.
    for (size_t at = 0, end; at < dump.size(); at = end + 1) {
      end = dump.find('\n', at);
      std::string line = dump.substr(at, end - at);
      // rfind with position 0 tests only the start of the line. The space in a prefix such as "1 "
      // matters: it keeps lines of depth 10 and more out of the result.
      if (line.rfind(depthAndImage, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  // Walks down from the root, which is item 1 and is not named in the path. At each level the
  // first sibling with the text wins, so where a folder and an item share a text, the one listed
  // first is found. If the last text is missing, the result is a node whose isNothing() is true.
  widgets::Node Find(std::initializer_list<const char16_t*> texts) {
    widgets::Node node = ctl->tvw().item(1);
    for (const char16_t* text : texts) {
      node = node.child();
      while (!node.isNothing() && node.text() != text) node = node.next();
    }
    return node;
  }

  // A change-set column as Columns() shows it.
  static std::string Item(const std::string& id, const std::string& name, const std::string& type,
                          const std::string& rights, int size) {
    return "\"" + id + "\", \"" + name + "\", \"" + type + "\", \"" + rights + "\", " +
           std::to_string(size) + "&, \"\"";
  }

  // As a member it is constructed before SetUp() runs, so its folder can be handed to the server
  // factory there.
  uapeer::UaCatalog servers;
};

TEST_F(UaBrowseTest, BrowseShowsTheAddressSpaceTicksTheHostsItemsAndHandsOutNodeIds) {
  uapeer::UaPeer peer(
      {"--max-browse", "3", "--max-read", "5", "--max-cp", "2", "--max-refs", "4", "--strict-cp"});
  UsePeer(peer);
  // The host's list has to be set before Browse(), as the ticks are expected right after it. The
  // name here is plain "Double", while the control's own name for the item would carry the path,
  // so the tick must come from the item ID.
  ctl->put_Data(HostTable({{Variant(u"ns=2;s=Test.Scalars.Double"), Variant(u"Double"),
                            Variant(u"VT_R8"), Variant(u"R/W"), Variant::Int32(0), Variant(u"")}}));
  ASSERT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});

  // Only Double is ticked, so the state 2 (partly selected) appears on its ancestors, the root and
  // Scalars, while the other folders stay at 0.
  EXPECT_EQ(TreeLines("0 "), std::vector<std::string>{"0 imgOrdnerZu_2 UA.Test"});
  EXPECT_EQ(TreeLines("1 "),
            (std::vector<std::string>{
                "1 imgOrdnerZu_0 Test View", "1 imgOrdnerZu_2 Scalars", "1 imgOrdnerZu_0 Arrays",
                "1 imgOrdnerZu_0 Access", "1 imgOrdnerZu_0 Names", "1 imgOrdnerZu_0 Ids",
                "1 imgOrdnerZu_0 Many", "1 imgOrdnerZu_0 Loop", "1 imgOrdnerZu_0 Pump"}));
  // The cycle ends where the path would repeat; the Motor's current shows under both paths.
  EXPECT_EQ(Find({u"Loop", u"Inner"}).child().text(), u"Value");
  // A count of 1 shows that Value is all there is below Inner: the reference back to Loop adds no
  // node.
  EXPECT_EQ(Find({u"Loop", u"Inner"}).children(), 1);
  EXPECT_FALSE(Find({u"Pump", u"Motor", u"Current"}).isNothing());
  EXPECT_FALSE(Find({u"Many", u"Current"}).isNothing());
  EXPECT_EQ(Find({u"Many"}).children(), 26);
  EXPECT_EQ(State(Find({u"Scalars", u"Double"})), '1');

  // The user ticks the Ids folder and clears Double.
  ClickNode(Find({u"Ids"}), 100);
  // Double was ticked from the host's list, so this click clears it. That is why it turns up in
  // DataToRemove below and not in DataToAdd.
  ClickNode(Find({u"Scalars", u"Double"}), 100);
  EXPECT_EQ(
      Columns(ctl->get_DataToAdd()),
      (std::vector<std::string>{
          Item("ns=2;i=1001", "Ids\u00ffNumeric", "VT_R8", "R/W", 0),
          Item("ns=2;s=Tank.Level", "Ids\u00ffString", "VT_R8", "R/W", 0),
          Item("ns=2;g=09087e75-8e5e-499b-954f-f2a9603db28a", "Ids\u00ffGuid", "VT_R8", "R/W", 0),
          Item("ns=2;b=AAECAwQ=", "Ids\u00ffOpaque", "VT_R8", "R/W", 0)}));
  // A removal needs only the item ID, so its columns have one field instead of the six that Item()
  // builds.
  EXPECT_EQ(Columns(ctl->get_DataToRemove()),
            std::vector<std::string>{R"("ns=2;s=Test.Scalars.Double")"});
}

TEST_F(UaBrowseTest, FieldSizeAndAccessRightsFollowTheAttributes) {
  uapeer::UaPeer peer;
  UsePeer(peer);
  ASSERT_EQ(ctl->Browse(), eSuccess);
  ClickNode(Find({u"Arrays"}), 100);
  ClickNode(Find({u"Access"}), 100);
  EXPECT_EQ(
      Columns(ctl->get_DataSelected()),
      (std::vector<std::string>{
          Item("ns=2;s=Test.Arrays.Int16Array", "Arrays\u00ffInt16 Array", "VT_I2", "R/W", 3),
          Item("ns=2;s=Test.Arrays.DoubleArray", "Arrays\u00ffDouble Array", "VT_R8", "R/W", 2),
          Item("ns=2;s=Test.Arrays.StringArray", "Arrays\u00ffString Array", "VT_BSTR", "R/W", 4),
          Item("ns=2;s=Test.Arrays.BooleanArray", "Arrays\u00ffBoolean Array", "VT_BOOL", "R/W", 2),
          Item("ns=2;s=Test.Arrays.EmptyArray", "Arrays\u00ffEmpty Array", "VT_I4", "R/W", -1),
          Item("ns=2;s=Test.Arrays.ByteStringArray", "Arrays\u00ffByteString Array", "VT_UI1",
               "R/W", 1),
          Item("ns=2;s=Test.Access.ReadOnly", "Access\u00ffRead Only", "VT_I4", "R", 0),
          Item("ns=2;s=Test.Access.WriteOnly", "Access\u00ffWrite Only", "VT_I4", "W", 0),
          Item("ns=2;s=Test.Access.ReadWrite", "Access\u00ffRead Write", "VT_I4", "R/W", 0),
          Item("ns=2;s=Test.Access.UserReadOnly", "Access\u00ffUser Read Only", "VT_I4", "R", 0),
          // Neither readable nor writable for this user: rights 0, a text of its own.
          Item("ns=2;s=Test.Access.NotReadable", "Access\u00ffNot Readable", "VT_I4", "-", 0)}));
}

TEST_F(UaBrowseTest, AnUnreachableServerGivesTheConnectMessagesWithTheEndpointAndTheReason) {
  // An endpoint URL is accepted in place of a catalog name, so this test needs no catalog entry.
  ctl->put_OPCServerProgID(u"opc.tcp://127.0.0.1:1");
  ctl->Browse();
  // Boxes() joins title, text and button with |. One failed connect gives two boxes, and their
  // order is checked too.
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{
                "MerovanXBrowser : Connect|The connect of the OPC Server is impossible. "
                "-2147023174  opc.tcp://127.0.0.1:1: the connection was refused (nothing listens "
                "there)\r\n|OK",
                "DEVEDOzazOrudovi|Connect20|OK"}));
}

TEST_F(UaBrowseTest, AServerThatStopsMidBrowseEndsTheReadWithOneMessageAndAPartialTree) {
  // One node per request and short answers spread the browse over many requests, so the peer's
  // exit falls in the middle of the read and some nodes are already listed.
  uapeer::UaPeer peer({"--max-browse", "1", "--max-refs", "4", "--exit-after-browse", "30"});
  UsePeer(peer);
  EXPECT_EQ(ctl->Browse(), eErrors);
  std::vector<std::string> boxes = Boxes();
  // This must be an ASSERT, since boxes[0] is read below. The node count in the message is not
  // fixed, so the text before it and the text after it are checked separately.
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  // The leading | ties the error number to the start of the message text, directly after the
  // title. It is the same value that PartialTree()->lFailure holds below.
  const std::string prefix =
      "|-2147023174   " + peer.endpoint() + ": the server closed the connection\r\n";
  EXPECT_NE(boxes[0].find(prefix + "Das Lesen endete nach "), std::string::npos) << boxes[0];
  EXPECT_TRUE(boxes[0].ends_with(" Knoten; der Baum ist unvollst\u00e4ndig.|OK")) << boxes[0];
  ASSERT_TRUE(ctl->PartialTree().has_value());
  EXPECT_EQ(ctl->PartialTree()->lFailure, platform::hr::kRpcUnavailable);
  EXPECT_TRUE(ctl->PartialTree()->bEnded);
  EXPECT_EQ(ctl->lblInfo().caption(), u"Der Baum ist unvollst\u00e4ndig.");
  // After the failure the partial tree stays usable: it is enabled, and the nodes read before the
  // stop can still be found.
  EXPECT_TRUE(ctl->tvw().enabled());
  EXPECT_FALSE(Find({u"Test View"}).isNothing());
}

TEST_F(UaBrowseTest, StructuredVariablesAreItemsAndBranchesOfTheirMembers) {
  uapeer::UaPeer peer({"--profile", "shapes", "--max-browse", "2", "--max-refs", "3"});
  UsePeer(peer, "ns=2;s=Shapes");
  ASSERT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  // A variable with members shows twice under the same text, once as a folder of its members and
  // once as an item that can be ticked. Within a level the folders come before the items, so
  // Limits, for example, is first a folder and then, after Value and Unit, an item.
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 UA.Test\n"
            "1 imgOrdnerZu_0 Pump\n"
            "2 imgOrdnerZu_0 Setpoint\n"
            "3 imgOrdnerZu_0 Limits\n"
            "4 imgR8_0 Low\n"
            "4 imgR8_0 High\n"
            "3 imgR8_0 Value\n"
            "3 imgString_0 Unit\n"
            "3 imgVariable_0 Limits\n"
            "2 imgI4_0 the answer\n"
            "2 imgVariable_0 Setpoint\n"
            "1 imgOrdnerZu_0 Recipes\n"
            "2 imgOrdnerZu_0 [0]\n"
            "3 imgString_0 Name\n"
            "3 imgI4_0 Amount\n"
            "2 imgOrdnerZu_0 [1]\n"
            "3 imgString_0 Name\n"
            "3 imgI4_0 Amount\n"
            "2 imgVariable_0 [0]\n"
            "2 imgVariable_0 [1]\n"
            "1 imgOrdnerZu_0 Favourites\n"
            "2 imgI4_0 the answer\n"
            "1 imgOrdnerZu_0 Locked\n"
            "2 imgI4_0 No Access\n"
            "2 imgI4_0 Not For This User\n"
            "1 imgVariable_0 Recipes\n"
            "1 imgI4_0 the answer\n");
  // Find() stops at the Setpoint folder, which comes before the item of that name. The click ticks
  // the members only, so the Setpoint item itself is missing from the selection below.
  ClickNode(Find({u"Pump", u"Setpoint"}), 100);
  ClickNode(Find({u"Locked"}), 100);
  const std::string p = "Pump\u00ffSetpoint\u00ff";
  // A structured variable such as Limits has no simple type to report, so its type field is empty.
  EXPECT_EQ(
      Columns(ctl->get_DataSelected()),
      (std::vector<std::string>{
          Item("ns=2;s=Shapes.Pump.Setpoint.Limits.Low", p + "Limits\u00ffLow", "VT_R8", "R/W", 0),
          Item("ns=2;s=Shapes.Pump.Setpoint.Limits.High", p + "Limits\u00ffHigh", "VT_R8", "R/W",
               0),
          Item("ns=2;s=Shapes.Pump.Setpoint.Value", p + "Value", "VT_R8", "R/W", 0),
          Item("ns=2;s=Shapes.Pump.Setpoint.Unit", p + "Unit", "VT_BSTR", "R/W", 0),
          Item("ns=2;s=Shapes.Pump.Setpoint.Limits", p + "Limits", "", "R/W", 0),
          // Neither readable nor writable, for anyone or for this user: not "R/W".
          Item("ns=2;s=Shapes.Locked.NoAccess", "Locked\u00ffNo Access", "VT_I4", "-", 0),
          Item("ns=2;s=Shapes.Locked.NotForThisUser", "Locked\u00ffNot For This User", "VT_I4", "-",
               0)}));
}

TEST_F(UaBrowseTest, ANodeOnThreePathsIsOneItemTickedWhereverItShows) {
  uapeer::UaPeer peer({"--profile", "shapes"});
  UsePeer(peer, "ns=2;s=Shapes");
  const std::string answer = "\"ns=2;s=Shapes.Answer\"";
  ctl->put_Data(HostTable({{Variant(u"ns=2;s=Shapes.Answer"), Variant(u"the answer"),
                            Variant(u"VT_I4"), Variant(u"R/W"), Variant::Int32(0), Variant(u"")}}));
  ASSERT_EQ(ctl->Browse(), eSuccess);
  const std::vector<widgets::Node> places = {
      Find({u"Pump", u"the answer"}), Find({u"Favourites", u"the answer"}), Find({u"the answer"})};
  for (const widgets::Node& node : places) EXPECT_EQ(State(node), '1');
  // One ID gives one column however many places are ticked. The name is taken from the first
  // ticked place in tree order, here the one below Pump.
  EXPECT_EQ(Columns(ctl->get_DataSelected()),
            std::vector<std::string>{
                Item("ns=2;s=Shapes.Answer", "Pump\u00ffthe answer", "VT_I4", "R/W", 0)});
  // "0&" is how Columns() shows a change set without items.
  EXPECT_EQ(Columns(ctl->get_DataToAdd()), std::vector<std::string>{"0&"});
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"0&"});
  // Cleared at two places, ticked at the third: still selected, so not to be removed.
  ClickNode(places[0], 100);
  // Only the place below Favourites is still ticked, so the item stays selected but its name now
  // follows that path.
  ClickNode(places[2], 100);
  EXPECT_EQ(Columns(ctl->get_DataSelected()),
            std::vector<std::string>{
                Item("ns=2;s=Shapes.Answer", "Favourites\u00ffthe answer", "VT_I4", "R/W", 0)});
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"0&"});
  // With the last place cleared, the item counts as removed. DataNoSelected then lists it once,
  // not once for each of its three places.
  ClickNode(places[1], 100);
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{answer});
  std::vector<std::string> unticked = Columns(ctl->get_DataNoSelected());
  EXPECT_EQ(std::count(unticked.begin(), unticked.end(), answer), 1);
}

// What the host wrote from DataSelected, read back as Data and browsed again, changes nothing:
// in either form of item IDs, also when the host's form is not the catalog's.
TEST_F(UaBrowseTest, TheChangeSetRoundTripIsEmptyOnEveryAddressSpaceInBothIDForms) {
  struct Space {
    const char* profile;
    const char* start;
  };
  // i=85 is the standard Objects folder, which also holds the Server object that the loop below
  // leaves out.
  const Space spaces[] = {{"test", "ns=2;s=Test"}, {"shapes", "ns=2;s=Shapes"}, {"demo", "i=85"}};
  for (const Space& space : spaces) {
    uapeer::UaPeer peer({"--profile", space.profile});
    for (const char* written : {"nodeid", "nsu"}) {
      for (const char* read : {"nodeid", "nsu"}) {
        SCOPED_TRACE(std::string(space.profile) + ", written " + written + ", read " + read);
        // The host's list from the previous round must go first. Its items would otherwise be
        // ticked by the browse, and the clicks below would clear them instead of selecting them.
        ctl->put_Data(Variant());
        UsePeer(peer, space.start, written);
        ASSERT_EQ(ctl->Browse(), eSuccess);
        // Every other folder below the top, and every other item at the top; not the Server
        // object, whose diagnostics differ from session to session.
        widgets::Node node = ctl->tvw().item(1).child();
        // The flag flips for every sibling, so the first, third, fifth and so on are clicked. A
        // skipped Server node still uses up its turn.
        for (bool tick = true; !node.isNothing(); node = node.next(), tick = !tick)
          if (tick && node.text() != u"Server") ClickNode(node, 100);
        Variant selected = ctl->get_DataSelected();
        ASSERT_TRUE(selected.isArray());
        const size_t count = Columns(selected).size();
        ctl->put_Data(selected);
        UsePeer(peer, space.start, read);
        ASSERT_EQ(ctl->Browse(), eSuccess);
        EXPECT_EQ(Columns(ctl->get_DataToAdd()), std::vector<std::string>{"0&"});
        EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"0&"});
        EXPECT_EQ(Columns(ctl->get_DataToChange()), std::vector<std::string>{"0&"});
        std::vector<std::string> again = Columns(ctl->get_DataSelected());
        // Empty change sets alone could also come from losing items on both sides, so the number
        // of selected items is compared with the first browse as well.
        EXPECT_EQ(again.size(), count);
        // The output is in the catalog's form.
        const std::string form = std::string(read) == "nsu" ? "\"nsu=" : "\"ns=";
        // IDs in namespace 0 carry no namespace prefix in either form, so "i=" is accepted beside
        // the catalog's form.
        for (const std::string& column : again)
          EXPECT_TRUE(column.starts_with(form) || column.starts_with("\"i=")) << column;
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
      }
    }
  }
}

// A server that takes fewer nodes per request or holds fewer continuation points than it
// states, or forgets points, gives the same tree without a word.
TEST_F(UaBrowseTest, LimitsTheServerEnforcesWithoutStatingThemChangeNothing) {
  std::string whole;
  {
    // The reference tree comes from a peer that only limits the references per answer. The inner
    // block ends that peer before the others start.
    uapeer::UaPeer peer({"--max-refs", "4"});
    UsePeer(peer);
    ASSERT_EQ(ctl->Browse(), eSuccess);
    whole = TreeDump();
  }
  const std::vector<std::vector<std::string>> modes = {{"--hidden-max-cp", "2", "--max-refs", "4"},
                                                       {"--refuse-batches", "4", "--max-refs", "4"},
                                                       {"--forget-cp", "3", "--max-refs", "4"}};
  for (const std::vector<std::string>& mode : modes) {
    SCOPED_TRACE(mode[0]);
    uapeer::UaPeer peer(mode);
    UsePeer(peer);
    EXPECT_EQ(ctl->Browse(), eSuccess);
    EXPECT_EQ(TreeDump(), whole);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  }
}

TEST_F(UaBrowseTest, AHostIDOfANamespaceTheServerLacksIsNotOnTheServer) {
  uapeer::UaPeer peer({"--profile", "shapes"});
  UsePeer(peer, "ns=2;s=Shapes", "nsu");
  ctl->put_Data(HostTable({{Variant(u"nsu=urn:nowhere;s=Shapes.Answer"), Variant(u"x"),
                            Variant(u"VT_I4"), Variant(u"R/W"), Variant::Int32(0), Variant(u"")},
                           {Variant(u"ns=9;s=Shapes.Answer"), Variant(u"y"), Variant(u"VT_I4"),
                            Variant(u"R/W"), Variant::Int32(0), Variant(u"")}}));
  ASSERT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  // An ID that the server does not have is neither selected nor offered for removal, and Browse()
  // still succeeds without a message. This holds for an unknown namespace URI and for an unknown
  // namespace index.
  EXPECT_EQ(Columns(ctl->get_DataSelected()), std::vector<std::string>{"0&"});
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"0&"});
}

// A lattice of folders (each level two folders, each referencing both of the next) has 2^depth
// paths: the read stops at the budget of listed nodes with one message, and the tree is partial.
TEST_F(UaBrowseTest, ALatticeOfFoldersEndsTheReadAtItsBudgetWithOneMessage) {
  using namespace opcua;
  namespace fake = opcua::testing;
  fake::FakeServer server;
  server.onService = [](fake::PeerConnection& c, const fake::FakeServer::Request& r) {
    if (MessageTypeId(r.body) == ReadRequest::kTypeId) {
      ReadResponse response;  // every attribute 0: the server state Running among them
      // The answer must hold one result for each node asked for, in the same number, so the
      // request is decoded just to count them.
      for (size_t i = 0; i < DecodeMessage<ReadRequest>(r.body).nodesToRead.size(); ++i)
        response.results.push_back(
            DataValue{true, opcua::Variant{BuiltinType::Int32, false, {int32_t{0}}, {}}});
      c.Answer(r, EncodeMessage(response));
      return true;
    }
    BrowseResponse response;
    for (const BrowseDescription& d : DecodeMessage<BrowseRequest>(r.body).nodesToBrowse) {
      const auto* name = std::get_if<std::string>(&d.nodeId.identifier);
      // The level is read back from the node's own name: stoi stops at the letter, so "12a" gives
      // 12 and its children are on level 13. The start node has no string identifier and gets
      // level 0.
      const int level = name ? std::stoi(*name) + 1 : 0;
      BrowseResult result;
      for (const char* side : {"a", "b"}) {
        // Nodes named "39a" and "39b" come out at level 40 and get no references, so the lattice
        // is finite and free of cycles. It has only 80 named nodes but 2^40 paths, which is why a
        // check for repeats along a path cannot end the read early.
        if (level >= 40) break;
        ReferenceDescription ref;
        // Reference type 35 in namespace 0 is Organizes, the standard link from a folder to its
        // contents.
        ref.referenceTypeId = NodeId(0, 35u);
        ref.nodeId.nodeId = NodeId(1, std::to_string(level) + side);
        ref.browseName = {1, std::to_string(level) + side};
        ref.nodeClass = NodeClass::Object;
        result.references.push_back(ref);
      }
      response.results.push_back(result);
    }
    c.Answer(r, EncodeMessage(response));
    return true;
  };
  // The lambda holds a reference to server, so server is declared first and outlives the peer.
  fake::FakePeer peer([&](fake::PeerConnection& c) { server.Serve(c); });
  ctl->put_OPCServerProgID(platform::FromUtf8(peer.endpoint()));
  EXPECT_EQ(ctl->Browse(), eErrors);
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  // Only the start of the message is compared, which leaves the size of the budget out of the
  // test.
  EXPECT_TRUE(boxes[0].starts_with("ReadHirarchical|-2147024882   The tree would list more than "))
      << boxes[0];
  ASSERT_TRUE(ctl->PartialTree());
  EXPECT_TRUE(ctl->PartialTree()->bEnded);
  EXPECT_LT(ctl->tvw().count(), 10000);
}

}  // namespace
