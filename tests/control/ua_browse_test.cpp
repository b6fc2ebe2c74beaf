// The whole road through the control on an OPC UA server: Browse on the node-opcua test peer,
// the tree, the host's items ticked, the user's ticks and the change sets with NodeIds as item
// IDs; and the messages the user sees when the server cannot be reached or stops mid-browse.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "automation/UaServer.h"
#include "control/ControlFixture.h"
#include "opcua/Client.h"
#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace {

using platform::Variant;
using namespace std::chrono_literals;

class UaBrowseTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    opcua::ClientOptions options;
    options.connectTimeout = options.requestTimeout = 10s;
    ctl = std::make_unique<OPCItemBrowser>(
        site, automation::DefaultServerFactory(
                  std::make_shared<automation::Catalog>(servers.folder()), options));
    ctl->SetExtent(4800, 3600);
    ctl->Initialize();
    ctl->InitProperties();
    ctl->put_DataStruct(Variant());
  }

  // A catalog entry UA.Test on the peer, starting at the test folder.
  void UsePeer(const uapeer::UaPeer& peer) {
    servers.write("UA.Test", R"({"kind": "opcua", "endpoint": ")" + peer.endpoint() +
                                 R"(", "startNode": "ns=2;s=Test"})");
    ctl->put_OPCServerProgID(u"UA.Test");
  }

  // The lines of TreeDump() that begin with the given text after the depth.
  std::vector<std::string> TreeLines(const std::string& depthAndImage) const {
    std::vector<std::string> lines;
    std::string dump = TreeDump();
    for (size_t at = 0, end; at < dump.size(); at = end + 1) {
      end = dump.find('\n', at);
      std::string line = dump.substr(at, end - at);
      if (line.rfind(depthAndImage, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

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

  uapeer::UaCatalog servers;
};

TEST_F(UaBrowseTest, BrowseShowsTheAddressSpaceTicksTheHostsItemsAndHandsOutNodeIds) {
  uapeer::UaPeer peer(
      {"--max-browse", "3", "--max-read", "5", "--max-cp", "2", "--max-refs", "4", "--strict-cp"});
  UsePeer(peer);
  ctl->put_Data(HostTable({{Variant(u"ns=2;s=Test.Scalars.Double"), Variant(u"Double"),
                            Variant(u"VT_R8"), Variant(u"R/W"), Variant::Int32(0), Variant(u"")}}));
  ASSERT_EQ(ctl->Browse(), eSuccess);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});

  EXPECT_EQ(TreeLines("0 "), std::vector<std::string>{"0 imgOrdnerZu_2 UA.Test"});
  EXPECT_EQ(TreeLines("1 "),
            (std::vector<std::string>{
                "1 imgOrdnerZu_0 Test View", "1 imgOrdnerZu_2 Scalars", "1 imgOrdnerZu_0 Arrays",
                "1 imgOrdnerZu_0 Access", "1 imgOrdnerZu_0 Names", "1 imgOrdnerZu_0 Ids",
                "1 imgOrdnerZu_0 Many", "1 imgOrdnerZu_0 Loop", "1 imgOrdnerZu_0 Pump"}));
  // The cycle ends where the path would repeat; the Motor's current shows under both paths.
  EXPECT_EQ(Find({u"Loop", u"Inner"}).child().text(), u"Value");
  EXPECT_EQ(Find({u"Loop", u"Inner"}).children(), 1);
  EXPECT_FALSE(Find({u"Pump", u"Motor", u"Current"}).isNothing());
  EXPECT_FALSE(Find({u"Many", u"Current"}).isNothing());
  EXPECT_EQ(Find({u"Many"}).children(), 26);
  EXPECT_EQ(State(Find({u"Scalars", u"Double"})), '1');

  // The user ticks the Ids folder and clears Double.
  ClickNode(Find({u"Ids"}), 100);
  ClickNode(Find({u"Scalars", u"Double"}), 100);
  EXPECT_EQ(
      Columns(ctl->get_DataToAdd()),
      (std::vector<std::string>{
          Item("ns=2;i=1001", "Ids\u00ffNumeric", "VT_R8", "R/W", 0),
          Item("ns=2;s=Tank.Level", "Ids\u00ffString", "VT_R8", "R/W", 0),
          Item("ns=2;g=09087e75-8e5e-499b-954f-f2a9603db28a", "Ids\u00ffGuid", "VT_R8", "R/W", 0),
          Item("ns=2;b=AAECAwQ=", "Ids\u00ffOpaque", "VT_R8", "R/W", 0)}));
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
  ctl->put_OPCServerProgID(u"opc.tcp://127.0.0.1:1");
  ctl->Browse();
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{
                "MerovanXBrowser : Connect|The connect of the OPC Server is impossible. "
                "-2147023174  opc.tcp://127.0.0.1:1: the connection was refused (nothing listens "
                "there)\r\n|OK",
                "DEVEDOzazOrudovi|Connect20|OK"}));
}

TEST_F(UaBrowseTest, AServerThatStopsMidBrowseEndsTheReadWithOneMessageAndAPartialTree) {
  uapeer::UaPeer peer({"--max-browse", "1", "--max-refs", "4", "--exit-after-browse", "6"});
  UsePeer(peer);
  EXPECT_EQ(ctl->Browse(), eErrors);
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  const std::string prefix =
      "|-2147023174   " + peer.endpoint() + ": the server closed the connection\r\n";
  EXPECT_NE(boxes[0].find(prefix + "Das Lesen endete nach "), std::string::npos) << boxes[0];
  EXPECT_TRUE(boxes[0].ends_with(" Knoten; der Baum ist unvollst\u00e4ndig.|OK")) << boxes[0];
  ASSERT_TRUE(ctl->PartialTree().has_value());
  EXPECT_EQ(ctl->PartialTree()->lFailure, platform::hr::kRpcUnavailable);
  EXPECT_TRUE(ctl->PartialTree()->bEnded);
  EXPECT_EQ(ctl->lblInfo().caption(), u"Der Baum ist unvollst\u00e4ndig.");
  EXPECT_TRUE(ctl->tvw().enabled());
  EXPECT_FALSE(Find({u"Test View"}).isNothing());
}

}  // namespace
