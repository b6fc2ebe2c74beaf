// The client against scripted loopback peers: connecting, failures of the connection and of
// single requests, chunking both ways, pipelining, token renewal and closing.
#include "opcua/Client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <set>

#include "FakePeer.h"
#include "opcua/BinaryWriter.h"
#include "platform/Utf.h"

namespace opcua {
namespace {

using std::chrono::milliseconds;
using testing::FakePeer;
using testing::FakeServer;
using testing::PeerConnection;

// Two seconds for both limits keeps a test whose peer never answers short; tests that wait for a
// timeout on purpose lower one of them further to 1000 ms.
ClientOptions Quick() {
  ClientOptions options;
  options.requestTimeout = milliseconds(2000);
  options.connectTimeout = milliseconds(2000);
  return options;
}

// The failure of f as "<number> <description>" with the peer's endpoint replaced by "EP".
template <class F>
std::string FailureOf(F&& f, const std::string& endpoint) {
  // The port of a peer differs from run to run, so the endpoint is cut out of the text before it
  // is compared with a fixed string.
  try {
    f();
  } catch (const platform::ComError& e) {
    std::string text = platform::ToUtf8(e.description());
    // An empty endpoint switches the replacement off. Without that guard find would report a match
    // at position 0 for ever and the loop would not end.
    for (size_t at; !endpoint.empty() && (at = text.find(endpoint)) != std::string::npos;) {
      text.replace(at, endpoint.size(), "EP");
    }
    // Eight hex digits, a space and the terminating zero take 10 of the 16 bytes. The cast to
    // unsigned makes a number with the top bit set print as for example 800706BA.
    char number[16];
    std::snprintf(number, sizeof number, "%08X ", static_cast<uint32_t>(e.number()));
    return number + text;
  }
  // A call that succeeds also yields a text, so the comparison in the caller fails and shows it.
  return "no failure";
}

// The string ids make the size of a request grow with n: 2000 nodes give the 90955 bytes that one
// case below expects. The number in each name lets a test tell which node a result belongs to.
std::vector<BrowseDescription> Nodes(int n) {
  std::vector<BrowseDescription> nodes(n);
  for (int i = 0; i < n; ++i)
    nodes[i].nodeId = NodeId(2, "Plant.Area.Unit.Node" + std::to_string(i));
  return nodes;
}

// A port where nothing listens: bound, then closed.
std::string ClosedEndpoint() {
  std::string endpoint;
  {
    // The peer lives in a scope of its own, so its port is closed before the endpoint is handed
    // out; the text is copied out first.
    FakePeer peer([](PeerConnection&) {});
    endpoint = peer.endpoint();
  }
  return endpoint;
}

TEST(ClientConnect, OpensASessionOnTheNoneEndpoint) {
  // The peer's script holds the server by reference, so the server is declared before the peer and
  // destroyed after it. The other tests keep the same order.
  FakeServer server;
  FakePeer peer([&](PeerConnection& c) { server.Serve(c); });
  auto client = Client::Connect(peer.endpoint(), Quick());
  EXPECT_EQ(client->namespaceArray(), server.namespaces);
  EXPECT_EQ(client->endpoint().securityPolicyUri, kSecurityPolicyNone);
  EXPECT_EQ(client->endpointUrl(), peer.endpoint());
  EXPECT_TRUE(client->connected());
  {
    // The policy id is read under the server's mutex, in a block of its own so that the lock is
    // released before Close goes on to talk to the server.
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.anonymousPolicyId, "policy-0");
  }
  client->Close();
  // Closing twice is allowed. The second call must not close the session again, which the count of
  // 1 below shows.
  client->Close();
  EXPECT_FALSE(client->connected());
  EXPECT_EQ(server.closedSessions, 1);
  // The CLO has no answer: wait until the peer has read it.
  for (int i = 0; i < 200 && server.closedChannels == 0; ++i)
    std::this_thread::sleep_for(milliseconds(10));
  // The loop above gives up after 200 rounds of 10 ms, 2 s in all, and then this check fails
  // instead of the test hanging.
  EXPECT_EQ(server.closedChannels, 1);
  // A request after Close fails through its future or the call itself, both inside FailureOf, with
  // the client's own closing as the reason and not a failure of the server.
  EXPECT_EQ(FailureOf([&] { client->Browse(Nodes(1), 0).get(); }, peer.endpoint()),
            "800706BA EP: the connection was closed by the client");
}

TEST(ClientConnect, FailuresNameTheEndpointAndTheReason) {
  struct Case {
    const char* name;
    std::function<void(PeerConnection&)> script;
    const char* failure;
  };
  // Each endpoint misses one condition: the first is encrypted and wants a user name, the second
  // takes anonymous users but signs, the third is None/None but wants a certificate. The client
  // must refuse them all and list what each one offers.
  FakeServer secureOnly;
  secureOnly.endpoints = {
      testing::Endpoint("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256",
                        MessageSecurityMode::SignAndEncrypt, {UserTokenType::UserName}),
      testing::Endpoint("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256",
                        MessageSecurityMode::Sign,
                        {UserTokenType::Anonymous, UserTokenType::UserName}),
      testing::Endpoint(std::string(kSecurityPolicyNone), MessageSecurityMode::None,
                        {UserTokenType::Certificate})};
  // The server acknowledges a receive buffer of 1024 bytes, below the 8192 that the client insists
  // on, so connecting must stop at the handshake.
  FakeServer tinyBuffer;
  tinyBuffer.acknowledge.receiveBufferSize = 1024;
  const Case cases[] = {
      {"silent",
       [](PeerConnection& c) {
         // Reading on until the connection ends keeps the socket open without an answer, so that
         // the client's own time limit has to end the attempt.
         while (c.Receive()) {
         }
       },
       "800706BA EP: no answer to Hello within 1000 ms (is it an OPC UA server?)"},
      {"garbage",
       [](PeerConnection& c) {
         // The Hello is read before anything is sent. Closing a TCP socket with unread bytes can
         // reset the connection, and the client might then see the reset instead of the scripted
         // answer.
         c.Receive();
         c.SendRaw("HTTP/1.1 400 Bad Request\r\n\r\n");
       },
       "800706BA EP: the server sent bytes that do not decode (BadTcpMessageTypeInvalid "
       "(0x807E0000): the server sent bytes that are no opc.tcp message)"},
      {"error",
       [](PeerConnection& c) {
         c.Receive();
         c.SendRaw(EncodeError({status::kBadTcpEndpointUrlInvalid, "no such endpoint"}));
       },
       "800706BA EP: the server refused the connection: BadTcpEndpointUrlInvalid (0x80830000) no "
       "such endpoint"},
      {"closes", [](PeerConnection& c) { c.Receive(); },
       "800706BA EP: the server closed the connection"},
      {"short acknowledge",
       [](PeerConnection& c) {
         c.Receive();
         // The size field says 12 and 12 bytes are sent: 8 of header and 4 of body. The first body
         // field decodes, and the second finds 0 bytes left at byte 4. The explicit length is
         // needed because the literal contains zeros.
         c.SendRaw(std::string("ACKF\x0c\0\0\0\0\0\0\0", 12));
       },
       "800706BA EP: the server sent bytes that do not decode (BadDecodingError (0x80070000): "
       "a value of 4 bytes with 0 left at byte 4)"},
      {"error with a lying reason length",
       [](PeerConnection& c) {
         c.Receive();
         // The body holds a status of 4 bytes, a length of 4 and the 3 bytes of the reason. The
         // length claims 1000, so decoding must stop at byte 8 with 3 left.
         BinaryWriter body;
         body.WriteUInt32(status::kBadTcpInternalError);
         body.WriteInt32(1000);
         body.WriteRaw("bye");
         BinaryWriter message;
         message.WriteRaw("ERRF");
         // The size of the whole message is true; the lie is in the inner length alone. So the
         // message is received completely and the failure comes from decoding its body.
         message.WriteUInt32(static_cast<uint32_t>(kTransportHeaderSize + body.size()));
         message.WriteRaw(body.bytes());
         c.SendRaw(message.bytes());
       },
       "800706BA EP: the server sent bytes that do not decode (BadDecodingError (0x80070000): "
       "a value of 1000 bytes with 3 left at byte 8)"},
      {"unexpected answer to Hello",
       [](PeerConnection& c) {
         c.Receive();
         // A well-formed message of a type that belongs to the client's side: the framing is
         // accepted, and the message type has to be refused.
         c.SendRaw(EncodeHello({8192, 8192, 0, 0}, "opc.tcp://x"));
       },
       "800706BA EP: the server answered Hello with HEL"},
      {"tiny buffer", [&](PeerConnection& c) { tinyBuffer.Serve(c); },
       "800706BA EP: the server's receive buffer of 1024 bytes is below the least allowed, 8192"},
      {"no None endpoint", [&](PeerConnection& c) { secureOnly.Serve(c); },
       "80550000 EP: the server has no endpoint with security policy None, mode None and anonymous "
       "users; it offers Basic256Sha256/SignAndEncrypt (user name), Basic256Sha256/Sign "
       "(anonymous, user name), None/None (certificate): BadSecurityPolicyRejected (0x80550000)"},
  };
  for (const Case& c : cases) {
    FakePeer peer(c.script);
    ClientOptions options = Quick();
    // This limit is the 1000 ms in the text expected for the silent peer; the request timeout
    // stays at 2000 ms, so the text also shows which of the two applied.
    options.connectTimeout = milliseconds(1000);
    // With the choice fixed to None the client may not fall back to one of the secured endpoints
    // that the server offers.
    options.security.choice = SecurityChoice::None;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf([&] { Client::Connect(peer.endpoint(), options); }, peer.endpoint()),
              c.failure)
        << c.name;
    // Five times the connect timeout leaves room for a slow machine and still catches a client
    // that waits without end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(5000)) << c.name << " hangs";
  }
  const std::string closed = ClosedEndpoint();
  EXPECT_EQ(FailureOf([&] { Client::Connect(closed, Quick()); }, closed),
            "800706BA EP: the connection was refused (nothing listens there)");
  // Names under .invalid are reserved and do not resolve. The reason in parentheses is the
  // resolver's own wording, as glibc gives it, and the empty endpoint leaves the address in the
  // text.
  EXPECT_EQ(FailureOf([] { Client::Connect("opc.tcp://no-such-host.invalid:4840", Quick()); }, ""),
            "800706BA opc.tcp://no-such-host.invalid:4840: the host name \"no-such-host.invalid\" "
            "cannot be resolved (Name or service not known)");
}

// Failures of one request: the request fails, the connection goes on serving.
TEST(ClientRequests, AFailedRequestLeavesTheConnectionWorking) {
  // A case gives the script for the answer to Browse, the number of nodes to ask for and the
  // failure expected. The scripts return true, after which the server goes on serving the
  // connection.
  struct Case {
    const char* name;
    std::function<bool(PeerConnection&, const FakeServer::Request&)> browse;
    int nodes;
    const char* failure;
  };
  // The fault arrives as a message of another type in place of the BrowseResponse, and its status
  // becomes the number of the failure.
  auto fault = [](PeerConnection& c, const FakeServer::Request& r) {
    ServiceFault f;
    f.header.serviceResult = status::kBadTooManyOperations;
    c.Answer(r, EncodeMessage(f));
    return true;
  };
  // Byte 3 of a chunk tells its kind: F ends a message, C means more follows, A aborts it. The
  // first chunk is turned from F into C, so the client holds a partial answer when the abort
  // comes. It must drop that part and read the status and the reason from the abort's body.
  auto abort = [](PeerConnection& c, const FakeServer::Request& r) {
    std::string first = c.AnswerChunks(r, std::string(8000, 'x'), 8192)[0];
    first[3] = 'C';
    c.SendRaw(first);
    BinaryWriter body;
    body.WriteUInt32(status::kBadResponseTooLarge);
    body.WriteString("too much");
    std::string aborted = c.AnswerChunks(r, body.bytes())[0];
    aborted[3] = 'A';
    c.SendRaw(aborted);
    return true;
  };
  // The answer is good in itself but has 0 results, while the case asks for 2 nodes; results are
  // matched to operations by position, so the counts must agree.
  auto tooFew = [](PeerConnection& c, const FakeServer::Request& r) {
    c.Answer(r, EncodeMessage(BrowseResponse{}));
    return true;
  };
  auto silent = [](PeerConnection&, const FakeServer::Request&) { return true; };
  // A continuation point of 70000 characters takes the answer over the client's 65536 bytes, while
  // chunks of 8192 are each acceptable. The limit on the whole message has to catch it.
  auto huge = [](PeerConnection& c, const FakeServer::Request& r) {
    BrowseResponse response;
    response.results = {BrowseResult{status::kGood, std::string(70000, 'c'), {}}};
    c.Answer(r, EncodeMessage(response), 8192);
    return true;
  };
  // The request id is right, so the answer reaches the Browse that waits for it; the handle inside
  // is one too high, 6 where 5 was sent.
  auto otherHandle = [](PeerConnection& c, const FakeServer::Request& r) {
    auto response = DecodeMessage<BrowseResponse>(FakeServer::DefaultAnswer(r.body));
    response.header.requestHandle = DecodeMessage<BrowseRequest>(r.body).header.requestHandle + 1;
    for (const std::string& chunk : c.AnswerChunks(r, EncodeMessage(response))) c.SendRaw(chunk);
    return true;
  };
  auto endlessChunks = [](PeerConnection& c, const FakeServer::Request& r) {
    // Each chunk numbered in turn, so that only the chunk limit ends them.
    for (int i = 0; i < 50; ++i) {
      std::string more;
      // 50 rounds of 100 chunks make 5000, above the 4096 allowed, while their bodies of one byte
      // add up to 5000 bytes, far below 65536. None of them is final, so the message never ends by
      // itself.
      for (int j = 0; j < 100; ++j) {
        std::string chunk = c.AnswerChunks(r, "x")[0];
        chunk[3] = 'C';
        more += chunk;
      }
      c.SendRaw(more);
    }
    return true;
  };
  auto trickled = [](PeerConnection& c, const FakeServer::Request& r) {
    // One byte at a time over 1.3 s, past the timeout of 1 s.
    const std::string chunk = c.AnswerChunks(r, FakeServer::DefaultAnswer(r.body)).at(0);
    // The pause is a whole number of milliseconds: 13 ms each for a chunk of 100 bytes. The chunk
    // must stay short, because above 1300 bytes the division would give 0. Bytes that keep coming
    // must not restart the wait for the answer.
    for (char byte : chunk) {
      c.SendRaw(std::string_view(&byte, 1));
      std::this_thread::sleep_for(milliseconds(1300) / chunk.size());
    }
    return true;
  };
  auto lateAnswers = [](PeerConnection& c, const FakeServer::Request& r) {
    FakeServer::Request other = r;
    // An id that no pending request has. The client must drop such answers and go on.
    other.address.requestId += 1000;
    // Numbered in turn, as a server numbers what it sends.
    const auto end = std::chrono::steady_clock::now() + milliseconds(1500);
    // The flood lasts 1.5 s, past the timeout of 1 s, so a client that checked its deadlines only
    // when nothing arrives would miss this one.
    while (std::chrono::steady_clock::now() < end) {
      std::string flood;
      for (int i = 0; i < 100; ++i) flood += c.AnswerChunks(other, "late")[0];
      c.SendRaw(flood);
    }
    return true;
  };
  // The fault carries no bad status. It must still fail the request, since there is no Browse
  // result to return, so the client reports BadUnexpectedError.
  auto goodFault = [](PeerConnection& c, const FakeServer::Request& r) {
    c.Answer(r, EncodeMessage(ServiceFault{}));
    return true;
  };
  // A ReadResponse, i=634, answers the Browse, which expects i=530. The type id is checked before
  // the body is taken for a BrowseResponse.
  auto otherType = [](PeerConnection& c, const FakeServer::Request& r) {
    c.Answer(r, EncodeMessage(ReadResponse{}));
    return true;
  };
  // The request that is too large uses the silent script, so a client that sent it all the same
  // would report a timeout. The failure expected shows that the size was checked against the
  // server's limit instead.
  const Case cases[] = {
      {"service fault", fault, 1, "80100000 EP: Browse failed: BadTooManyOperations (0x80100000)"},
      {"abort", abort, 1,
       "80B90000 EP: Browse was aborted by the server (too much): BadResponseTooLarge "
       "(0x80B90000)"},
      {"result count", tooFew, 2, "800706BA EP: Browse answered 0 results for 2 operations"},
      {"request handle", otherHandle, 1,
       "800706BA EP: the answer to Browse carries request handle 6, not 5"},
      {"timeout", silent, 1,
       "800706BA EP: no answer to Browse within 1000 ms (BadTimeout (0x800A0000))"},
      {"response too large", huge, 1,
       "80B90000 EP: the answer to Browse exceeds 65536 bytes or 4096 chunks: BadResponseTooLarge "
       "(0x80B90000)"},
      {"request too large", silent, 2000,
       "80B80000 EP: Browse of 90955 bytes exceeds what the server accepts: BadRequestTooLarge "
       "(0x80B80000)"},
      // A lying server: an answer in more chunks than allowed, one that trickles in past its
      // time, a flood of answers to requests nobody sent, a fault that states no failure, an
      // answer of another service.
      {"endless chunks", endlessChunks, 1,
       "80B90000 EP: the answer to Browse exceeds 65536 bytes or 4096 chunks: BadResponseTooLarge "
       "(0x80B90000)"},
      {"trickled answer", trickled, 1,
       "800706BA EP: no answer to Browse within 1000 ms (BadTimeout (0x800A0000))"},
      {"late answers", lateAnswers, 1,
       "800706BA EP: no answer to Browse within 1000 ms (BadTimeout (0x800A0000))"},
      {"good fault", goodFault, 1, "80010000 EP: Browse failed: BadUnexpectedError (0x80010000)"},
      {"another service's answer", otherType, 1,
       "800706BA EP: the server sent bytes that do not decode (BadDecodingError (0x80070000): a "
       "message of type i=634 where i=530 was expected at byte 4)"},
  };
  for (const Case& c : cases) {
    FakeServer server;
    // This limit holds for requests, so the 90955 bytes of 2000 nodes exceed it. The client's own
    // maxMessageSize of 65536, set below, holds for answers.
    server.acknowledge.maxMessageSize = 60000;
    server.onService = [&](PeerConnection& pc, const FakeServer::Request& r) {
      // Browse alone is scripted. Other services get their normal answers, which the Read at the
      // end of each case needs.
      if (MessageTypeId(r.body) == BrowseRequest::kTypeId) return c.browse(pc, r);
      return FakeServer::AnswerServices(pc, r);
    };
    FakePeer peer([&](PeerConnection& pc) { server.Serve(pc); });
    ClientOptions options = Quick();
    options.requestTimeout = milliseconds(1000);
    options.maxMessageSize = 65536;
    auto client = Client::Connect(peer.endpoint(), options);
    EXPECT_EQ(FailureOf([&] { client->Browse(Nodes(c.nodes), 0).get(); }, peer.endpoint()),
              c.failure)
        << c.name;
    // The connection must still serve a Read after the failure. The peer answers with the
    // attribute id as the value, 3 for the browse name.
    EXPECT_EQ(client->ReadAttribute(NodeId(2, uint32_t{1}), attr::kBrowseName).value.at(0),
              Scalar(int32_t{3}))
        << c.name;
  }
}

// Failures of the stream: every pending and every later request fails.
TEST(ClientRequests, ABrokenStreamFailsEveryRequest) {
  struct Case {
    const char* name;
    std::function<void(PeerConnection&, const FakeServer::Request&)> browse;
    const char* failure;
  };
  // Each script damages the stream itself, after which the client cannot know where the next
  // message begins or whom it belongs to. Hence the whole connection fails and not one request.
  const Case cases[] = {
      {"closed mid-answer",
       [](PeerConnection& c, const FakeServer::Request& r) {
         // The 9000 bytes of filler make the answer longer than one chunk of 8192. Just the first
         // chunk is sent, so the connection ends while the client waits for the rest.
         c.SendRaw(c.AnswerChunks(r, FakeServer::DefaultAnswer(r.body) + std::string(9000, 'x'),
                                  8192)[0]);
       },
       "800706BA EP: the server closed the connection"},
      {"garbage",
       [](PeerConnection& c, const FakeServer::Request&) { c.SendRaw(std::string(64, '\x7f')); },
       "800706BA EP: the server sent bytes that do not decode (BadTcpMessageTypeInvalid "
       "(0x807E0000): the server sent bytes that are no opc.tcp message)"},
      {"oversized chunk",
       [](PeerConnection& c, const FakeServer::Request& r) {
         // A chunk size of 80000 puts the answer into one chunk: 70000 bytes of filler and 312 of
         // headers and answer, 70312 against the agreed 65536.
         c.Answer(r, FakeServer::DefaultAnswer(r.body) + std::string(70000, 'x'), 80000);
       },
       "800706BA EP: the server sent bytes that do not decode (BadTcpMessageTooLarge (0x80800000): "
       "a chunk of 70312 bytes, above the agreed 65536)"},
      {"error message",
       [](PeerConnection& c, const FakeServer::Request&) {
         c.SendRaw(EncodeError({status::kBadTcpInternalError, "bye"}));
       },
       "800706BA EP: the server ended the connection: BadTcpInternalError (0x80820000) bye"},
      // A lying server: a chunk that claims 4 GiB, another channel, an unknown token, a second
      // Hello, an error whose reason is longer than the message.
      {"4 GiB chunk",
       [](PeerConnection& c, const FakeServer::Request&) {
         // The size field has all bits set, 4294967295, and 64 bytes follow. The client must
         // refuse the size from the header and not wait for that many bytes.
         c.SendRaw(std::string("MSGF\xff\xff\xff\xff", 8) + std::string(64, '\0'));
       },
       "800706BA EP: the server sent bytes that do not decode (BadTcpMessageTooLarge (0x80800000): "
       "a chunk of 4294967295 bytes, above the agreed 65536)"},
      {"another channel",
       [](PeerConnection& c, const FakeServer::Request& r) {
         // The id is changed before the answer is built, so the chunk is well formed and names a
         // channel that the client did not open.
         c.channelId += 1;
         c.Answer(r, FakeServer::DefaultAnswer(r.body));
       },
       "800706BA EP: the server sent a message for another secure channel"},
      {"unknown token",
       [](PeerConnection& c, const FakeServer::Request& r) {
         // A jump of 7 gives a token id that the server has not issued, neither as the current one
         // nor as a renewal.
         c.tokenId += 7;
         c.Answer(r, FakeServer::DefaultAnswer(r.body));
       },
       "800706BA EP: the server used an unknown security token"},
      {"second hello",
       [](PeerConnection& c, const FakeServer::Request&) {
         c.SendRaw(EncodeHello({8192, 8192, 0, 0}, "opc.tcp://x"));
       },
       "800706BA EP: the server sent an unexpected HEL message"},
      {"error with a lying reason length",
       [](PeerConnection& c, const FakeServer::Request&) {
         std::string error = EncodeError({status::kBadTcpInternalError, "bye"});
         // Byte 12 follows 8 bytes of header and 4 of status: it is the lowest byte of the
         // reason's length, which is little-endian. The length goes from 3 to 127 while 3 bytes
         // remain.
         error[12] = '\x7f';
         c.SendRaw(error);
       },
       "800706BA EP: the server sent bytes that do not decode (BadDecodingError (0x80070000): a "
       "value of 127 bytes with 3 left at byte 8)"},
  };
  for (const Case& c : cases) {
    FakeServer server;
    server.onService = [&](PeerConnection& pc, const FakeServer::Request& r) {
      c.browse(pc, r);
      // False ends the serving of this connection, which the case closed in the middle of an
      // answer relies on.
      return false;
    };
    FakePeer peer([&](PeerConnection& pc) { server.Serve(pc); });
    auto client = Client::Connect(peer.endpoint(), Quick());
    EXPECT_EQ(FailureOf([&] { client->Browse(Nodes(3), 0).get(); }, peer.endpoint()), c.failure)
        << c.name;
    EXPECT_FALSE(client->connected()) << c.name;
    // A request made after the break fails at once with the first cause, the same text as the one
    // that was pending, and not with a general message about a closed connection.
    EXPECT_EQ(FailureOf([&] { client->Read({ReadValueId{}}).get(); }, peer.endpoint()), c.failure)
        << c.name;
  }
}

TEST(ClientRequests, LargeMessagesTravelInChunksBothWays) {
  FakeServer server;
  // Buffers of 8192 bytes, the least allowed, force chunking. Zero sets no limit on the size of a
  // message or on the number of its chunks.
  server.acknowledge = {8192, 8192, 0, 0};
  // Written by the peer's script and read by the test, which run at the same time, so it is
  // atomic.
  std::atomic<size_t> requestChunks{0};
  server.onService = [&](PeerConnection& c, const FakeServer::Request& r) {
    requestChunks = r.chunks;
    BrowseResponse response;
    for (const BrowseDescription& d : DecodeMessage<BrowseRequest>(r.body).nodesToBrowse) {
      ReferenceDescription ref;
      // The name repeats the node that was asked for, so a result put in the wrong place or joined
      // wrongly from its chunks shows in the checks below.
      ref.browseName = {2, ToString(d.nodeId)};
      response.results.push_back(BrowseResult{status::kGood, "", {ref, ref, ref}});
    }
    c.Answer(r, EncodeMessage(response), 8192);
    return true;
  };
  FakePeer peer([&](PeerConnection& c) { server.Serve(c); });
  auto client = Client::Connect(peer.endpoint(), Quick());
  const auto results = client->Browse(Nodes(1000), 0).get();
  // 1000 nodes make roughly 45000 bytes, half of the 90955 for 2000, and so need at least five
  // chunks of 8192.
  EXPECT_GT(requestChunks, 3u);
  ASSERT_EQ(results.size(), 1000u);
  EXPECT_EQ(results[999].references.size(), 3u);
  EXPECT_EQ(results[999].references[2].browseName.name, "ns=2;s=Plant.Area.Unit.Node999");
}

TEST(ClientRequests, PipelinedRequestsGetTheirOwnAnswers) {
  FakeServer server;
  std::vector<FakeServer::Request> held;
  server.onService = [&](PeerConnection& c, const FakeServer::Request& r) {
    held.push_back(r);
    // Nothing is answered before all 20 requests are in. A client that waited for one answer
    // before sending the next request would run into its timeout here.
    if (held.size() == 20) {
      // The answers go out in reverse, so a client that matched them by order of arrival, and not
      // by request id, would mix them up.
      for (auto it = held.rbegin(); it != held.rend(); ++it)
        c.Answer(*it, FakeServer::DefaultAnswer(it->body));
    }
    return true;
  };
  FakePeer peer([&](PeerConnection& c) { server.Serve(c); });
  auto client = Client::Connect(peer.endpoint(), Quick());
  std::vector<std::future<std::vector<BrowseResult>>> futures;
  std::vector<std::thread> threads;
  std::mutex mutex;
  for (int i = 0; i < 20; ++i) {
    threads.emplace_back([&, i] {
      BrowseDescription d;
      d.nodeId = NodeId(1, static_cast<uint32_t>(i));
      auto f = client->Browse({d}, 0);
      // The lock is taken after Browse has returned, so it guards the vector and does not put the
      // calls themselves in sequence.
      std::lock_guard lock(mutex);
      futures.push_back(std::move(f));
    });
  }
  // All futures are in the vector once the threads are joined, so it is read below without the
  // lock.
  for (std::thread& t : threads) t.join();
  std::set<std::string> names;
  // The threads finish in any order, so the names are collected in a set. An answer delivered
  // twice would leave fewer than 20.
  for (auto& f : futures) names.insert(f.get().at(0).references.at(0).browseName.name);
  EXPECT_EQ(names.size(), 20u);
  EXPECT_TRUE(names.contains("ns=1;i=0") && names.contains("ns=1;i=19"));
}

TEST(ClientChannel, RenewsItsTokenBeforeTheLifetimeRunsOut) {
  FakeServer server;
  server.revisedLifetime = 4000;
  FakePeer peer([&](PeerConnection& c) { server.Serve(c); });
  auto client = Client::Connect(peer.endpoint(), Quick());
  // A lifetime of 4000 ms is renewed after 3 s. At 3.6 s the renewal is done, and the first token
  // would not yet have run out.
  std::this_thread::sleep_for(milliseconds(3600));
  EXPECT_GE(server.renewals, 1);
  EXPECT_EQ(client->Browse(Nodes(1), 0).get().size(), 1u);
  EXPECT_GE(server.lastTokenId, 2u);
}

TEST(ClientSession, LimitsAreReadEvenFromAServerThatAllowsOneNodePerRead) {
  FakeServer server;
  server.onService = [](PeerConnection& c, const FakeServer::Request& r) {
    // A Read of more than one node is refused, so the client has to fall back to reading its
    // limits one at a time. Decoding as a ReadRequest assumes that no other service reaches this
    // hook.
    if (DecodeMessage<ReadRequest>(r.body).nodesToRead.size() > 1) {
      ServiceFault fault;
      fault.header.serviceResult = status::kBadTooManyOperations;
      c.Answer(r, EncodeMessage(fault));
      return true;
    }
    return FakeServer::AnswerServices(c, r);
  };
  FakePeer peer([&](PeerConnection& c) { server.Serve(c); });
  auto client = Client::Connect(peer.endpoint(), Quick());
  // The default answer to a Read is the attribute id, 13, as the value.
  EXPECT_EQ(client->operationLimits(), (OperationLimits{13, 13, 13}));
}

// Counts the keep-alive reads of the server state and answers every service.
auto CountStateReads(std::atomic<int>& stateReads) {
  // The counter is captured by reference and must outlive the server's use of the hook.
  return [&stateReads](PeerConnection& c, const FakeServer::Request& r) {
    // The type is tested first, because decoding a message of another type as a ReadRequest
    // throws.
    if (MessageTypeId(r.body) == ReadRequest::kTypeId &&
        DecodeMessage<ReadRequest>(r.body).nodesToRead.at(0).nodeId ==
            NodeId(0, ids::kServerStatusState)) {
      ++stateReads;
    }
    return FakeServer::AnswerServices(c, r);
  };
}

TEST(ClientSession, AnIdleSessionIsKeptAlive) {
  FakeServer server;
  server.revisedSessionTimeout = 600;
  std::atomic<int> stateReads{0};
  server.onService = CountStateReads(stateReads);
  FakePeer peer([&](PeerConnection& c) { server.Serve(c); });
  auto client = Client::Connect(peer.endpoint(), Quick());
  // The loop polls for up to 3 s and stops at the first keep-alive, which a session of 600 ms
  // needs well before that.
  for (int i = 0; i < 300 && stateReads == 0; ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_GE(stateReads, 1);
  client->Close();
}

// Whatever session timeout and token lifetime a server grants, the client keeps its session
// alive at most once a second and renews its token at most every three seconds.
TEST(ClientSession, GrantedTimesAreKeptWithinBounds) {
  // Not a number, the infinities and values such as 1e300 have no integer equivalent, and
  // converting them to one is undefined in C++, so the client must bound them first. Without a
  // lower bound, 0 and 1 ms would make it read without pause.
  const double timeouts[] = {1e14, std::nan(""), -1e300, 1e300, HUGE_VAL, -HUGE_VAL, 0, 1};
  constexpr size_t n = std::size(timeouts);
  // The scripts hold references to servers and counters. Owning them through pointers keeps their
  // addresses the same while the vectors grow.
  std::vector<std::unique_ptr<FakeServer>> servers;
  std::vector<std::unique_ptr<FakePeer>> peers;
  std::vector<std::unique_ptr<std::atomic<int>>> stateReads;
  std::vector<std::unique_ptr<Client>> clients;
  for (size_t i = 0; i < n; ++i) {
    servers.push_back(std::make_unique<FakeServer>());
    stateReads.push_back(std::make_unique<std::atomic<int>>(0));
    FakeServer& server = *servers.back();
    server.revisedSessionTimeout = timeouts[i];
    // A token lifetime of 1 ms, taken literally, would be renewed all the time; with the bound of
    // three seconds no renewal falls into the wait below.
    server.revisedLifetime = 1;
    server.onService = CountStateReads(*stateReads.back());
    peers.push_back(std::make_unique<FakePeer>([&server](PeerConnection& c) { server.Serve(c); }));
    clients.push_back(Client::Connect(peers.back()->endpoint(), Quick()));
  }
  // All clients run side by side, so one wait of 2 s serves the eight timeouts.
  std::this_thread::sleep_for(milliseconds(2000));
  for (size_t i = 0; i < n; ++i) {
    // One read a second gives about two in the wait; the third allows for the time that the later
    // clients take to connect.
    EXPECT_LE(*stateReads[i], 3) << "session timeout " << timeouts[i];
    EXPECT_EQ(servers[i]->renewals, 0) << "session timeout " << timeouts[i];
    EXPECT_TRUE(clients[i]->connected()) << "session timeout " << timeouts[i];
  }
}

}  // namespace
}  // namespace opcua
