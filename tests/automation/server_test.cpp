// Tests of the simulation server: ProgIDs, nodes, states, properties, faults and the call log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

#include "automation/TestServers.h"
#include "platform/AsciiCase.h"
#include "platform/FailsWith.h"

namespace automation {
namespace {

using platform::Variant;
using platform::testing::FailsWith;
using ::testing::ElementsAre;
using testing::kTestProgID;
using testing::Literal;
using testing::NewServer;

// One leaf at the root without an explicit ID, so its item ID is just L.
constexpr char kSmall[] = R"({"leaves": [{"name": "L", "type": 8197, "rights": 1,
    "value": [1, 2]}]})";

// A number of 0 means that connect must succeed. ProgIDs match without regard to case. A malformed
// ProgID fails exactly like an unknown one, with the same number and text, so the caller cannot
// tell whether a path or an odd character was refused. The file extension is not part of a ProgID.
TEST(Server, ProgIDsNameCatalogEntriesGeneratedNamespacesOrFiles) {
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"Test.Server", 0},
      {u"test.SERVER", 0},
      {u"Sim.Demo.1", 0},
      {u"sim.demo.1", 0},
      {u"Sim.Flat.1", 0},
      {u"Sim.Gen.2.3.4", 0},
      {u"Sim.Nope.1", platform::hr::kServerNotFound},
      {u"Sim.Demo.1.json", platform::hr::kServerNotFound},
      {u"README", platform::hr::kServerNotFound},
      {u"", platform::hr::kServerNotFound},
      {u"../x", platform::hr::kServerNotFound},
      {u"/etc/passwd", platform::hr::kServerNotFound},
      {u"..", platform::hr::kServerNotFound},
      {u".Sim.Demo.1", platform::hr::kServerNotFound},
      {u"Sim\\Demo", platform::hr::kServerNotFound},
      {u"Sim Demo", platform::hr::kServerNotFound},
      {u"Sim.Démo", platform::hr::kServerNotFound},
  };
  for (const auto& [progID, number] : cases) {
    // A new server for each case keeps an earlier connection from affecting the result.
    auto server = NewServer(kSmall);
    if (number == 0) {
      EXPECT_NO_THROW(server->connect(progID, std::nullopt)) << platform::ToUtf8(progID);
    } else {
      // Lambdas capture no structured binding before clang 16.
      const std::u16string& id = progID;
      EXPECT_TRUE(FailsWith([&] { server->connect(id, std::nullopt); }, number,
                            u"The RPC server is unavailable or the server does not exist"))
          << platform::ToUtf8(progID);
    }
  }
}

TEST(Server, OnlyNodesNamingThisComputerConnect) {
  char host[HOST_NAME_MAX + 1] = {};
  // One byte less than the array is offered, so the last byte stays zero and ends the text even if
  // the name is cut off.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::u16string name = platform::FromUtf8(host), upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), platform::AsciiUpper<char16_t>);
  const std::pair<std::optional<std::u16string>, bool> cases[] = {
      {std::nullopt, true},
      {u"", true},
      {u"localhost", true},
      {u"LocalHost", true},
      {u"127.0.0.1", true},
      {name, true},
      {upper, true},
      {u"otherhost", false},
      {u"192.168.1.1", false},
      {u" localhost", false},
      {u"\\\\localhost", false},
  };
  for (const auto& [node, local] : cases) {
    auto server = NewServer(kSmall);
    if (local) {
      EXPECT_NO_THROW(server->connect(kTestProgID, node));
    } else {
      const std::optional<std::u16string>& remote = node;
      EXPECT_TRUE(FailsWith([&] { server->connect(kTestProgID, remote); },
                            platform::hr::kRpcUnavailable, u"The RPC server is unavailable."));
    }
  }
  // With an unknown ProgID on a remote node the node's error wins, so the node is checked before
  // the ProgID is looked up.
  auto server = NewServer(kSmall);
  EXPECT_TRUE(
      FailsWith([&] { server->connect(u"Sim.Nope", u"remote"); }, platform::hr::kRpcUnavailable));
}

// Each read while connected takes one step: 4, 4, 3 twice, one failure, then 1 for good. A failing
// step is used up like the others, so the next read goes on to 1. Reads while disconnected give
// OPCDisconnected and take no step, since the first read after connect still gives the first 4.
TEST(Server, StatesFollowTheSequenceAndTheLastRepeats) {
  auto server = NewServer(R"({"states": [4, 4, {"state": 3, "times": 2}, "0x80004005", 1]})");
  EXPECT_EQ(server->serverState(), OPCDisconnected);
  server->connect(kTestProgID, std::nullopt);
  EXPECT_EQ(server->serverState(), OPCSuspended);
  EXPECT_EQ(server->serverState(), OPCSuspended);
  EXPECT_EQ(server->serverState(), OPCNoconfig);
  EXPECT_EQ(server->serverState(), OPCNoconfig);
  EXPECT_TRUE(FailsWith([&] { server->serverState(); }, platform::hr::kFail));
  EXPECT_EQ(server->serverState(), OPCRunning);
  EXPECT_EQ(server->serverState(), OPCRunning);
  // Connecting again starts the sequence from its beginning, even without a disconnect in between.
  server->connect(kTestProgID, std::nullopt);
  EXPECT_EQ(server->serverState(), OPCSuspended);
  server->disconnect();
  EXPECT_EQ(server->serverState(), OPCDisconnected);
}

// Without a list of states the server reports running on repeated reads.
TEST(Server, ADefaultServerRuns) {
  auto server = NewServer(kSmall);
  server->connect(kTestProgID, std::nullopt);
  EXPECT_EQ(server->serverState(), OPCRunning);
  EXPECT_EQ(server->serverState(), OPCRunning);
}

// Two of these statuses turn into Automation numbers, 0x80004001 into 445 and 0x80070057 into 5;
// the others arrive as they are. A status may also be a signed decimal number: -2147467259 is
// 0x80004005.
TEST(Server, InjectedFaultsKeepTheirStatusOrBecomeAutomationNumbers) {
  const std::pair<std::string, int32_t> cases[] = {
      {R"({"faults": {"connect": "0x80004001"}})", 445},
      {R"({"faults": {"connect": "0x80070057"}})", 5},
      {R"({"faults": {"connect": "0x800706F4"}})", platform::hr::kServerNotFound},
      {R"({"faults": {"connect": -2147467259}})", platform::hr::kFail},
      {R"({"faults": {"connect": "0xC0040004"}})", static_cast<int32_t>(0xC0040004u)},
  };
  for (const auto& [json, number] : cases) {
    auto server = NewServer(json);
    EXPECT_TRUE(FailsWith([&] { server->connect(kTestProgID, std::nullopt); }, number)) << json;
  }
  // A fault given as a bare status gets the standard text of its number, while one given as an
  // object brings its own description.
  auto server = NewServer(R"({"faults": {"serverState": "0x80004001",
      "createBrowser": {"hresult": "0x80004005", "description": "Busy"}}})");
  server->connect(kTestProgID, std::nullopt);
  EXPECT_TRUE(
      FailsWith([&] { server->serverState(); }, 445, u"Object doesn't support this action"));
  EXPECT_TRUE(FailsWith([&] { server->createBrowser(); }, platform::hr::kFail, u"Busy"));
}

TEST(Server, CallsBeforeConnectFail) {
  auto server = NewServer(kSmall);
  EXPECT_TRUE(FailsWith([&] { server->createBrowser(); }, platform::hr::kFail,
                        u"The server is not connected"));
  Variant values, errors;
  // The count of 0 and the empty array ask for nothing, yet the call must fail, so the connection
  // is required even then.
  EXPECT_TRUE(
      FailsWith([&] { server->getItemProperties(u"L", 0, platform::SafeArray(), values, errors); },
                platform::hr::kFail));
}

// Builds the array of property IDs that getItemProperties takes, indexed from 1.
platform::SafeArray IDs(std::initializer_list<int32_t> ids) {
  platform::SafeArray a(platform::VarType::Int32,
                        {platform::Bound{1, static_cast<int32_t>(ids.size())}});
  int32_t i = 1;
  for (int32_t id : ids) a.set(i++, Variant::Int32(id));
  return a;
}

// One leaf as JSON, with the values and errors expected for the IDs 1, 5, 2 and 99.
struct PropertiesCase {
  std::string leaf;
  std::string values;
  std::string errors;
};

// Values and errors are parallel arrays: an ID the item lacks gives Empty and a failure status in
// its own place, and the call as a whole still succeeds. valuesLowerBound and valuesCount reshape
// the values alone; the errors keep four entries from 1. Listed properties replace built-in ones,
// so ID 1 gives "x" and 99 becomes known. A leaf without a value gives Empty with status 0, so
// Empty alone does not mean a failure.
TEST(Server, ItemPropertiesComeInTheOrderOfTheIDs) {
  const PropertiesCase cases[] = {
      {R"({"name": "L", "type": 8197, "rights": 1, "value": [1, 2]})",
       "Array(1 To 4)[8197%, 1&, Array(0 To 1) As Double[1#, 2#], Empty]",
       "Array(1 To 4) As Int32[0&, 0&, 0&, -1073479165&]"},
      {R"({"name": "L", "type": 3, "value": 7, "valuesLowerBound": 0})",
       "Array(0 To 3)[3%, 3&, 7&, Empty]", "Array(1 To 4) As Int32[0&, 0&, 0&, -1073479165&]"},
      {R"({"name": "L", "valuesCount": 1})", "Array(1 To 1)[8%]",
       "Array(1 To 4) As Int32[0&, 0&, 0&, -1073479165&]"},
      {R"({"name": "L", "properties": {"1": "x", "99": 4}})", "Array(1 To 4)[\"x\", 3&, Empty, 4&]",
       "Array(1 To 4) As Int32[0&, 0&, 0&, 0&]"},
  };
  for (const PropertiesCase& c : cases) {
    auto server = NewServer(R"({"leaves": [)" + c.leaf + "]}");
    server->connect(kTestProgID, std::nullopt);
    Variant values, errors;
    // The IDs are out of numeric order on purpose: data type, access rights, value, then one that
    // is unknown by default.
    server->getItemProperties(u"L", 4, IDs({1, 5, 2, 99}), values, errors);
    EXPECT_EQ(Literal(values), c.values) << c.leaf;
    EXPECT_EQ(Literal(errors), c.errors) << c.leaf;
  }
}

// An unknown item or a fault set on the leaf fails the whole call, unlike an unknown property. The
// count must agree with the array: 2 for one ID is refused, and so is -1.
TEST(Server, ItemPropertiesOfUnknownItemsOrBadCountsFail) {
  auto server =
      NewServer(R"({"leaves": [{"name": "L", "faults": {"getItemProperties": "0x80004001"}},
      {"name": "M"}]})");
  server->connect(kTestProgID, std::nullopt);
  Variant values, errors;
  EXPECT_TRUE(FailsWith([&] { server->getItemProperties(u"Nope", 1, IDs({1}), values, errors); },
                        hr::kUnknownItemID, u"Unknown item ID \"Nope\""));
  EXPECT_TRUE(
      FailsWith([&] { server->getItemProperties(u"L", 1, IDs({1}), values, errors); }, 445));
  EXPECT_TRUE(FailsWith([&] { server->getItemProperties(u"M", 2, IDs({1}), values, errors); },
                        platform::err::kInvalidCall));
  EXPECT_TRUE(FailsWith([&] { server->getItemProperties(u"M", -1, IDs({1}), values, errors); },
                        platform::err::kInvalidCall));
}

// Server and browser write to one shared log, in call order. Arguments appear as the caller gave
// them, so LOCALHOST keeps its case, and a missing node leaves out its comma. The count passed to
// getItemProperties is not logged, only the IDs.
TEST(Server, TheLogRecordsEveryCallInOrder) {
  auto log = std::make_shared<SimulationLog>();
  auto server = NewServer(R"({"branches": [{"name": "Ä 1", "leaves": [{"name": "L"}]}]})", log);
  server->connect(kTestProgID, u"LOCALHOST");
  server->serverState();
  auto browser = server->createBrowser();
  browser->putAccessRights(0);
  browser->showLeafs(true);
  browser->organization();
  browser->showLeafs(false);
  browser->showBranches();
  browser->count();
  browser->names();
  browser->moveDown(u"Ä 1");
  // A failing call is logged too, and it leaves the position unchanged: the next call still finds
  // L in the branch entered before.
  EXPECT_ANY_THROW(browser->moveDown(u"Nope"));
  std::u16string id = browser->getItemID(u"L");
  Variant values, errors;
  server->getItemProperties(id, 3, IDs({1, 5, 2}), values, errors);
  browser->getAccessPaths(id);
  browser->moveUp();
  server->disconnect();
  server->connect(kTestProgID, std::nullopt);
  EXPECT_THAT(log->entries(),
              ElementsAre("Connect(Test.Server,LOCALHOST)", "ServerState", "CreateBrowser",
                          "AccessRights=0", "ShowLeafs(True)", "Organization", "ShowLeafs(False)",
                          "ShowBranches", "Count", "Names", "MoveDown(Ä 1)", "MoveDown(Nope)",
                          "GetItemID(L)", "GetItemProperties(Ä 1.L,[1,5,2])",
                          "GetAccessPaths(Ä 1.L)", "MoveUp", "Disconnect", "Connect(Test.Server)"));
}

TEST(Server, AMissingComponentCannotBeCreated) {
  // The first call makes the factory and the second runs it, which is where creation fails.
  EXPECT_TRUE(FailsWith([] { MissingComponentFactory()(); }, platform::err::kCannotCreateObject,
                        u"ActiveX component can't create object"));
}

// The file is read at connect, so making the catalog and the server succeeds although the file is
// broken. The message names the file as it is spelled on disk, not as the ProgID was typed.
TEST(Server, ABrokenFileFailsConnectWithItsName) {
  auto folder = std::filesystem::temp_directory_path() / "oib_server_test";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Bad.Server.json") << R"({"leaves": [{"name": 1}]})";
  auto server = SimulationServerFactory(std::make_shared<Catalog>(folder))();
  EXPECT_TRUE(FailsWith([&] { server->connect(u"bad.server", std::nullopt); }, platform::hr::kFail,
                        u"Bad.Server.json: $.leaves[0].name: expected a text"));
  std::filesystem::remove_all(folder);
}

// Every leaf of a namespace through its browser, with an explicit stack.
struct Walked {
  // Branch names in the order they are entered, without their paths, so a name can occur more than
  // once.
  std::vector<std::u16string> branches;
  std::vector<std::u16string> ids;
  std::set<int32_t> types;
  // The literal at an index belongs to the item ID at the same index.
  std::vector<std::string> values;
  // Branches with neither leaves nor branches below them.
  int emptyBranches = 0;
};

// Goes depth first from the root, where the browser must stand at the start. Each entry of the
// stack holds the names still to visit at one level. When a list runs out, its folder is finished
// and the browser moves up. That also happens once at the root, after its last child, so moving up
// there must not throw.
Walked Walk(OPCServer& server, OPCBrowser& browser) {
  Walked w;
  // The empty name stands for the root, which is visited without a move down. No branch of a file
  // can be mistaken for it, since the parser refuses empty names.
  std::vector<std::vector<Variant>> pending{{Variant(u"")}};
  while (!pending.empty()) {
    if (pending.back().empty()) {
      pending.pop_back();
      if (!pending.empty()) browser.moveUp();
      continue;
    }
    // The name is copied before the next line destroys the entry it came from.
    std::u16string name = pending.back().back().asText();
    pending.back().pop_back();
    if (!name.empty()) browser.moveDown(name), w.branches.push_back(name);
    browser.showLeafs(false);
    auto leaves = browser.names();
    for (const Variant& leaf : *leaves) {
      w.ids.push_back(browser.getItemID(leaf.asText()));
      Variant values, errors;
      // With the IDs 1 and 2, the first value is the data type and the second the item's value.
      server.getItemProperties(w.ids.back(), 2, IDs({1, 2}), values, errors);
      w.types.insert(static_cast<int32_t>(values.asArray().at(1).asInteger()));
      w.values.push_back(Literal(values.asArray().at(2)));
    }
    browser.showBranches();
    auto children = browser.names();
    if (leaves->empty() && children->empty()) ++w.emptyBranches;
    // The names are stored in reverse because they are taken from the end, so the children are
    // visited in the order the browser lists them.
    pending.emplace_back(children->rbegin(), children->rend());
  }
  return w;
}

TEST(Server, TheDemoPlantCoversEveryDataTypeFamily) {
  auto server = SimulationServerFactory()();
  server->connect(u"Sim.Demo.1", std::nullopt);
  EXPECT_EQ(server->serverState(), OPCRunning);
  auto browser = server->createBrowser();
  EXPECT_EQ(browser->organization(), OPCHierarchical);
  Walked w = Walk(*server, *browser);
  EXPECT_GE(w.ids.size(), 200u);
  std::set<int32_t> elementTypes;
  // The low byte is the element type without the array flag 8192: 8197 gives 5, so an array counts
  // for the family of its elements.
  for (int32_t t : w.types) elementTypes.insert(t & 255);
  for (int32_t family : {16, 17, 2, 18, 3, 19, 11, 4, 5, 8, 7, 6, 14})
    EXPECT_TRUE(elementTypes.count(family)) << family;
  // At least one item must be an array, which the step above no longer shows.
  EXPECT_TRUE(std::any_of(w.types.begin(), w.types.end(), [](int32_t t) { return t & 8192; }));
  EXPECT_TRUE(std::count(w.values.begin(), w.values.end(), "Array(0 To -1) As Int16[]"));
  EXPECT_GE(w.emptyBranches, 1);
  EXPECT_TRUE(std::count(w.branches.begin(), w.branches.end(), u"_System"));
  EXPECT_TRUE(std::any_of(w.ids.begin(), w.ids.end(),
                          [](const std::u16string& id) { return id.starts_with(u"_System."); }));
  // Branch names with a space, a letter outside ASCII and a dot must all occur, because such names
  // are the hard cases for paths and item IDs.
  for (std::u16string_view odd : {u" ", u"ü", u"."}) {
    EXPECT_TRUE(std::any_of(w.branches.begin(), w.branches.end(), [&](const std::u16string& b) {
      return b.find(odd) != std::u16string::npos;
    })) << platform::ToUtf8(odd);
  }
  EXPECT_TRUE(std::any_of(w.branches.begin(), w.branches.end(),
                          [](const std::u16string& b) { return b[0] >= u'0' && b[0] <= u'9'; }));
}

// In a flat namespace the whole content is listed from the root. Each item must answer type,
// rights and value without an error, so a status other than 0 in one place changes the literal and
// fails the test.
TEST(Server, TheFlatServerListsItsItems) {
  auto server = SimulationServerFactory()();
  server->connect(u"Sim.Flat.1", std::nullopt);
  auto browser = server->createBrowser();
  EXPECT_EQ(browser->organization(), OPCFlat);
  browser->showLeafs(true);
  EXPECT_GE(browser->count(), 24);
  for (const Variant& name : *browser->names()) {
    std::u16string id = browser->getItemID(name.asText());
    Variant values, errors;
    server->getItemProperties(id, 3, IDs({1, 5, 2}), values, errors);
    EXPECT_EQ(Literal(errors), "Array(1 To 3) As Int32[0&, 0&, 0&]");
  }
}

}  // namespace
}  // namespace automation
