// This file implements the benchmark server: the listener, the connections and the services.
#include "tests/uaserver/BenchServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "opcua/BinaryReader.h"
#include "opcua/Chunks.h"
#include "opcua/Messages.h"
#include "opcua/SecurityPolicy.h"
#include "opcua/Transport.h"
#include "platform/ComError.h"

namespace uaserver {
namespace {

using opcua::BinaryWriter;
using opcua::NodeId;
using opcua::StatusCode;
namespace status = opcua::status;

// Size of the receive buffer and upper bound of the chunks sent; the handshake announces it to the
// client.
constexpr uint32_t kBufferSize = 65536;
// Filters on either of these, with subtypes included, let through each reference type the server
// hands out.
constexpr uint32_t kReferences = 31, kHierarchicalReferences = 33;

// Starts an answer written field by field instead of through EncodeMessage: the type id, then the
// response header. Browse, BrowseNext and Read append their results after it; a ServiceFault ends
// here.
void WriteResponseHeader(BinaryWriter& w, uint32_t typeId, uint32_t requestHandle,
                         StatusCode result = status::kGood) {
  w.WriteNodeId(NodeId(0, typeId));
  w.WriteInt64(opcua::DateTimeNow());
  w.WriteUInt32(requestHandle);
  w.WriteUInt32(result);
  w.WriteByte(0);    // no diagnostics
  w.WriteInt32(-1);  // no string table
  w.WriteNodeId(NodeId());
  w.WriteByte(0);  // no additional header
}

// The request handle of a request body: after its type id, the authentication token and the
// timestamp.
uint32_t RequestHandleOf(std::string_view body) {
  // The reads must follow the order of the wire, because each one only moves the reader past its
  // field. This lets a request be answered without decoding it, even one of an unsupported
  // service.
  opcua::BinaryReader r(body);
  r.ReadNodeId();
  r.ReadNodeId();
  r.ReadInt64();
  return r.ReadUInt32();
}

// Whether a reference of this type passes the Browse's reference type filter: our references
// are all hierarchical.
bool TypePasses(const opcua::BrowseDescription& d, uint32_t referenceType) {
  // A null filter means the client wants references of all types.
  if (d.referenceTypeId.isNull()) return true;
  const auto* n = std::get_if<uint32_t>(&d.referenceTypeId.identifier);
  if (!n || d.referenceTypeId.namespaceIndex != 0) return false;
  // With 33 as the filter, a reference of type 47 passes only when subtypes are included. With 35
  // as the filter it fails either way, since 35 is compared for equality alone.
  return *n == referenceType ||
         (d.includeSubtypes && (*n == kReferences || *n == kHierarchicalReferences));
}

}  // namespace

// One client connection: its reader (this thread) and its workers.
class BenchServer::Connection {
 public:
  Connection(int fd, BenchServer& server) : fd_(fd), server_(server) {}
  // Runs after Run has joined the workers, so no thread can still be sending on the descriptor
  // when it is closed.
  ~Connection() { ::close(fd_); }

  // Shakes hands, starts the workers, then reads on this thread until the client leaves, sends CLO
  // or fails. The reader queues complete requests, the workers answer them. Each way out after the
  // handshake goes through the shutdown below, so the workers are joined before the object goes
  // away.
  void Run() {
    try {
      if (!Handshake()) return;
      // Started only after the handshake, which sets chunkSize_; the workers read it without a
      // lock.
      for (uint32_t i = 0; i < server_.options_.workers; ++i)
        workers_.emplace_back([this] { Work(); });
      ReadRequests();
    } catch (const std::exception&) {
      // A client that sends what we cannot read loses its connection, as with a real server.
    }
    {
      // Set under the mutex so that a worker which has just tested the condition and is about to
      // sleep cannot miss the wake-up.
      std::lock_guard lock(queueMutex_);
      closing_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

 private:
  // The address travels with the body because several workers may finish out of order, and each
  // answer has to go back under its own request's address.
  struct Request {
    opcua::ChunkAddress address;
    std::string body;
  };
  // Where a Browse stopped: next is the index of the first reference not yet sent. The references
  // themselves are not kept, as the address space can produce them again from the node and an
  // index.
  struct ContinuationPoint {
    BenchAddressSpace::Node node;
    opcua::BrowseDirection direction;
    uint32_t resultMask;
    uint32_t next;
  };

  // The next whole transport message; nullopt when the client closed or the server stops.
  std::optional<std::string> Receive() {
    for (;;) {
      // Asked before waiting on the socket, since one recv can bring several messages; polling
      // first could wait for bytes that are already here.
      if (std::optional<std::string> message = framer_.Next()) return message;
      pollfd p{fd_, POLLIN, 0};
      // Waits in steps of 50 ms so that an idle connection notices stop_; the server's destructor
      // joins this thread and relies on it.
      while (::poll(&p, 1, 50) == 0)
        if (server_.stop_) return std::nullopt;
      const ssize_t got = ::recv(fd_, buffer_, sizeof buffer_, 0);
      if (got <= 0) return std::nullopt;
      framer_.Append(std::string_view(buffer_, static_cast<size_t>(got)));
    }
  }

  // Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a closed connection
  // into an error return instead of a SIGPIPE that would end the process.
  void SendAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) throw std::runtime_error("the client is gone");
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
  }

  // HEL: the client's receive buffer sizes our chunks.
  bool Handshake() {
    std::optional<std::string> hello = Receive();
    if (!hello || opcua::ReadTransportHeader(*hello).messageType != "HEL") return false;
    opcua::BinaryReader r(std::string_view(*hello).substr(opcua::kTransportHeaderSize));
    r.ReadUInt32();  // protocol version
    const uint32_t clientReceive = r.ReadUInt32();
    // The client's size is held between kMinBufferSize and kBufferSize: an offer of 100000 gives
    // chunks of 65536.
    chunkSize_ = std::max(opcua::kMinBufferSize, std::min(clientReceive, kBufferSize));
    SendAll(opcua::EncodeAcknowledge({kBufferSize, chunkSize_, 0, 0}));
    return true;
  }

  void ReadRequests() {
    while (std::optional<std::string> message = Receive()) {
      const std::string_view type = opcua::ReadTransportHeader(*message).messageType;
      if (type != "OPN" && type != "MSG" && type != "CLO") continue;
      // Takes over the message's bytes, so type must not be used after this call.
      opcua::SecureChunk chunk = opcua::ParseSecureChunk(std::move(*message), *policy_);
      if (chunk.messageType == "CLO") return;
      // Copied out, like the address, before the chunk is moved into the assembler.
      const std::string messageType = chunk.messageType;
      const opcua::ChunkAddress address = chunk.address;
      opcua::MessageAssembler::Outcome outcome = assembler_.Add(std::move(chunk));
      if (outcome.kind != opcua::MessageAssembler::Outcome::Kind::Complete) continue;
      // Answered on the reader thread rather than queued, so the new token is in place before any
      // later request is read.
      if (messageType == "OPN") {
        OpenChannel(address, outcome.body);
        continue;
      }
      {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(Request{address, std::move(outcome.body)});
      }
      queued_.notify_one();
    }
  }

  // Serves each OPN, the first as well as later ones, by issuing the next token id: 1, then 2 and
  // so on. The channel id stays the same.
  void OpenChannel(const opcua::ChunkAddress& address, const std::string& body) {
    const auto request = opcua::DecodeMessage<opcua::OpenSecureChannelRequest>(body);
    opcua::OpenSecureChannelResponse response;
    response.header.timestamp = opcua::DateTimeNow();
    response.header.requestHandle = request.header.requestHandle;
    {
      // Send reads tokenId_ under the same mutex. The lock ends with this block because Send takes
      // it again, and the mutex is not recursive.
      std::lock_guard lock(sendMutex_);
      response.securityToken = {kChannelId, ++tokenId_, opcua::DateTimeNow(),
                                request.requestedLifetime ? request.requestedLifetime : 3600000};
    }
    Send("OPN", address, opcua::EncodeMessage(response));
  }

  // Called by the reader and by the workers. The lock covers both building and sending: sequence
  // numbers are given out while building, so they reach the wire in order only if no other answer
  // gets between. The token is the latest one issued, even for a request that came under an
  // earlier token.
  void Send(std::string_view messageType, opcua::ChunkAddress address, std::string_view body) {
    std::lock_guard lock(sendMutex_);
    address.channelId = kChannelId;
    address.tokenId = tokenId_;
    for (const std::string& chunk :
         opcua::BuildChunks(messageType, address, body, chunkSize_, sequenceNumber_, *policy_))
      SendAll(chunk);
  }

  void Work() {
    for (;;) {
      Request request;
      {
        std::unique_lock lock(queueMutex_);
        // An empty queue after this wait means the connection is closing. Requests still queued at
        // that time are taken and answered first.
        queued_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        request = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        // Answer runs before Send takes its lock, so a long Browse does not hold up the answers of
        // other workers.
        Send("MSG", request.address, Answer(request.body));
      } catch (const std::exception&) {
        ::shutdown(fd_, SHUT_RDWR);  // the reader sees the end and the connection closes
        return;
      }
    }
  }

  // Runs on several workers at once, so state shared between requests needs its own lock, as the
  // continuation points have. A body that fails to decode throws, and Work then ends the
  // connection.
  std::string Answer(const std::string& body) {
    switch (opcua::MessageTypeId(body)) {
      case opcua::GetEndpointsRequest::kTypeId:
        return GetEndpoints(opcua::DecodeMessage<opcua::GetEndpointsRequest>(body));
      case opcua::CreateSessionRequest::kTypeId: {
        opcua::CreateSessionResponse response;
        response.header.requestHandle = RequestHandleOf(body);
        // Sessions keep no state on the connection, so each one gets the same two ids.
        response.sessionId = NodeId(1, uint32_t{1});
        response.authenticationToken = NodeId(1, uint32_t{2});
        response.revisedSessionTimeout =
            opcua::DecodeMessage<opcua::CreateSessionRequest>(body).requestedSessionTimeout;
        return opcua::EncodeMessage(response);
      }
      case opcua::ActivateSessionRequest::kTypeId: {
        opcua::ActivateSessionResponse response;
        response.header.requestHandle = RequestHandleOf(body);
        return opcua::EncodeMessage(response);
      }
      case opcua::CloseSessionRequest::kTypeId: {
        opcua::CloseSessionResponse response;
        response.header.requestHandle = RequestHandleOf(body);
        return opcua::EncodeMessage(response);
      }
      case opcua::BrowseRequest::kTypeId:
        return Browse(opcua::DecodeMessage<opcua::BrowseRequest>(body));
      case opcua::BrowseNextRequest::kTypeId:
        return BrowseNext(opcua::DecodeMessage<opcua::BrowseNextRequest>(body));
      case opcua::ReadRequest::kTypeId:
        return Read(opcua::DecodeMessage<opcua::ReadRequest>(body));
    }
    // Any other service gets a fault under its own request handle, and the connection goes on.
    BinaryWriter w;
    WriteResponseHeader(w, opcua::ServiceFault::kTypeId, RequestHandleOf(body),
                        status::kBadServiceUnsupported);
    return w.Take();
  }

  std::string GetEndpoints(const opcua::GetEndpointsRequest& request) {
    opcua::GetEndpointsResponse response;
    response.header.requestHandle = request.header.requestHandle;
    opcua::EndpointDescription& e = response.endpoints.emplace_back();
    // Returns the URL the client itself used, whatever host name it came by.
    e.endpointUrl = request.endpointUrl;
    e.server.applicationUri = "urn:opc-item-browser:bench";
    e.server.applicationName.text = "Benchmark server";
    e.server.applicationType = 0;
    e.securityMode = opcua::MessageSecurityMode::None;
    e.securityPolicyUri = std::string(opcua::kSecurityPolicyNone);
    e.userIdentityTokens.push_back({"anonymous", opcua::UserTokenType::Anonymous, "", "", ""});
    e.transportProfileUri = "http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary";
    return opcua::EncodeMessage(response);
  }

  // Writes one result for each node asked for, in the request's order, as the array length is
  // written up front. An unknown node gets a bad status in its place and does not fail the others.
  std::string Browse(const opcua::BrowseRequest& request) {
    BinaryWriter w;
    WriteResponseHeader(w, opcua::BrowseResponse::kTypeId, request.header.requestHandle);
    w.WriteArrayLength(request.nodesToBrowse.size());
    for (const opcua::BrowseDescription& d : request.nodesToBrowse) {
      const std::optional<BenchAddressSpace::Node> node = server_.space_.Find(d.nodeId);
      if (!node) {
        WriteResult(w, status::kBadNodeIdUnknown, {}, 0);
        continue;
      }
      WritePage(w, {*node, d.direction, d.resultMask, 0}, Passing(d, *node),
                request.requestedMaxReferencesPerNode, std::nullopt);
    }
    // A null array of diagnostic infos closes the response.
    w.WriteInt32(-1);
    return w.Take();
  }

  std::string BrowseNext(const opcua::BrowseNextRequest& request) {
    ++server_.browseNexts_;
    BinaryWriter w;
    WriteResponseHeader(w, opcua::BrowseNextResponse::kTypeId, request.header.requestHandle);
    w.WriteArrayLength(request.continuationPoints.size());
    for (const opcua::ByteString& bytes : request.continuationPoints) {
      // Taking a point removes it, so each works once. That also frees its place before WritePage
      // saves the next one, so a paged Browse can go on under a limit of one point.
      std::optional<ContinuationPoint> point = TakePoint(bytes);
      if (!point) {
        WriteResult(w, status::kBadContinuationPointInvalid, {}, 0);
      } else if (request.releaseContinuationPoints) {
        // Nothing is left to release here, since TakePoint has already removed the point.
        WriteResult(w, status::kGood, {}, 0);
      } else {
        // The filters need no second check: a point is saved only when Passing let references
        // through, and then it let through the full count.
        const uint32_t count = server_.space_.ReferenceCount(point->node, point->direction);
        WritePage(w, *point, count, 0, point);
      }
    }
    w.WriteInt32(-1);
    return w.Take();
  }

  // The references of a node that the description lets through: all or none, since a node's
  // references are of one class and one type.
  uint32_t Passing(const opcua::BrowseDescription& d, BenchAddressSpace::Node node) const {
    using Kind = BenchAddressSpace::Node::Kind;
    const uint32_t count = server_.space_.ReferenceCount(node, d.direction);
    if (count == 0) return 0;
    // These values hold for the Objects folder and for folders of folders; the branches below
    // replace them for data types and for folders of Variables.
    uint32_t nodeClass = 1, referenceType = 35;
    if (node.kind == Kind::DataType) {
      nodeClass = 64;
      referenceType = 45;
    } else if (node.kind == Kind::Folder && server_.space_.HoldsVariables(node.number)) {
      nodeClass = 2;
      referenceType = 47;
    }
    // The mask has one bit per node class, and 0 means no filter. A mask of 3 keeps classes 1 and
    // 2 and drops 64.
    if (d.nodeClassMask != 0 && !(d.nodeClassMask & nodeClass)) return 0;
    return TypePasses(d, referenceType) ? count : 0;
  }

  // One page of references from point.next on, with a continuation point when more are left.
  void WritePage(BinaryWriter& w, ContinuationPoint point, uint32_t count, uint32_t requestedMax,
                 const std::optional<ContinuationPoint>& resumed) {
    uint32_t limit = server_.options_.maxReferencesPerNode;
    // Zero means no limit on either side, otherwise the smaller one wins: server 1000 and client
    // 100 give 100, server 0 and client 100 give 100, server 100 and client 0 give 100.
    if (requestedMax != 0 && (limit == 0 || requestedMax < limit)) limit = requestedMax;
    // The min keeps the unsigned subtraction from wrapping if next lies beyond count. With 250
    // references and a limit of 100, the pages start at 0, 100 and 200; the last has 50 and no
    // continuation point.
    const uint32_t left = count - std::min(count, point.next);
    const uint32_t page = limit == 0 ? left : std::min(left, limit);
    std::string bytes;
    if (page < left) {
      // Saved before anything is written, because the head of the result carries both the status
      // and the point. When no point can be had, the node gets an error without references.
      std::optional<std::string> saved =
          SavePoint({point.node, point.direction, point.resultMask, point.next + page});
      if (!saved) return WriteResult(w, status::kBadNoContinuationPoints, {}, 0);
      bytes = std::move(*saved);
    }
    WriteResult(w, status::kGood, bytes, page);
    const std::string prefix = server_.space_.ChildPrefix(point.node);
    // Has to write exactly as many references as the head announced, or the client would misread
    // all that follows.
    for (uint32_t i = 0; i < page; ++i)
      server_.space_.WriteReference(w, point.node, prefix, point.next + i, point.resultMask);
  }

  // The head of a BrowseResult; its references follow.
  static void WriteResult(BinaryWriter& w, StatusCode result, std::string_view point,
                          uint32_t references) {
    w.WriteUInt32(result);
    w.WriteString(point);
    w.WriteArrayLength(references);
  }

  // Points belong to the connection, so the limit counts per client and open points vanish when it
  // leaves. An id is the counter's eight bytes in memory order, which TakePoint copies back the
  // same way; ids start at 1 and are not reused.
  std::optional<std::string> SavePoint(const ContinuationPoint& point) {
    std::lock_guard lock(pointsMutex_);
    const uint32_t max = server_.options_.maxContinuationPoints;
    if (max != 0 && points_.size() >= max) return std::nullopt;
    const uint64_t id = ++nextPoint_;
    points_.emplace(id, point);
    std::string bytes(sizeof id, '\0');
    std::memcpy(bytes.data(), &id, sizeof id);
    return bytes;
  }

  std::optional<ContinuationPoint> TakePoint(const std::string& bytes) {
    uint64_t id = 0;
    // Checked before the copy, which would otherwise read past the end of a shorter string.
    if (bytes.size() != sizeof id) return std::nullopt;
    std::memcpy(&id, bytes.data(), sizeof id);
    std::lock_guard lock(pointsMutex_);
    auto it = points_.find(id);
    if (it == points_.end()) return std::nullopt;
    ContinuationPoint point = it->second;
    points_.erase(it);
    return point;
  }

  std::string Read(const opcua::ReadRequest& request) {
    // Counts requests for exactly one Value; a request for two values adds nothing.
    if (request.nodesToRead.size() == 1 &&
        request.nodesToRead[0].attributeId == opcua::attr::kValue)
      ++server_.singleValueReads_;
    BinaryWriter w;
    WriteResponseHeader(w, opcua::ReadResponse::kTypeId, request.header.requestHandle);
    w.WriteArrayLength(request.nodesToRead.size());
    for (const opcua::ReadValueId& id : request.nodesToRead) {
      const std::optional<BenchAddressSpace::Node> node = server_.space_.Find(id.nodeId);
      if (!node) {
        // A DataValue with nothing but a status: the mask byte is followed by the status code and
        // no value.
        w.WriteByte(0x02);
        w.WriteUInt32(status::kBadNodeIdUnknown);
        continue;
      }
      server_.space_.WriteAttribute(w, *node, id.attributeId);
    }
    w.WriteInt32(-1);
    return w.Take();
  }

  static constexpr uint32_t kChannelId = 1;

  const int fd_;
  BenchServer& server_;
  char buffer_[kBufferSize];
  opcua::MessageFramer framer_{1 << 24};
  opcua::MessageAssembler assembler_{1 << 24, 0};
  std::unique_ptr<opcua::SecurityPolicy> policy_ = opcua::MakeSecurityPolicyNone();
  uint32_t chunkSize_ = kBufferSize;

  std::mutex sendMutex_;  // keeps each answer's chunks together and numbers them
  uint32_t sequenceNumber_ = 1;
  uint32_t tokenId_ = 0;

  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::deque<Request> queue_;
  bool closing_ = false;
  std::vector<std::thread> workers_;

  std::mutex pointsMutex_;
  std::unordered_map<uint64_t, ContinuationPoint> points_;
  uint64_t nextPoint_ = 0;
};

BenchServer::BenchServer(const ServerOptions& options)
    : options_(options), space_(options.variables) {
  space_.limits = {options.maxNodesPerBrowse, options.maxNodesPerRead,
                   options.maxContinuationPoints};
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With port 0 the system picks a free port; getsockname below reads back which one, and port_
  // keeps it.
  address.sin_port = htons(options.port);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // A constructor that throws gets no destructor call, so the socket is closed by hand.
    if (listenFd_ >= 0) ::close(listenFd_);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " +
                             std::strerror(errno));
  }
  port_ = ntohs(address.sin_port);
  // Started last, once the socket listens and the limits are set, since connections can arrive
  // from here on.
  listener_ = std::thread([this] { Listen(); });
}

// The order matters: stop_ ends the loops, and joining the listener first ensures that no
// connection is added while the threads are joined without the lock.
BenchServer::~BenchServer() {
  stop_ = true;
  listener_.join();
  for (std::thread& t : connections_) t.join();
  ::close(listenFd_);
}

void BenchServer::Listen() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // A timeout or an error goes back to the test of stop_, so the destructor waits about 50 ms at
    // most for an idle listener.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Sends small answers at once instead of holding them back to be merged with later data.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    std::lock_guard lock(connectionsMutex_);
    // The Connection is a temporary on its own thread: it lives as long as Run and closes the
    // descriptor when Run returns.
    connections_.emplace_back([this, fd] { Connection(fd, *this).Run(); });
  }
}

}  // namespace uaserver
