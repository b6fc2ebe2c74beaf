// The client against the node-opcua test server: session, endpoints, paging through
// continuation points, reading values of every built-in type, limits, and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "opcua/Client.h"
#include "opcua/SecurityPolicy.h"
#include "platform/Utf.h"
#include "uapeer/UaPeer.h"

namespace opcua {
namespace {

// Namespace index 2 is fixed here. It relies on the server listing its own namespace third, which
// the first test of the suite checks.
NodeId TestNode(const std::string& id) { return NodeId(2, id); }

// Sets just the node; the direction and the filters of the browse keep the defaults of
// BrowseDescription.
BrowseDescription Children(const NodeId& node) {
  BrowseDescription d;
  d.nodeId = node;
  return d;
}

ReadValueId Attribute(const NodeId& node, uint32_t attributeId) {
  ReadValueId id;
  id.nodeId = node;
  id.attributeId = attributeId;
  return id;
}

// One server with tiny limits for the whole suite: starting node takes seconds.
class UaPeerTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once, before the first test of the suite. The tests count on these
  // numbers: 3 nodes per Browse, 4 per Read, 2 continuation points, and 5 references per page.
  // Changing one means changing the page counts and batch sizes below.
  static void SetUpTestSuite() {
    peer_ = std::make_unique<uapeer::UaPeer>(std::vector<std::string>{
        "--max-browse", "3", "--max-read", "4", "--max-cp", "2", "--max-refs", "5"});
  }
  // Ends the server when the suite is done instead of leaving it to the destruction of static
  // objects at program exit.
  static void TearDownTestSuite() { peer_.reset(); }
  // Each test gets its own connection to the shared server, so a test that closes its session or
  // leaves a continuation point open does not disturb the next one.
  void SetUp() override { client_ = Client::Connect(peer_->endpoint()); }

  static std::unique_ptr<uapeer::UaPeer> peer_;
  std::unique_ptr<Client> client_;
};

std::unique_ptr<uapeer::UaPeer> UaPeerTest::peer_;

TEST_F(UaPeerTest, ConnectsAndReadsNamespacesAndLimits) {
  EXPECT_TRUE(client_->connected());
  EXPECT_EQ(client_->endpoint().securityPolicyUri, kSecurityPolicyNone);
  // Must be an ASSERT, as the lines below index up to element 2.
  ASSERT_GE(client_->namespaceArray().size(), 3u);
  EXPECT_EQ(client_->namespaceArray()[0], "http://opcfoundation.org/UA/");
  EXPECT_EQ(client_->namespaceArray()[2], "urn:oib:uapeer");
  // The three values are those given to --max-browse, --max-read and --max-cp, in that order, so
  // this shows that the client has read them from the server.
  EXPECT_EQ(client_->operationLimits(), (OperationLimits{3, 4, 2}));
  // This free function takes just the URL and does not go through client_.
  const auto endpoints = GetEndpoints(peer_->endpoint());
  ASSERT_FALSE(endpoints.empty());
  EXPECT_EQ(endpoints[0].securityMode, MessageSecurityMode::None);
}

TEST_F(UaPeerTest, BrowseFollowsContinuationPointsToTheLastReference) {
  // The request allows 10 references per page, but the server caps pages at 5. The 26 references
  // therefore arrive as five full pages and one with a single entry, which makes 6; pages of 10
  // would have made 3.
  auto results = client_->Browse({Children(TestNode("Test.Many"))}, 10).get();
  ASSERT_EQ(results.size(), 1u);
  std::vector<std::string> names;
  // Starts at 1 because the Browse above has already fetched the first page.
  int pages = 1;
  for (;;) {
    // These assertions leave the test on failure, so a bad or missing result can neither be
    // indexed nor keep the loop going.
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(IsGood(results[0].status)) << StatusCodeText(results[0].status);
    for (const ReferenceDescription& r : results[0].references) names.push_back(r.browseName.name);
    // An empty continuation point marks the last page. Its references have been collected by then,
    // so the check has to come after the loop above.
    if (results[0].continuationPoint.empty()) break;
    results = client_->BrowseNext({results[0].continuationPoint}, false).get();
    ++pages;
  }
  EXPECT_EQ(pages, 6);
  // Sorting makes the checks independent of the order the server uses and puts equal names side by
  // side, which std::unique needs in order to find duplicates. "Current" comes first because C
  // sorts before I.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 26u);
  EXPECT_EQ(names.front(), "Current");
  EXPECT_EQ(names[1], "Item00");
  EXPECT_EQ(names.back(), "Item24");
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST_F(UaPeerTest, AReleasedContinuationPointIsGone) {
  // A maximum of 0 means that the client sets no limit, so it is the server's 5 per page that
  // leaves a continuation point behind.
  const auto first = client_->Browse({Children(TestNode("Test.Many"))}, 0).get();
  ASSERT_FALSE(first[0].continuationPoint.empty());
  // With true, BrowseNext gives the continuation point up instead of fetching the next page, so
  // the result is good but holds no references.
  const auto released = client_->BrowseNext({first[0].continuationPoint}, true).get();
  EXPECT_TRUE(IsGood(released[0].status));
  EXPECT_TRUE(released[0].references.empty());
  const auto again = client_->BrowseNext({first[0].continuationPoint}, false).get();
  // The low 16 bits of a status can carry extra information, so just the upper half, which
  // identifies the code, is compared.
  EXPECT_EQ(again[0].status & 0xFFFF0000u, status::kBadContinuationPointInvalid);
}

TEST_F(UaPeerTest, ReadsEveryBuiltinTypeAsItsOwnType) {
  struct Case {
    const char* name;
    BuiltinType type;
    Scalar value;
  };
  // Each name completes the node id Test.Scalars.<name>. The last entry expects an Int32 because a
  // node that may hold different types delivers the type of its current value, not a Variant
  // inside a Variant. The UInt64 value is 2 to the power of 32, which would turn into 0 if the
  // upper half were lost.
  const Case cases[] = {
      {"Boolean", BuiltinType::Boolean, true},
      {"SByte", BuiltinType::SByte, int8_t{-8}},
      {"Byte", BuiltinType::Byte, uint8_t{200}},
      {"Int16", BuiltinType::Int16, int16_t{-300}},
      {"UInt16", BuiltinType::UInt16, uint16_t{60000}},
      {"Int32", BuiltinType::Int32, int32_t{-70000}},
      {"UInt32", BuiltinType::UInt32, uint32_t{4000000000u}},
      {"Int64", BuiltinType::Int64, int64_t{-2}},
      {"UInt64", BuiltinType::UInt64, uint64_t{4294967296u}},
      {"Float", BuiltinType::Float, 1.5f},
      {"Double", BuiltinType::Double, 2.25},
      {"String", BuiltinType::String, std::string("Grüße")},
      {"DateTime", BuiltinType::DateTime, int64_t{133590240000000000}},
      {"Guid", BuiltinType::Guid,
       std::get<Guid>(ParseNodeId("g=72962B91-FA75-4AE6-8D28-B404DC7DAF63").identifier)},
      {"ByteString", BuiltinType::ByteString, std::string("\1\2\3")},
      {"XmlElement", BuiltinType::XmlElement, std::string("<a>1</a>")},
      {"NodeId", BuiltinType::NodeId, NodeId(1, uint32_t{5})},
      {"ExpandedNodeId", BuiltinType::ExpandedNodeId,
       ExpandedNodeId{NodeId(0, uint32_t{7}), "", 0}},
      {"StatusCode", BuiltinType::StatusCode, uint32_t{status::kBadNodeIdUnknown}},
      {"QualifiedName", BuiltinType::QualifiedName, QualifiedName{1, "q"}},
      {"LocalizedText", BuiltinType::LocalizedText, LocalizedText{"de", "Hallo"}},
      {"Variant", BuiltinType::Int32, int32_t{42}},
  };
  std::vector<ReadValueId> ids;
  for (const Case& c : cases)
    ids.push_back(Attribute(TestNode(std::string("Test.Scalars.") + c.name), attr::kValue));
  // In batches within MaxNodesPerRead, all in flight at once.
  std::vector<std::future<std::vector<DataValue>>> batches;
  // The 22 ids make five batches of 4 and one of 2; std::min keeps the last range from running
  // past the end, as 20 + 4 would. A larger batch would exceed the server's limit and fail as a
  // whole.
  for (size_t i = 0; i < ids.size(); i += 4) {
    batches.push_back(client_->Read(
        std::vector<ReadValueId>(ids.begin() + i, ids.begin() + std::min(ids.size(), i + 4))));
  }
  std::vector<DataValue> values;
  // The futures are read in the order the batches were sent, whichever answer arrives first, so
  // values[i] belongs to cases[i]. get() may be called once per future; the vector it returns
  // lives until the inner loop ends, so its elements can be moved out.
  for (auto& b : batches) {
    for (DataValue& v : b.get()) values.push_back(std::move(v));
  }
  // Has to stop the test on a mismatch, because the loop below uses the index of a value to look
  // up its case.
  ASSERT_EQ(values.size(), std::size(cases));
  for (size_t i = 0; i < values.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_TRUE(IsGood(values[i].status)) << c.name << ": " << StatusCodeText(values[i].status);
    EXPECT_EQ(values[i].value, (Variant{c.type, false, {c.value}, {}})) << c.name;
  }
}

TEST_F(UaPeerTest, ReadsArraysAttributesAndRefusals) {
  const auto values =
      client_
          ->Read({Attribute(TestNode("Test.Arrays.StringArray"), attr::kValue),
                  Attribute(TestNode("Test.Arrays.EmptyArray"), attr::kValue),
                  Attribute(TestNode("Test.Access.NotReadable"), attr::kValue),
                  Attribute(TestNode("Test.Access.WriteOnly"), attr::kUserAccessLevel)})
          .get();
  // The four reads just fit the limit of 4, which is why the attributes of Test.Names.3 need a
  // second call.
  EXPECT_EQ(values[0].value,
            (Variant{BuiltinType::String,
                     true,
                     {std::string("a"), std::string("b"), std::string("c"), std::string("d")},
                     {}}));
  // An empty array keeps its element type and array flag and so differs from a null value.
  EXPECT_EQ(values[1].value, (Variant{BuiltinType::Int32, true, {}, {}}));
  // A node that refuses the read yields a bad status in its own result; the call itself succeeds
  // and the other three values are still delivered.
  EXPECT_TRUE(IsBad(values[2].status)) << StatusCodeText(values[2].status);
  // In the access level, bit 1 stands for reading and bit 2 for writing, so 2 means the user may
  // write but not read.
  EXPECT_EQ(values[3].value, (Variant{BuiltinType::Byte, false, {uint8_t{2}}, {}}));
  const auto names = client_
                         ->Read({Attribute(TestNode("Test.Names.3"), attr::kBrowseName),
                                 Attribute(TestNode("Test.Names.3"), attr::kNodeClass),
                                 Attribute(TestNode("Test.Names.3"), attr::kDataType),
                                 Attribute(TestNode("Test.Names.3"), 999)})
                         .get();
  EXPECT_EQ(
      names[0].value,
      (Variant{BuiltinType::QualifiedName, false, {QualifiedName{2, "Füllstand Größe"}}, {}}));
  // 2 is the node class Variable. The data type on the next line, i=6 in namespace 0, is Int32.
  EXPECT_EQ(names[1].value, (Variant{BuiltinType::Int32, false, {int32_t{2}}, {}}));
  EXPECT_EQ(names[2].value, (Variant{BuiltinType::NodeId, false, {NodeId(0, uint32_t{6})}, {}}));
  // Attribute 999 does not exist, which again fails one result and not the call.
  EXPECT_EQ(names[3].status & 0xFFFF0000u, status::kBadAttributeIdInvalid);
}

TEST_F(UaPeerTest, MoreOperationsThanTheServerAllowsFailTheService) {
  // Four nodes are one more than --max-browse allows. The client sends them as they are instead of
  // splitting them up, so the server's refusal reaches the caller as an exception from get().
  std::vector<BrowseDescription> nodes(4, Children(TestNode("Test")));
  try {
    client_->Browse(nodes, 0).get();
    FAIL() << "browsed";
  } catch (const platform::ComError& e) {
    EXPECT_EQ(static_cast<StatusCode>(e.number()), status::kBadTooManyOperations);
    EXPECT_EQ(platform::ToUtf8(e.description()),
              peer_->endpoint() + ": Browse failed: BadTooManyOperations (0x80100000)");
  }
  // The refusal concerns one request: the same session must still answer the next one.
  EXPECT_EQ(client_->Browse({Children(TestNode("Test"))}, 0).get().size(), 1u);
}

TEST_F(UaPeerTest, CloseEndsTheSession) {
  client_->Close();
  EXPECT_FALSE(client_->connected());
  // The whole expression is inside EXPECT_THROW, so it makes no difference whether Read itself or
  // get() throws.
  EXPECT_THROW(client_->Read({Attribute(TestNode("Test"), attr::kBrowseName)}).get(),
               platform::ComError);
}

TEST(UaPeer, AServerThatStopsFailsThePendingAndLaterRequests) {
  // Uses a server of its own, since stopping the shared one would break the other tests.
  uapeer::UaPeer peer;
  auto client = Client::Connect(peer.endpoint());
  // From here the client may learn of the closed connection before or after the Browse is issued;
  // both orders must end in the same error. peer.endpoint() is still needed afterwards for the
  // expected text.
  peer.stop();
  try {
    client->Browse({Children(TestNode("Test"))}, 0).get();
    FAIL() << "browsed";
  } catch (const platform::ComError& e) {
    // A lost connection has its own error number instead of an OPC UA status, so callers can tell
    // it from a refusal by the server.
    EXPECT_EQ(e.number(), kConnectionFailure);
    EXPECT_EQ(platform::ToUtf8(e.description()),
              peer.endpoint() + ": the server closed the connection");
  }
  EXPECT_FALSE(client->connected());
}

TEST(UaPeer, AServerWithoutANoneEndpointIsRefusedWithWhatItOffers) {
  uapeer::UaPeer peer({"--no-none"});
  try {
    // Connect itself must throw, so no client object results. The text is compared in full because
    // it has to tell the user which server refused and why.
    Client::Connect(peer.endpoint());
    FAIL() << "connected";
  } catch (const platform::ComError& e) {
    EXPECT_EQ(static_cast<StatusCode>(e.number()), status::kBadSecurityPolicyRejected);
    EXPECT_EQ(platform::ToUtf8(e.description()),
              peer.endpoint() +
                  ": the server refuses a secure channel with security policy None, so it has no "
                  "endpoint without security: BadSecurityPolicyRejected (0x80550000)");
  }
}

}  // namespace
}  // namespace opcua
