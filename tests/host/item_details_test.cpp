// Tests of the details texts an engineer reads: data types by name and code, access rights as
// text, the readable path, the host's row beside the server's, and the current value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostFixture.h"
#include "automation/UaServer.h"
#include "host/ItemDetails.h"
#include "host/LiveValue.h"
#include "host/TreeItems.h"
#include "opcua/TamperProxy.h"
#include "platform/Utf.h"
#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace host {
namespace {

using resources::Language;

// Checks what is shown about a tree node, from single texts up to whole rows. Raw type and rights
// values are turned into names, DetailRows sets those texts beside the node's path and, where
// given, the host's row, and LiveValueReader fetches the current value from the server. Nodes come
// from a control that has browsed a simulated server or a running peer, so the server must be set
// up before the browse and the browse done before a node is looked up.
TEST(DetailTextsTest, DataTypesAndAccessRightsReadAsNames) {
  // Codes and VT_ names lead to the same text. 8197 is 8192 for an array plus 5 for VT_R8. What
  // has no name here comes back as given, also 99999999999, which does not fit in 32 bits and must
  // not wrap round to some other type.
  const std::pair<const char16_t*, const char16_t*> types[] = {
      {u"5", u"Double (VT_R8)"},
      {u"VT_R8", u"Double (VT_R8)"},
      {u"2", u"Int16 (VT_I2)"},
      {u"11", u"Boolean (VT_BOOL)"},
      {u"8", u"String (VT_BSTR)"},
      {u"8197", u"Array of Double (VT_ARRAY | VT_R8)"},
      {u"13", u"13"},
      {u"", u""},
      {u"VT_NOTHING", u"VT_NOTHING"},
      {u"99999999999", u"99999999999"},
  };
  for (const auto& [given, shown] : types) {
    EXPECT_EQ(platform::ToUtf8(DataTypeText(given)), platform::ToUtf8(shown));
  }
  // The codes are bits, 1 for read and 2 for write, so 3 is both. 0 has neither bit and stays as
  // given.
  const std::pair<const char16_t*, const char16_t*> rights[] = {
      {u"1", u"read"},       {u"R", u"read"},         {u"2", u"write"}, {u"W", u"write"},
      {u"3", u"read/write"}, {u"R/W", u"read/write"}, {u"0", u"0"},
  };
  for (const auto& [given, shown] : rights) {
    EXPECT_EQ(platform::ToUtf8(AccessRightsText(given, Language::English())),
              platform::ToUtf8(shown));
  }
  EXPECT_EQ(platform::ToUtf8(AccessRightsText(u"3", Language::German())), "lesen/schreiben");
}

class ItemDetailsTest : public HostFixture {
 protected:
  // Gives the first node in WalkTree's order with exactly this text, so texts looked up should be
  // unique in the tree. Without a match it gives a node that is nothing.
  static widgets::Node Find(widgets::TreeView& tvw, const std::u16string& text) {
    for (const widgets::Node& node : WalkTree(tvw).nodes) {
      if (node.text() == text) return node;
    }
    return widgets::Node();
  }
  // Puts the rows into one string, a line for each, so that a test compares labels, values, order
  // and marks at once. A row that differs ends in an asterisk.
  static std::string Rows(const std::vector<DetailRow>& rows) {
    std::string out;
    for (const DetailRow& r : rows) {
      out += platform::ToUtf8(r.label + u": " + r.value);
      // Tests whether a host value is there, not whether it is empty: an empty one still prints
      // its host part.
      if (r.hostValue) out += platform::ToUtf8(u" | host: " + *r.hostValue);
      if (r.differs) out += " *";
      out += "\n";
    }
    return out;
  }
};

TEST_F(ItemDetailsTest, AnItemShowsNamesTextsAndTheReadablePath) {
  auto control = Browsed(u"Test.Plant");
  widgets::TreeView& tvw = control->tvw();
  EXPECT_EQ(Rows(DetailRows(Find(tvw, u"Level"), eItemID, Language::English())),
            "Path: Test.Plant › Tank › Level\n"
            "ID: Tank.Level\n"
            "Data type: Double (VT_R8)\n"
            "Access rights: read\n"
            "Field size: 0\n"
            "Access path: PLC1\n"
            "Name: Tank\xC3\xBFLevel\n");
  // A folder is no item, so its path is its only row.
  EXPECT_EQ(Rows(DetailRows(Find(tvw, u"Tank"), eItemID, Language::German())),
            "Pfad: Test.Plant › Tank\n");
  // A node that is nothing has no rows, not even a path.
  EXPECT_TRUE(DetailRows(widgets::Node(), eItemID, Language::English()).empty());
}

TEST_F(ItemDetailsTest, AnItemToChangeShowsTheHostsRowBesideTheServersWithTheDifferencesMarked) {
  auto control = Browsed(u"Test.Plant");
  // Six rows for the cells of an item and one column, the host's single item.
  platform::SafeArray table(platform::VarType::Variant, {{0, 6}, {0, 1}});
  // Against the server's item, the data type (VT_R4 for VT_R8) and the access path (PLC2 for PLC1)
  // differ. Those two rows must be marked and the others not.
  const char16_t* cells[] = {u"Tank.Level", u"Tank\xFFLevel", u"VT_R4", u"R", u"0", u"PLC2"};
  for (int32_t row = 0; row < 6; ++row) table.set(row, 0, platform::Variant(cells[row]));
  platform::Variant host(std::move(table));
  // The host's column is found by the item ID, as eItemID asks.
  EXPECT_EQ(Rows(DetailRows(Find(control->tvw(), u"Level"), eItemID, Language::English(), &host)),
            "Path: Test.Plant › Tank › Level\n"
            "ID: Tank.Level | host: Tank.Level\n"
            "Data type: Double (VT_R8) | host: Float (VT_R4) *\n"
            "Access rights: read | host: read\n"
            "Field size: 0 | host: 0\n"
            "Access path: PLC1 | host: PLC2 *\n"
            "Name: Tank\xC3\xBFLevel | host: Tank\xC3\xBFLevel\n");
  // An item the host does not hold has no host row.
  EXPECT_EQ(Rows(DetailRows(Find(control->tvw(), u"Alarm"), eItemID, Language::English(), &host))
                .find("host:"),
            std::string::npos);
}

TEST_F(ItemDetailsTest, TheCurrentValueIsReadForReadableItemsOnly) {
  // The rights decide what is read: 3 and 1 hold the read bit, 2 does not. Properties 3 and 4 are
  // the item's quality and timestamp, and Bare has neither.
  AddServer(u"Test.Live", R"({"leaves": [
    {"name": "Flow", "type": 5, "rights": 3, "value": 2.5,
     "properties": {"3": 192, "4": "2024-05-06 07:08:09"}},
    {"name": "Bare", "type": 5, "rights": 1, "value": 1},
    {"name": "Command", "type": 3, "rights": 2, "value": 0}]})");
  auto control = Browsed(u"Test.Live");
  // The reader gets the same servers as the control, so the ProgID the control browsed leads it to
  // Test.Live.
  LiveValueReader reader(Servers());
  std::optional<LiveValue> flow =
      reader.read(*control, Find(control->tvw(), u"Flow"), Language::English());
  ASSERT_TRUE(flow);
  EXPECT_EQ(platform::ToUtf8(flow->value), "2.5");
  EXPECT_EQ(platform::ToUtf8(flow->quality), "good (192)");
  EXPECT_EQ(platform::ToUtf8(flow->timestamp), "2024-05-06 07:08:09");
  std::optional<LiveValue> bare =
      reader.read(*control, Find(control->tvw(), u"Bare"), Language::English());
  ASSERT_TRUE(bare);
  EXPECT_EQ(platform::ToUtf8(bare->value), "1");
  // Without properties of its own a simulated item is good and current.
  EXPECT_EQ(platform::ToUtf8(bare->quality), "good (192)");
  // The time is that of the read, so the test can only ask that there is one.
  EXPECT_FALSE(bare->timestamp.empty());
  // Command can be written but not read, and the root below is no item; both give no value instead
  // of a failure.
  EXPECT_FALSE(reader.read(*control, Find(control->tvw(), u"Command"), Language::English()));
  EXPECT_FALSE(reader.read(*control, Find(control->tvw(), u"Test.Live"), Language::English()));
}

// The peer names 127.0.0.1 in its endpoints; reached through a gateway at 127.0.0.2, the details
// say where the connection went and what the server names.
TEST_F(ItemDetailsTest, AConnectionToAnotherHostThanTheServerNamesIsShown) {
  uapeer::UaPeer peer({"--profile", "shapes"});
  opcua::testing::TamperProxy gateway(peer.port());
  uapeer::UaCatalog servers;
  // Both addresses use the peer's port, so the two catalog entries differ in the host alone.
  const std::string port = std::to_string(peer.port());
  for (const std::string host : {"127.0.0.1", "127.0.0.2"}) {
    servers.write("UA." + host, R"({"kind": "opcua", "endpoint": "opc.tcp://)" + host + ":" + port +
                                    R"(", "startNode": "ns=2;s=Shapes"})");
  }
  automation::ServerFactory ua =
      automation::DefaultServerFactory(std::make_shared<automation::Catalog>(servers.folder()));
  OPCItemBrowser control(site, ua);
  control.Initialize();
  control.InitProperties();
  control.put_DataStruct(platform::Variant());
  // One reader serves both passes, so on the second it must follow the control to the other
  // server.
  LiveValueReader reader(ua);
  const std::pair<const char16_t*, std::string> cases[] = {
      {u"UA.127.0.0.1", ""},
      {u"UA.127.0.0.2", "Connected to: opc.tcp://127.0.0.2:" + port +
                            " (the server names opc.tcp://127.0.0.1:" + port + ")\n"},
  };
  for (const auto& [progID, shown] : cases) {
    SCOPED_TRACE(platform::ToUtf8(progID));
    control.put_OPCServerProgID(progID);
    control.Browse();
    std::optional<LiveValue> live =
        reader.read(control, Find(control.tvw(), u"the answer"), Language::English());
    ASSERT_TRUE(live);
    EXPECT_EQ(platform::ToUtf8(live->value), "42");
    std::vector<DetailRow> rows = LiveValueRows(*live, Language::English());
    // What is left is the connection row, or nothing where the address used is the one the server
    // names.
    rows.erase(rows.begin(), rows.begin() + 3);  // value, quality, timestamp
    EXPECT_EQ(Rows(rows), shown);
  }
  // Disconnects while the gateway and the peer are still running.
  reader.disconnect();
}

}  // namespace
}  // namespace host
