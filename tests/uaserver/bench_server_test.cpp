// Tests of the benchmark server through the project's client and the OPC UA server object: the
// generated address space, paging with continuation points, attributes and the DA mapping.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "automation/Catalog.h"
#include "automation/UaServer.h"
#include "opcua/Client.h"
#include "platform/Convert.h"
#include "platform/Utf.h"
#include "tests/uaserver/BenchServer.h"

namespace {

using ::testing::ElementsAre;
namespace status = opcua::status;

// 24 folders of Variables (the last holds 45) in 3 folders below the Objects folder.
constexpr uint32_t kVariables = 2345;

// Drives the benchmark server over a real loopback connection, either with the plain OPC UA client
// or through the automation server object that maps it to the DA model. Each test starts its own
// server on a free port, connects to its endpoint and compares the answers with the shape that
// 2345 Variables give. The small helpers turn a path into a node id, a node id into a browse
// request and a browse result into a list of names. Server counters show which requests an answer
// cost, so paging and reading ahead can be told from the outside.
opcua::BrowseDescription Children(const opcua::NodeId& node) {
  opcua::BrowseDescription d;
  d.nodeId = node;
  return d;
}

// Keeps the order of the references and drops the namespace of each browse name, so a test can
// compare plain strings.
std::vector<std::string> Names(const opcua::BrowseResult& result) {
  std::vector<std::string> names;
  for (const opcua::ReferenceDescription& r : result.references) names.push_back(r.browseName.name);
  return names;
}

// The generated nodes have string identifiers in namespace 1, with the path from the top folder
// joined by dots.
opcua::NodeId Bench(const char* path) { return opcua::NodeId(1, std::string(path)); }

TEST(BenchServerTest, FoldersOfTenAboveFoldersOfAHundred) {
  uaserver::BenchServer server({kVariables});
  auto client = opcua::Client::Connect(server.endpoint());
  // The four nodes go out in one Browse, and the results are read by the position of their
  // request.
  auto results = client
                     ->Browse({Children(opcua::NodeId(0, opcua::ids::kObjectsFolder)),
                               Children(Bench("Folder3")), Children(Bench("Folder3.Folder4")),
                               Children(Bench("Folder3.Folder5"))},
                              0)
                     .get();
  EXPECT_THAT(Names(results[0]), ElementsAre("Folder1", "Folder2", "Folder3"));
  EXPECT_THAT(Names(results[1]), ElementsAre("Folder1", "Folder2", "Folder3", "Folder4"));
  // 23 full folders take 2300 of the 2345 Variables, so the 24th, which is the fourth in Folder3,
  // holds the remaining 45.
  EXPECT_EQ(results[2].references.size(), 45u);
  EXPECT_EQ(ToString(results[2].references[44].nodeId), "ns=1;s=Folder3.Folder4.Var45");
  EXPECT_EQ(results[2].references[0].nodeClass, opcua::NodeClass::Variable);
  // Folder5 would be a 25th folder. Its failure stays in its own entry and leaves the three
  // results before it intact.
  EXPECT_EQ(results[3].status, status::kBadNodeIdUnknown);
}

TEST(BenchServerTest, PagesReferencesWithContinuationPoints) {
  uaserver::ServerOptions options{kVariables};
  options.maxReferencesPerNode = 30;
  // Both folders hold 100 Variables and need a further page, but the first one takes the only
  // point the session may hold, so the second is refused.
  options.maxContinuationPoints = 1;
  uaserver::BenchServer server(options);
  auto client = opcua::Client::Connect(server.endpoint());
  auto results =
      client->Browse({Children(Bench("Folder1.Folder1")), Children(Bench("Folder1.Folder2"))}, 0)
          .get();
  // Fatal, because the paging below makes sense only from a full first page.
  ASSERT_EQ(results[0].references.size(), 30u);
  EXPECT_EQ(results[1].status, status::kBadNoContinuationPoints);
  std::vector<std::string> names = Names(results[0]);
  opcua::ByteString point = results[0].continuationPoint;
  // An empty point marks the last page. The 100 names arrive as 30, 30, 30 and 10, which takes
  // three BrowseNext calls.
  while (!point.empty()) {
    opcua::BrowseResult next = client->BrowseNext({point}, false).get().front();
    ASSERT_EQ(next.status, status::kGood);
    for (const std::string& name : Names(next)) names.push_back(name);
    point = next.continuationPoint;
  }
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names[99], "Var100");
  // The first point was used up by the first BrowseNext, so presenting it again has to fail
  // instead of repeating the second page.
  EXPECT_EQ(client->BrowseNext({results[0].continuationPoint}, false).get().front().status,
            status::kBadContinuationPointInvalid);
}

TEST(BenchServerTest, AttributesCycleThroughTheDataTypes) {
  uaserver::BenchServer server({kVariables});
  auto client = opcua::Client::Connect(server.endpoint());
  struct Case {
    const char* node;
    uint32_t attribute;
    opcua::BuiltinType type;
    bool isArray;
  };
  // The two rows for Var12 belong together: its Value is an array, while the attribute that states
  // its rank is itself a single Int32.
  const Case cases[] = {
      {"Folder1.Folder1.Var1", opcua::attr::kValue, opcua::BuiltinType::Boolean, false},
      {"Folder1.Folder1.Var7", opcua::attr::kValue, opcua::BuiltinType::String, false},
      {"Folder1.Folder1.Var11", opcua::attr::kDataType, opcua::BuiltinType::NodeId, false},
      {"Folder1.Folder1.Var12", opcua::attr::kValue, opcua::BuiltinType::Double, true},
      {"Folder1.Folder1.Var12", opcua::attr::kValueRank, opcua::BuiltinType::Int32, false},
      {"Folder1.Folder1.Var2", opcua::attr::kAccessLevel, opcua::BuiltinType::Byte, false},
      {"Folder1.Folder1", opcua::attr::kNodeClass, opcua::BuiltinType::Int32, false},
  };
  for (const Case& c : cases) {
    const opcua::DataValue v = client->ReadAttribute(Bench(c.node), c.attribute);
    EXPECT_EQ(v.status, status::kGood) << c.node;
    EXPECT_EQ(v.value.type, c.type) << c.node;
    EXPECT_EQ(v.value.isArray, c.isArray) << c.node;
  }
  // The loop above checks only that the DataType is a NodeId; this pins which one. Var11 states a
  // subtype, which the DA mapping has to follow up to a built-in type.
  EXPECT_EQ(client->ReadAttribute(Bench("Folder1.Folder1.Var11"), opcua::attr::kDataType)
                .value.values.front(),
            opcua::Scalar(opcua::NodeId(0, 290)));
  // A folder ends at Var100, so this node does not exist, whereas the folder read next exists but
  // has no Value. The two cases must give different statuses.
  EXPECT_EQ(client->ReadAttribute(Bench("Folder1.Folder1.Var101")).status,
            status::kBadNodeIdUnknown);
  EXPECT_EQ(client->ReadAttribute(Bench("Folder1"), opcua::attr::kValue).status,
            status::kBadAttributeIdInvalid);
}

// The whole address space as the DA model lists it, paged and with the Duration walked up to
// Double.
TEST(BenchServerTest, TheServerObjectListsEveryVariable) {
  uaserver::ServerOptions options{kVariables};
  // A folder of 100 needs 15 pages of at most 7 references, and only five nodes can be in the
  // middle of paging at once.
  options.maxReferencesPerNode = 7;
  options.maxContinuationPoints = 5;
  uaserver::BenchServer server(options);
  auto ua = automation::UaServerFactory(
      std::make_shared<automation::Catalog>(std::vector<automation::ServerFolder>{}))();
  ua->connect(platform::FromUtf8(server.endpoint()), std::nullopt);
  auto browser = ua->createBrowser();
  browser->showLeafs(true);
  ASSERT_EQ(browser->count(), static_cast<int32_t>(kVariables));
  // Shows that the count was reached by paging and not by a server that ignored the limit.
  EXPECT_GT(server.browseNextCount(), 0u);
  std::set<std::u16string> names;
  for (const platform::Variant& v : *browser->names()) names.insert(v.asText());
  // Leaf names repeat from folder to folder, Var1 to Var100, so the 2345 leaves collapse to 100
  // distinct names in the set.
  EXPECT_EQ(names.size(), 100u);

  // The array of property ids starts at index 1, and so do the answers read below.
  const platform::SafeArray ids =
      platform::SafeArray::Vector({platform::Variant::Int32(1), platform::Variant::Int32(5)}, 1);
  auto properties = [&](const char16_t* item) {
    platform::Variant values, errors;
    ua->getItemProperties(item, 2, ids, values, errors);
    return std::vector<int32_t>{platform::ToInt32(values.asArray().at(1)),
                                platform::ToInt32(values.asArray().at(2))};
  };
  EXPECT_THAT(properties(u"ns=1;s=Folder1.Folder1.Var11"), ElementsAre(5, 3));
  // An array adds 8192 to the type of its elements, so Var12 differs from the Double of Var11 by
  // just that.
  EXPECT_THAT(properties(u"ns=1;s=Folder1.Folder1.Var12"), ElementsAre(8192 + 5, 3));
  EXPECT_THAT(properties(u"ns=1;s=Folder1.Folder1.Var1"), ElementsAre(11, 1));
}

// The server object hands each Value read ahead out once: the next ask for it, or an ask after
// one that left it out, reads it again.
TEST(BenchServerTest, AValueIsHandedOutOnceAndThenReadAgain) {
  uaserver::BenchServer server({kVariables});
  auto ua = automation::UaServerFactory(
      std::make_shared<automation::Catalog>(std::vector<automation::ServerFolder>{}))();
  ua->connect(platform::FromUtf8(server.endpoint()), std::nullopt);
  auto browser = ua->createBrowser();
  browser->moveDown(u"Folder1");
  browser->moveDown(u"Folder1");
  browser->showLeafs(false);
  // Listing the folder comes before the first ask, so that its Values have been read ahead.
  ASSERT_EQ(browser->count(), 100);
  auto ask = [&](const char16_t* item, std::vector<int32_t> properties) {
    std::vector<platform::Variant> ids;
    for (int32_t id : properties) ids.push_back(platform::Variant::Int32(id));
    platform::Variant values, errors;
    ua->getItemProperties(item, static_cast<int32_t>(ids.size()),
                          platform::SafeArray::Vector(ids, 1), values, errors);
    // Returns the value of the last property asked for, so {1, 2} yields the answer for 2.
    return values.asArray().at(static_cast<int32_t>(ids.size()));
  };
  const char16_t* array = u"ns=1;s=Folder1.Folder1.Var12";
  const char16_t* number = u"ns=1;s=Folder1.Folder1.Var3";
  // Taken after the browse, so the differences below count only what the asks themselves cause.
  const uint64_t before = server.singleValueReads();  // the client's own, while connecting
  EXPECT_EQ(ask(array, {1, 2}).asArray().size(), 3u);
  // The array came from what was read ahead, without a request for a single Value.
  EXPECT_EQ(server.singleValueReads(), before);
  EXPECT_EQ(ask(array, {2}).asArray().size(), 3u);
  // The first ask used up the stored Value, so the same property now costs one read.
  EXPECT_EQ(server.singleValueReads(), before + 1);
  // This ask leaves the Value out, which gives up the one read ahead for Var3. The next ask
  // therefore has to fetch it, bringing the total to two.
  EXPECT_EQ(platform::ToInt32(ask(number, {1})), 3);
  EXPECT_EQ(platform::ToInt32(ask(number, {2})), 2);
  EXPECT_EQ(server.singleValueReads(), before + 2);
}

}  // namespace
