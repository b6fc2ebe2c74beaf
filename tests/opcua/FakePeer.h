// Small opc.tcp peers for the client's tests: a loopback listener whose connections run a
// script on the peer's thread, and a scripted server that opens channels and sessions and
// hands every other request to the test.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "opcua/BinaryReader.h"
#include "opcua/BinaryWriter.h"
#include "opcua/Chunks.h"
#include "opcua/Messages.h"
#include "opcua/SecurityPolicy.h"
#include "opcua/Transport.h"
#include "platform/ComError.h"

namespace opcua::testing {

// Copies the request handle of a request body into the header of a response body; a body
// that is no service message stays as it is.
inline void EchoRequestHandle(std::string_view request, std::string& response) {
  try {
    BinaryReader in(request);
    in.ReadNodeId();  // type
    in.ReadNodeId();  // authentication token
    in.ReadInt64();   // timestamp
    const uint32_t handle = in.ReadUInt32();
    BinaryReader out(response);
    out.ReadNodeId();
    out.ReadInt64();
    if (out.remaining() < 4) return;
    BinaryWriter w;
    w.WriteUInt32(handle);
    response.replace(out.offset(), 4, w.bytes());
  } catch (const platform::ComError&) {
  }
}

// One accepted connection, seen from the server's side.
class PeerConnection {
 public:
  // A request after its chunks are joined. The type and address are those of its last chunk, and
  // the chunk count lets a test see whether the client split the message.
  struct Request {
    std::string messageType;
    ChunkAddress address;
    std::string body;
    size_t chunks = 0;
  };

  // Borrows both arguments: FakePeer::Run closes the descriptor after the script returns, and the
  // stop flag belongs to the FakePeer.
  PeerConnection(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}

  // The next whole transport message; nullopt when the client closed or the peer stops.
  std::optional<std::string> Receive() {
    for (;;) {
      // Asks the framer before the socket, because one recv can bring several messages; otherwise
      // poll would wait for bytes that were already taken.
      if (std::optional<std::string> message = framer_.Next()) return message;
      pollfd p{fd_, POLLIN, 0};
      // Waits in steps of 50 ms so that a stop is noticed while the client is silent. An error
      // from poll also leaves this loop, and recv then decides.
      while (::poll(&p, 1, 50) == 0) {
        if (stop_) return std::nullopt;
      }
      char buffer[65536];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero means that the client closed and a negative value is an error; either one ends the
      // conversation.
      if (got <= 0) return std::nullopt;
      framer_.Append(std::string_view(buffer, static_cast<size_t>(got)));
    }
  }

  // The next request with its chunks put together (HEL, ERR and the like are skipped).
  std::optional<Request> NextRequest() {
    while (std::optional<std::string> message = Receive()) {
      const TransportHeader header = ReadTransportHeader(*message);
      if (header.messageType != "OPN" && header.messageType != "MSG" &&
          header.messageType != "CLO") {
        continue;
      }
      // The message is moved away here, so its header has to be read before this.
      SecureChunk chunk = ParseSecureChunk(std::move(*message), policy_);
      // Bodies are joined in order of arrival, so this relies on the chunks of one request coming
      // in a row, not mixed with those of another.
      Request& r = partial_;
      r.messageType = chunk.messageType;
      r.address = chunk.address;
      r.body += chunk.body;
      r.chunks += 1;
      lastTokenId_ = chunk.address.tokenId;
      // F marks the final chunk. The exchange hands the request out and leaves an empty one, so
      // the next request does not start with old bytes.
      if (chunk.chunkType == 'F') return std::exchange(partial_, Request{});
    }
    return std::nullopt;
  }

  void SendRaw(std::string_view bytes) {
    // send may take only part of the bytes, so the rest is offered again until nothing is left.
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; the signal would
      // otherwise end the whole test process.
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
  }

  // The chunks that answer a request (OPN for OPN, MSG otherwise).
  std::vector<std::string> AnswerChunks(const Request& r, std::string_view body,
                                        size_t chunkSize = 65536) {
    // Starts from the request's own address, so the answer keeps the request id by which the
    // client matches it. Channel and token are the peer's current ones.
    ChunkAddress address = r.address;
    address.channelId = channelId;
    address.tokenId = tokenId;
    return BuildChunks(r.messageType == "OPN" ? "OPN" : "MSG", address, body, chunkSize,
                       sequenceNumber_, policy_);
  }

  // Sends the answer with the request's handle in its header, as a server does.
  void Answer(const Request& r, std::string body, size_t chunkSize = 65536) {
    EchoRequestHandle(r.body, body);
    for (const std::string& chunk : AnswerChunks(r, body, chunkSize)) SendRaw(chunk);
  }

  uint32_t lastTokenId() const { return lastTokenId_; }

  uint32_t channelId = 5;
  // Zero until the first channel is opened; FakeServer raises it for each OPN, so the first token
  // is 1.
  uint32_t tokenId = 0;

 private:
  int fd_;
  const std::atomic<bool>& stop_;
  MessageFramer framer_{1 << 24};
  // Must be declared before policy_: members are initialised in order of declaration, and the
  // reference is bound to the object held here.
  std::unique_ptr<SecurityPolicy> policyOwner_ = MakeSecurityPolicyNone();
  SecurityPolicy& policy_ = *policyOwner_;
  Request partial_;
  uint32_t sequenceNumber_ = 1;
  uint32_t lastTokenId_ = 0;
};

// A listener on a free loopback port; each connection runs `serve`, one after the other.
class FakePeer {
 public:
  using Serve = std::function<void(PeerConnection&)>;

  // Once the constructor returns, a client can connect even if the thread has not reached accept,
  // because the listening socket queues connections.
  explicit FakePeer(Serve serve) : serve_(std::move(serve)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the system choose a free one; getsockname then writes the
    // chosen port into the same structure. Tests running side by side therefore do not compete for
    // a port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 4) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("FakePeer: cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the listening descriptor at once.
    thread_ = std::thread([this] { Run(); });
  }

  ~FakePeer() {
    // The order matters: the flag lets both the accept loop and a waiting Receive end, join waits
    // for them, and only then is the descriptor closed that the thread was polling.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
  }

  std::string endpoint() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{listenFd_, POLLIN, 0};
      // A timeout or an error just leads back to the check of the stop flag, so an idle peer ends
      // within about 50 ms.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd < 0) continue;
      // Each client gets fresh connection state, so tokens and half-read requests do not carry
      // over. When the script returns, the socket is closed, which is how a script drops its
      // client.
      PeerConnection connection(fd, stop_);
      try {
        serve_(connection);
      } catch (const std::exception&) {
        // A request the script cannot read ends its connection, as a real server's would.
      }
      ::close(fd);
    }
  }

  Serve serve_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

inline EndpointDescription Endpoint(std::string policyUri, MessageSecurityMode mode,
                                    std::vector<UserTokenType> tokens) {
  EndpointDescription e;
  e.endpointUrl = "opc.tcp://fake:4840";
  e.securityPolicyUri = std::move(policyUri);
  e.securityMode = mode;
  for (UserTokenType t : tokens) {
    // The policy id is made from the number of the token type: Anonymous is 0 and gives
    // "policy-0", the name that the session test expects back.
    e.userIdentityTokens.push_back(
        UserTokenPolicy{"policy-" + std::to_string(int(t)), t, "", "", ""});
  }
  return e;
}

// Opens channels and sessions like a server; every other request goes to onService.
struct FakeServer {
  using Request = PeerConnection::Request;

  // In an OPC UA Acknowledge, zero for the message size or the chunk count means no limit; only
  // the two buffer sizes are bounded here.
  TransportLimits acknowledge{65536, 65536, 0, 0};
  // In milliseconds, so ten minutes: no renewal falls due during a test unless it sets a shorter
  // time.
  uint32_t revisedLifetime = 600000;
  double revisedSessionTimeout = 600000;
  std::vector<EndpointDescription> endpoints = {
      Endpoint(std::string(kSecurityPolicyNone), MessageSecurityMode::None,
               {UserTokenType::UserName, UserTokenType::Anonymous})};
  std::vector<std::string> namespaces = {"http://opcfoundation.org/UA/", "urn:fake"};
  // Returns false to drop the connection. The default answers Browse and Read.
  std::function<bool(PeerConnection&, const Request&)> onService = AnswerServices;

  // The counters are written on the peer's thread and read by the test, hence atomic; the string
  // below them needs the mutex.
  std::atomic<int> renewals{0};
  std::atomic<int> closedSessions{0};
  std::atomic<int> closedChannels{0};
  std::atomic<uint32_t> lastTokenId{0};
  std::mutex mutex;
  std::string anonymousPolicyId;  // as ActivateSession named it

  // Runs one connection: Hello, Acknowledge, then requests until a CLO, a closed socket or a
  // handler that returns false. The content of the Hello is not examined.
  void Serve(PeerConnection& c) {
    std::optional<std::string> hello = c.Receive();
    if (!hello) return;
    c.SendRaw(EncodeAcknowledge(acknowledge));
    while (std::optional<Request> r = c.NextRequest()) {
      // Noted before the request is handled, so that a test which has its answer also sees the
      // token the request carried.
      lastTokenId = c.lastTokenId();
      // A CLO gets no answer; returning closes the socket.
      if (r->messageType == "CLO") {
        ++closedChannels;
        return;
      }
      if (r->messageType == "OPN") {
        const auto open = DecodeMessage<OpenSecureChannelRequest>(r->body);
        if (open.requestType == SecurityTokenRequestType::Renew) ++renewals;
        OpenSecureChannelResponse response;
        // The token is raised before Answer runs, so the response already travels under the new
        // token: 1 after the first OPN, 2 after the first renewal.
        response.securityToken = {c.channelId, ++c.tokenId, DateTimeNow(), revisedLifetime};
        c.Answer(*r, EncodeMessage(response));
        continue;
      }
      // Session is asked first, so onService sees only what the session services leave over.
      if (!Session(c, *r) && !onService(c, *r)) return;
    }
  }

  // The session services; false for any other request.
  bool Session(PeerConnection& c, const Request& r) {
    switch (MessageTypeId(r.body)) {
      case GetEndpointsRequest::kTypeId: {
        GetEndpointsResponse response;
        response.endpoints = endpoints;
        c.Answer(r, EncodeMessage(response));
        return true;
      }
      case CreateSessionRequest::kTypeId: {
        CreateSessionResponse response;
        response.sessionId = NodeId(1, uint32_t{77});
        response.authenticationToken = NodeId(1, std::string("token"));
        response.revisedSessionTimeout = revisedSessionTimeout;
        c.Answer(r, EncodeMessage(response));
        return true;
      }
      case ActivateSessionRequest::kTypeId: {
        const auto activate = DecodeMessage<ActivateSessionRequest>(r.body);
        {
          std::lock_guard lock(mutex);
          // The body is the policy id as an encoded string, a length of four bytes and then the
          // text, so "policy-0" takes 12 bytes. A body shorter than four makes substr throw, and
          // Run then ends the connection.
          anonymousPolicyId = activate.userIdentityToken.body.substr(4);
        }
        c.Answer(r, EncodeMessage(ActivateSessionResponse{}));
        return true;
      }
      case CloseSessionRequest::kTypeId:
        // Counted before the answer goes out, so a client that has the answer can rely on the
        // count.
        ++closedSessions;
        c.Answer(r, EncodeMessage(CloseSessionResponse{}));
        return true;
      case ReadRequest::kTypeId: {
        const auto read = DecodeMessage<ReadRequest>(r.body);
        // Node 2255 of namespace 0 is the server's namespace array. Only a read of that single
        // node is answered here; any other read returns false and goes to onService.
        if (read.nodesToRead.size() != 1 ||
            read.nodesToRead[0].nodeId != NodeId(0, uint32_t{2255})) {
          return false;
        }
        ReadResponse response;
        Variant array{BuiltinType::String, true, {}, {}};
        for (const std::string& uri : namespaces) array.values.emplace_back(uri);
        response.results = {DataValue{true, array, status::kGood, 0, 0, 0, 0}};
        c.Answer(r, EncodeMessage(response));
        return true;
      }
    }
    return false;
  }

  // Browse: one reference per node, named by the node; Read: the attribute id as an Int32.
  static bool AnswerServices(PeerConnection& c, const Request& r) {
    c.Answer(r, DefaultAnswer(r.body));
    return true;
  }

  static std::string DefaultAnswer(std::string_view body) {
    // Everything that is not a Browse is decoded as a Read, so a handler for other services must
    // not fall back on this.
    if (MessageTypeId(body) == BrowseRequest::kTypeId) {
      BrowseResponse response;
      for (const BrowseDescription& d : DecodeMessage<BrowseRequest>(body).nodesToBrowse) {
        ReferenceDescription ref;
        ref.nodeId.nodeId = d.nodeId;
        // The name repeats the node id, for example "ns=1;i=7", so a test can tell which request
        // an answer belongs to.
        ref.browseName = {1, ToString(d.nodeId)};
        ref.nodeClass = NodeClass::Variable;
        response.results.push_back(BrowseResult{status::kGood, "", {ref}});
      }
      return EncodeMessage(response);
    }
    ReadResponse response;
    for (const ReadValueId& id : DecodeMessage<ReadRequest>(body).nodesToRead) {
      // The value is the number of the attribute asked for: a read of BrowseName, attribute 3,
      // answers the Int32 3.
      response.results.push_back(DataValue{
          true, Variant{BuiltinType::Int32, false, {static_cast<int32_t>(id.attributeId)}, {}},
          status::kGood, 0, 0, 0, 0});
    }
    return EncodeMessage(response);
  }
};

}  // namespace opcua::testing
