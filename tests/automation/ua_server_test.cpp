// Tests of the OPC UA server object and its browser against the node-opcua test peer with tiny
// operation limits: the namespace as the DA model sees it, item IDs, properties, server states.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "TestServers.h"
#include "automation/UaServer.h"
#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace {

using automation::OPCBrowser;
using automation::OPCServer;
using automation::testing::Listed;
using automation::testing::Literal;
using platform::ComError;
using platform::FromUtf8;
using platform::ToUtf8;
using platform::Variant;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Few nodes per Browse and Read, few continuation points and references per node, so that every
// list below is paged and every batch split.
// The peer ends (and every later call fails) if a Browse could take it past its continuation
// points.
const std::vector<std::string> kTinyLimits = {
    "--max-browse", "3", "--max-read", "5", "--max-cp", "2", "--max-refs", "4", "--strict-cp"};

// Fixture whose tests share one peer, while each test has its own catalog with two entries for the
// same start folder. The helpers connect, walk to a branch and turn lists and properties into
// strings, so that a test can compare them with literals.
class UaServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { peer_ = new uapeer::UaPeer(kTinyLimits); }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }

  void SetUp() override {
    // The two entries name the same node, here by namespace URI and in UA.Nsu by namespace index
    // 2. UA.Nsu also asks for item IDs in the URI form, while UA.Test keeps the default, which is
    // the index form.
    servers.write("UA.Test", R"({"kind": "opcua", "endpoint": ")" + peer_->endpoint() +
                                 R"(", "startNode": "nsu=urn:oib:uapeer;s=Test"})");
    servers.write("UA.Nsu", R"({"kind": "opcua", "endpoint": ")" + peer_->endpoint() +
                                R"(", "startNode": "ns=2;s=Test", "itemIds": "nsu"})");
  }

  // Makes a new server object on each call, so a test can hold connections to both entries at
  // once.
  std::shared_ptr<OPCServer> Connected(const std::u16string& progID = u"UA.Test") {
    auto server = automation::UaServerFactory(catalog)();
    server->connect(progID, std::nullopt);
    return server;
  }

  // A browser moved down the path of branch names.
  std::shared_ptr<OPCBrowser> BrowserAt(OPCServer& server,
                                        std::initializer_list<const char16_t*> path) {
    auto browser = server.createBrowser();
    // Each name is looked up from the position reached so far, and a name that is not a branch
    // there throws a ComError. No list has to be shown first.
    for (const char16_t* branch : path) browser->moveDown(branch);
    return browser;
  }

  static std::vector<std::string> Branches(OPCBrowser& browser) {
    browser.showBranches();
    return Listed(browser);
  }
  static std::vector<std::string> Leaves(OPCBrowser& browser) {
    // False lists the leaves of the current position only; true would list those of the whole
    // namespace.
    browser.showLeafs(false);
    return Listed(browser);
  }

  // Properties 1, 5 and 2 of an item, as literals, each followed by its status when not 0.
  static std::vector<std::string> Properties(OPCServer& server, const std::u16string& itemID) {
    // The array starts at 1, and so do the two result arrays read below. The order 1, 5, 2 gives
    // data type, access rights and value, which is also the column order of the expected lists.
    platform::SafeArray ids =
        platform::SafeArray::Vector({Variant::Int32(1), Variant::Int32(5), Variant::Int32(2)}, 1);
    Variant values, errors;
    server.getItemProperties(itemID, 3, ids, values, errors);
    std::vector<std::string> result;
    for (int32_t j = 1; j <= 3; ++j) {
      std::string text = Literal(values.asArray().at(j));
      // A status is read as a signed 32-bit number, so one with the top bit set shows as negative:
      // 0x803A0000 becomes -2143682560.
      int32_t status = static_cast<int32_t>(errors.asArray().at(j).asInteger());
      if (status) text += " " + std::to_string(status);
      result.push_back(text);
    }
    return result;
  }

  static uapeer::UaPeer* peer_;
  uapeer::UaCatalog servers;
  // Needs servers.folder(), so it must stay declared after servers.
  std::shared_ptr<automation::Catalog> catalog =
      std::make_shared<automation::Catalog>(servers.folder());
};

uapeer::UaPeer* UaServerTest::peer_ = nullptr;

TEST_F(UaServerTest, BranchesAreObjectsAndViewsLeavesAreVariablesInTheServersOrder) {
  auto server = Connected();
  EXPECT_EQ(server->serverState(), automation::OPCRunning);
  auto browser = server->createBrowser();
  EXPECT_EQ(browser->organization(), automation::OPCHierarchical);
  // The order is the server's, not alphabetical: the view comes first, and "Scalars" stands before
  // "Arrays".
  EXPECT_THAT(Branches(*browser), ElementsAre("Test View", "Scalars", "Arrays", "Access", "Names",
                                              "Ids", "Many", "Loop", "Pump"));
  EXPECT_THAT(Leaves(*browser), ElementsAre());
  // Components are listed, the property SerialNumber is not.
  browser->moveDown(u"Pump");
  EXPECT_THAT(Branches(*browser), ElementsAre("Motor"));
  EXPECT_THAT(Leaves(*browser), ElementsAre("Speed"));
  // Back to the start folder, because the view is its branch and not one of Pump.
  browser->moveUp();
  browser->moveDown(u"Test View");
  EXPECT_THAT(Leaves(*browser), ElementsAre("String"));
}

TEST_F(UaServerTest, AFolderLargerThanOneBrowseIsListedWholeAcrossContinuationPoints) {
  auto server = Connected();
  auto browser = BrowserAt(*server, {u"Many"});
  std::vector<std::string> expected = {"Current"};  // the Motor's, organized here too
  // Pads to two digits: Item00 to Item09, then Item10 to Item24.
  for (int i = 0; i < 25; ++i) expected.push_back((i < 10 ? "Item0" : "Item") + std::to_string(i));
  EXPECT_THAT(Leaves(*browser), ElementsAreArray(expected));
  // One "Current" and 25 items. With at most 4 references in a response, 26 leaves take at least
  // seven responses, so a lost or repeated page would change this number.
  EXPECT_EQ(browser->count(), 26);
}

TEST_F(UaServerTest, ANodeOnThePathIsNotListedAgainButANodeOnTwoPathsIsListedUnderBoth) {
  auto server = Connected();
  // Loop holds Inner, and Inner refers back to Loop. Without the check of the path, a client could
  // move down this circle without end.
  auto browser = BrowserAt(*server, {u"Loop"});
  EXPECT_THAT(Branches(*browser), ElementsAre("Inner"));
  browser->moveDown(u"Inner");
  EXPECT_THAT(Branches(*browser), ElementsAre());  // Loop is on the path
  EXPECT_THAT(Leaves(*browser), ElementsAre("Value"));
  // A branch left out of the list cannot be entered by name either.
  EXPECT_THROW(browser->moveDown(u"Loop"), ComError);

  auto pump = BrowserAt(*server, {u"Pump", u"Motor"});
  EXPECT_THAT(Leaves(*pump), ElementsAre("Current"));
  // The item ID is that of the node, not of the path to it, so the lookup through Many below gives
  // the same one.
  EXPECT_EQ(pump->getItemID(u"Current"), u"ns=2;s=Test.Pump.Motor.Current");
  auto many = BrowserAt(*server, {u"Many"});
  many->showLeafs(false);
  EXPECT_EQ(many->getItemID(u"Current"), u"ns=2;s=Test.Pump.Motor.Current");
}

TEST_F(UaServerTest, OddBrowseNamesAreListedAsTheyAreAndTheFirstOfTwinsIsTaken) {
  auto server = Connected();
  auto browser = BrowserAt(*server, {u"Names"});
  // Both twins are listed although their names are equal. Dots, slashes, blanks, umlauts and a
  // name of 300 characters come through unchanged.
  EXPECT_THAT(Leaves(*browser),
              ElementsAre("Twin", "Twin", "With Blanks", "Dots.In.Name", "Slash/In/Name",
                          "Füllstand Größe", std::string(300, 'L')));
  // The ID has nothing of the browse name in it, which shows that it is taken from the node and
  // not put together from names.
  EXPECT_EQ(browser->getItemID(u"Füllstand Größe"), u"ns=2;s=Test.Names.3");
  EXPECT_EQ(browser->getItemID(u"Twin"), u"ns=2;s=Test.Names.Twin1");
  // Names are compared with regard to case.
  EXPECT_THROW(browser->getItemID(u"twin"), ComError);
}

TEST_F(UaServerTest, ItemIDsAreTheNodeIdsTextFormsOrTheirNamespaceUriForm) {
  // One leaf for each of the four kinds of node identifier: numeric, string, GUID and opaque, the
  // last written in Base64.
  const std::vector<std::pair<const char16_t*, const char16_t*>> ids = {
      {u"Numeric", u"ns=2;i=1001"},
      {u"String", u"ns=2;s=Tank.Level"},
      {u"Guid", u"ns=2;g=09087e75-8e5e-499b-954f-f2a9603db28a"},
      {u"Opaque", u"ns=2;b=AAECAwQ="},
  };
  auto server = Connected();
  auto nsuServer = Connected(u"UA.Nsu");
  auto browser = BrowserAt(*server, {u"Ids"});
  auto nsuBrowser = BrowserAt(*nsuServer, {u"Ids"});
  browser->showLeafs(false);
  nsuBrowser->showLeafs(false);
  for (const auto& [leaf, id] : ids) {
    SCOPED_TRACE(ToUtf8(leaf));
    EXPECT_EQ(browser->getItemID(leaf), id);
    // Cuts off the five characters "ns=2;" and puts the URI form in their place: "ns=2;i=1001"
    // becomes "nsu=urn:oib:uapeer;i=1001".
    std::u16string nsu = u"nsu=urn:oib:uapeer;" + std::u16string(id).substr(5);
    EXPECT_EQ(nsuBrowser->getItemID(leaf), nsu);
    // Either form names the item.
    EXPECT_EQ(Properties(*server, nsu), Properties(*server, id));
    // A fixed value, so that the comparison above cannot pass on two answers that are equally
    // wrong.
    EXPECT_EQ(Properties(*server, id)[0], "5%");
  }
}

TEST_F(UaServerTest, PropertiesGiveTheVarTypeOfTheBuiltInBaseTypeTheRightsAndTheValue) {
  struct Case {
    const char* node;
    std::vector<std::string> properties;  // 1, 5, 2
  };
  // The suffixes of the literals give the type: % Int16, & Int32, ^ Int64, ! Float, # Double. The
  // first column is the VARTYPE, with 8192 added for an array: 8209 is 8192 + 17, an array of
  // Byte. Types without a counterpart, such as Guid or NodeId, give 12, a Variant, while Duration
  // gives 5 like the Double it is based on. The rights are 1 for reading plus 2 for writing. Dates
  // count days from 30 December 1899, so 45293 is 2 January 2024.
  const Case cases[] = {
      {"Scalars.Boolean", {"11%", "3&", "True"}},
      {"Scalars.SByte", {"16%", "3&", "Int8(-8)"}},
      {"Scalars.Byte", {"17%", "3&", "Byte(200)"}},
      {"Scalars.Int16", {"2%", "3&", "-300%"}},
      {"Scalars.UInt16", {"18%", "3&", "UInt16(60000)"}},
      {"Scalars.Int32", {"3%", "3&", "-70000&"}},
      {"Scalars.UInt32", {"19%", "3&", "UInt32(4000000000)"}},
      {"Scalars.Int64", {"20%", "3&", "-2^"}},
      {"Scalars.UInt64", {"21%", "3&", "UInt64(4294967296)"}},
      {"Scalars.Float", {"4%", "3&", "1.5!"}},
      {"Scalars.Double", {"5%", "3&", "2.25#"}},
      {"Scalars.String", {"8%", "3&", "\"Grüße\""}},
      {"Scalars.DateTime", {"7%", "3&", "Date(45413.33333333334)"}},
      {"Scalars.ByteString", {"8209%", "3&", "Array(0 To 2) As Byte[Byte(1), Byte(2), Byte(3)]"}},
      {"Scalars.Guid", {"12%", "3&", "\"72962b91-fa75-4ae6-8d28-b404dc7daf63\""}},
      {"Scalars.NodeId", {"12%", "3&", "\"ns=1;i=5\""}},
      {"Scalars.LocalizedText", {"12%", "3&", "\"Hallo\""}},
      {"Scalars.QualifiedName", {"12%", "3&", "\"1:q\""}},
      {"Scalars.Variant", {"12%", "3&", "42&"}},
      {"Scalars.Enumeration", {"3%", "3&", "0&"}},
      {"Scalars.Duration", {"5%", "3&", "250#"}},
      {"Scalars.UtcTime", {"7%", "3&", "Date(45293)"}},
      {"Scalars.Structure", {"12%", "1&", "Empty"}},
      {"Arrays.Int16Array", {"8194%", "3&", "Array(0 To 2) As Int16[1%, 2%, 3%]"}},
      {"Arrays.StringArray",
       {"8200%", "3&", "Array(0 To 3) As String[\"a\", \"b\", \"c\", \"d\"]"}},
      {"Arrays.EmptyArray", {"8195%", "3&", "Array(0 To -1) As Int32[]"}},
      {"Access.ReadOnly", {"3%", "1&", "7&"}},
      {"Access.WriteOnly", {"3%", "2&", "Empty -2143682560"}},
      {"Access.UserReadOnly", {"3%", "1&", "7&"}},
      {"Access.NotReadable", {"3%", "0&", "Empty -2143682560"}},
  };
  auto server = Connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(Properties(*server, u"ns=2;s=Test." + FromUtf8(c.node)), c.properties);
  }
}

// The quality comes from the severity of the value's StatusCode, the timestamp from its
// SourceTimestamp.
TEST_F(UaServerTest, QualityAndTimestampComeFromTheValuesStatusAndSourceTimestamp) {
  auto server = Connected();
  // Property 3 is the quality and property 4 the timestamp.
  platform::SafeArray ids = platform::SafeArray::Vector({Variant::Int32(3), Variant::Int32(4)}, 1);
  struct Case {
    const char16_t* node;
    const char* quality;
    bool timestamp;  // a good value's; a bad one's is not asked about
  };
  // 192 is the DA quality "good" and 0 is "bad".
  for (const Case& c :
       {Case{u"Scalars.Int32", "192%", true}, Case{u"Access.NotReadable", "0%", false}}) {
    const char16_t* node = c.node;
    SCOPED_TRACE(ToUtf8(node));
    Variant values, errors;
    server->getItemProperties(u"ns=2;s=Test." + std::u16string(node), 2, ids, values, errors);
    EXPECT_EQ(Literal(values.asArray().at(1)), c.quality);
    // A bad quality is a result and not a failure: both properties of Access.NotReadable have
    // status 0, although its value, property 2, has an error status in the test above.
    EXPECT_EQ(errors.asArray().at(1).asInteger(), 0);
    EXPECT_EQ(errors.asArray().at(2).asInteger(), 0);
    const Variant& time = values.asArray().at(2);
    if (c.timestamp) EXPECT_EQ(time.type(), platform::VarType::Date) << Literal(time);
    // Within a day of now: the peer's values are set when it starts.
    if (c.timestamp) {
      // Unix seconds become days, and 25569 is the number of days from 30 December 1899, where
      // Date values start, to 1 January 1970.
      double now = double(std::time(nullptr)) / 86400 + 25569;
      EXPECT_NEAR(time.asNumber(), now, 1.0);
    }
  }
}

TEST_F(UaServerTest, AnUnknownItemOrPropertyFailsAsTheSimulationServerDoes) {
  auto server = Connected();
  // A missing node, an unknown namespace URI and a text that is no node ID at all must end in the
  // same error.
  for (const char16_t* id : {u"ns=2;s=Nope", u"nsu=urn:unknown;s=Test", u"no id at all"}) {
    SCOPED_TRACE(ToUtf8(id));
    try {
      Properties(*server, id);
      // Does not leave the test, so the remaining IDs are still tried.
      ADD_FAILURE() << "no failure";
    } catch (const ComError& e) {
      EXPECT_EQ(e.number(), automation::hr::kUnknownItemID);
      EXPECT_EQ(e.description(), u"Unknown item ID \"" + std::u16string(id) + u"\"");
    }
  }
  // The item exists and only the property is unknown. The call then succeeds, and the fault is in
  // the status of that property, with Empty as its value. An unknown item makes the whole call
  // fail.
  platform::SafeArray ids = platform::SafeArray::Vector({Variant::Int32(7)}, 1);
  Variant values, errors;
  server->getItemProperties(u"ns=2;s=Test.Scalars.Int32", 1, ids, values, errors);
  EXPECT_EQ(Literal(values), "Array(1 To 1)[Empty]");
  EXPECT_EQ(errors.asArray().at(1).asInteger(), automation::hr::kInvalidPropertyID);
}

TEST_F(UaServerTest, ShowLeafsTrueListsEveryVariableOnceAndItsIDsByName) {
  auto server = Connected();
  auto browser = server->createBrowser();
  // Lists the variables of all branches in one flat list, without moving the browser.
  browser->showLeafs(true);
  std::vector<std::string> all = Listed(*browser);
  // One node reached through both Motor and Many counts once, whereas the twins are two nodes that
  // share a name, so both stay.
  EXPECT_EQ(std::count(all.begin(), all.end(), "Current"), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), "Twin"), 2);
  EXPECT_EQ(browser->count(), static_cast<int32_t>(all.size()));
  // Found by name from the start folder, although the node lies in Many.
  EXPECT_EQ(browser->getItemID(u"Item24"), u"ns=2;s=Test.Many.24");
}

TEST_F(UaServerTest, AnAccessRightsFilterListsLeavesThatShareARight) {
  auto server = Connected();
  auto browser = BrowserAt(*server, {u"Access"});
  // A leaf is listed when its rights and the filter have a bit in common, so "Read Write" with
  // rights 3 appears under both 1 and 2. Filter 0 filters nothing; it is the only one that shows
  // "Not Readable", whose rights are 0.
  const std::vector<std::pair<int32_t, std::vector<std::string>>> cases = {
      {0, {"Read Only", "Write Only", "Read Write", "User Read Only", "Not Readable"}},
      {1, {"Read Only", "Read Write", "User Read Only"}},
      {2, {"Write Only", "Read Write"}},
  };
  for (const auto& [rights, leaves] : cases) {
    // Set before Leaves(), which asks for the list anew under this filter.
    browser->putAccessRights(rights);
    EXPECT_EQ(Leaves(*browser), leaves) << rights;
  }
  // 4 is neither the read bit nor the write bit.
  EXPECT_THROW(browser->putAccessRights(4), ComError);
}

TEST_F(UaServerTest, AfterDisconnectWhatHasArrivedStaysAndTheRestFails) {
  auto server = Connected();
  auto browser = BrowserAt(*server, {u"Scalars"});
  // Fetches the list while connected; the same check after the disconnect relies on this.
  EXPECT_EQ(Leaves(*browser).size(), 26u);
  server->disconnect();
  EXPECT_EQ(server->serverState(), automation::OPCDisconnected);
  EXPECT_EQ(Leaves(*browser).size(), 26u);
  // Reading properties needs the server, so this fails where the list of leaves did not.
  EXPECT_THROW(Properties(*server, u"ns=2;s=Test.Scalars.Int32"), ComError);
}

}  // namespace
