// This file implements the tests of the secure channel's timing against scripted loopback peers:
// answers judged by their arrival, and renewal while the callbacks of answers take long.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "FakePeer.h"
#include "opcua/SecureChannel.h"
#include "platform/Utf.h"

namespace opcua {
namespace {

using std::chrono::milliseconds;
using testing::FakePeer;
using testing::FakeServer;
using testing::PeerConnection;

std::string BrowseBody(uint32_t node) {
  BrowseRequest request;
  request.header.requestHandle = node;
  request.nodesToBrowse.resize(1);
  request.nodesToBrowse[0].nodeId = NodeId(1, node);
  return EncodeMessage(request);
}

uint32_t BrowsedNode(const FakeServer::Request& r) {
  return std::get<uint32_t>(
      DecodeMessage<BrowseRequest>(r.body).nodesToBrowse.at(0).nodeId.identifier);
}

// A slow callback stands for the decoding of a large answer. The answer that arrives behind it,
// well within its own time, is no timeout, and the token is renewed while the callback runs.
TEST(ChannelTiming, AnAnswerThatArrivedInTimeIsNoTimeoutHoweverLongOthersTake) {
  FakeServer server;
  server.revisedLifetime = 4000;  // renewed after 3 s
  server.onService = [](PeerConnection& c, const FakeServer::Request& r) {
    if (BrowsedNode(r) == 2) std::this_thread::sleep_for(milliseconds(100));
    c.Answer(r, FakeServer::DefaultAnswer(r.body));
    return true;
  };
  FakePeer peer([&](PeerConnection& c) { server.Serve(c); });
  ClientOptions options;
  options.requestTimeout = milliseconds(500);
  auto channel = SecureChannel::Open(peer.endpoint(), options);

  std::promise<void> slowDone;
  std::promise<Reply> second;
  std::atomic<int> renewalsDuringSlow{-1};
  channel->Send(BrowseBody(1), Clock::now() + milliseconds(10000), "Browse", [&](Reply) {
    std::this_thread::sleep_for(milliseconds(3600));
    renewalsDuringSlow = server.renewals.load();
    slowDone.set_value();
  });
  channel->Send(BrowseBody(2), Clock::now() + milliseconds(500), "Browse",
                [&](Reply reply) { second.set_value(std::move(reply)); });
  slowDone.get_future().wait();
  const Reply reply = second.get_future().get();
  ASSERT_FALSE(reply.error) << platform::ToUtf8(reply.error->description());
  EXPECT_EQ(DecodeMessage<BrowseResponse>(reply.body).results.size(), 1u);
  EXPECT_EQ(renewalsDuringSlow, 1);
  EXPECT_TRUE(channel->connected());
}

}  // namespace
}  // namespace opcua
