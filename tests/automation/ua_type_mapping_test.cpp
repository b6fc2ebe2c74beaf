// Tests of the mapping of OPC UA data types, value ranks, access levels and server states to the
// automation interfaces (the values themselves are tested against the peer in ua_server_test).
#include <gtest/gtest.h>

#include "automation/UaServer.h"
#include "automation/UaTypeMapping.h"
#include "platform/Utf.h"
#include "uapeer/UaPeer.h"

namespace {

using namespace automation;

TEST(UaTypeMappingTest, VarTypesFollowTheBuiltInBaseTypeAndTheValueRank) {
  struct Case {
    uint32_t baseType;
    int32_t valueRank;
    int16_t varType;
  };
  // A rank of 1 or more adds 8192, whatever the number of dimensions: type 6 gives 3 as a scalar
  // and 8195 as an array. Ranks of 0 and below count as scalar. Type 15, a byte string, is a byte
  // array already as a scalar, so rank 1 leaves it at 8209. Unknown types such as 9999 fall back
  // to 12.
  const Case cases[] = {
      {1, -1, 11},  {2, -1, 16},  {3, -1, 17},   {4, -1, 2},     {5, -1, 18},
      {6, -1, 3},   {7, -1, 19},  {8, -1, 20},   {9, -1, 21},    {10, -1, 4},
      {11, -1, 5},  {12, -1, 8},  {13, -1, 7},   {14, -1, 12},   {15, -1, 8209},
      {16, -1, 12}, {17, -1, 12}, {22, -1, 12},  {24, -1, 12},   {kEnumerationType, -1, 3},
      {6, 1, 8195}, {6, 2, 8195}, {15, 1, 8209}, {24, 1, 8204},  {6, 0, 3},
      {6, -2, 3},   {6, -3, 3},   {0, -1, 12},   {9999, -1, 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanonicalVarType(c.baseType, c.valueRank), c.varType)
        << c.baseType << " rank " << c.valueRank;
}

TEST(UaTypeMappingTest, AccessRightsNeedBothLevelsAndIgnoreTheOtherBits) {
  EXPECT_EQ(AccessRights(0x03, 0x03), 3);
  EXPECT_EQ(AccessRights(0x03, 0x01), 1);
  EXPECT_EQ(AccessRights(0x02, 0x03), 2);
  // Of 0x7F & 0x7C = 0x7C the two lowest bits, read and write, are 0.
  EXPECT_EQ(AccessRights(0x7F, 0x7C), 0);
  // Without a user level the general level decides alone.
  EXPECT_EQ(AccessRights(0x01, std::nullopt), 1);
}

TEST(UaTypeMappingTest, ServerStatesMapToTheDaStates) {
  const ServerState expected[] = {OPCRunning,   OPCFailed,       OPCNoconfig,
                                  OPCSuspended, OPCDisconnected, OPCTest,
                                  OPCFailed,    OPCDisconnected, OPCDisconnected};
  // The index is the server's state number; a number outside the known states, like -1 below,
  // counts as disconnected.
  for (int32_t ua = 0; ua < 9; ++ua) EXPECT_EQ(ToServerState(ua), expected[ua]) << ua;
  EXPECT_EQ(ToServerState(-1), OPCDisconnected);
}

TEST(UaTypeMappingTest, TheServerObjectReadsTheServersState) {
  for (const auto& [name, state] :
       {std::pair{"Suspended", OPCSuspended}, std::pair{"CommunicationFault", OPCFailed}}) {
    uapeer::UaPeer peer({"--state", name});
    // The catalog needs no folder because connect is given the endpoint URL itself.
    auto server = UaServerFactory(std::make_shared<Catalog>(std::filesystem::path()))();
    server->connect(platform::FromUtf8(peer.endpoint()), std::nullopt);
    EXPECT_EQ(server->serverState(), state) << name;
  }
}

}  // namespace
