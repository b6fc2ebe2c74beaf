// An OPC UA client over opc.tcp, with or without signing and encryption: one secure channel,
// one session.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "opcua/Failure.h"
#include "opcua/NodeId.h"
#include "opcua/Security.h"
#include "opcua/Types.h"

namespace opcua {

struct ClientOptions {
  // Every request fails with BadTimeout when no answer came within this time.
  std::chrono::milliseconds requestTimeout{10000};
  // TCP connect plus HEL/ACK.
  std::chrono::milliseconds connectTimeout{5000};
  // What we offer in HEL; the server's ACK may lower them.
  uint32_t receiveBufferSize = 65536;
  uint32_t sendBufferSize = 65536;
  // The largest response we accept, in bytes and in chunks.
  uint32_t maxMessageSize = 16 * 1024 * 1024;
  uint32_t maxChunkCount = 4096;
  // Secure channel token lifetime asked for; it is renewed at 75 % of what the server grants.
  std::chrono::milliseconds channelLifetime{3600000};
  std::chrono::milliseconds sessionTimeout{600000};
  std::string applicationName = "OPC Item Browser";
  // Sent on endpoints without security; a signing one sends its certificate's.
  std::string applicationUri = "urn:opc-item-browser:client";
  std::string sessionName = "OPC Item Browser";
  SecurityOptions security;
};

// Every call fails with platform::ComError whose description names the endpoint and the reason:
// kConnectionFailure for the connection (refused, unreachable, not resolved, no answer within
// the timeout, closed, bytes that do not decode); the UA StatusCode (as int32_t) when the
// server refused a service; BadSecurityPolicyRejected when the server offers no endpoint the
// client can use (the description lists what it offers). Thread-safe; several requests may be
// in flight at once. An idle session is kept alive with a read of the server state.
class Client {
 public:
  // Connect, GetEndpoints, choose the endpoint by options.security (see ChooseEndpoint); for a
  // signing one check the server's certificate and open a channel with its policy to the host
  // of endpointUrl; CreateSession, ActivateSession as the user; then read the namespace array.
  static std::unique_ptr<Client> Connect(const std::string& endpointUrl,
                                         const ClientOptions& options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Asynchronous services: the future holds the results in request order, or the failure.
  std::future<std::vector<BrowseResult>> Browse(std::vector<BrowseDescription> nodes,
                                                uint32_t maxReferencesPerNode);
  std::future<std::vector<BrowseResult>> BrowseNext(std::vector<ByteString> continuationPoints,
                                                    bool release);
  std::future<std::vector<DataValue>> Read(std::vector<ReadValueId> nodes);

  // Blocking convenience: one attribute of one node (the DataValue may carry a Bad status).
  DataValue ReadAttribute(const NodeId& node, uint32_t attributeId = attr::kValue);

  // The server's namespace array (i=2255), read while connecting; index 0 is the UA namespace.
  const std::vector<std::string>& namespaceArray() const;
  // Read on first use and kept; a limit the server does not state is 0.
  OperationLimits operationLimits();
  // The URL given to Connect, the endpoint chosen from the server's list, and the URL the
  // session's channel is connected to (the host of the first, the port and path of the second).
  const std::string& endpointUrl() const;
  const EndpointDescription& endpoint() const;
  const std::string& channelUrl() const;
  // False once Close was called or the connection broke.
  bool connected() const;

  // CloseSession, CloseSecureChannel, close the socket; idempotent; also done by the destructor.
  // Requests still pending fail with kConnectionFailure.
  void Close();

  class Impl;

 private:
  explicit Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// GetEndpoints alone, on a secure channel of its own (for tools that list a server's endpoints).
std::vector<EndpointDescription> GetEndpoints(const std::string& endpointUrl,
                                              const ClientOptions& options = {});

}  // namespace opcua
