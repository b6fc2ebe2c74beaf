// A secure channel over opc.tcp (OPC 10000-6 §6.7, §7.1): HEL/ACK, OPN with token renewal, MSG
// requests matched to their answers by request id, CLO. A reader thread receives, reassembles
// and times out; a completion thread hands answers to their callbacks; senders run on the
// callers' threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "opcua/Chunks.h"
#include "opcua/Client.h"
#include "opcua/EndpointUrl.h"
#include "opcua/Failure.h"
#include "opcua/Messages.h"
#include "opcua/SecurityPolicy.h"
#include "opcua/SequenceNumbers.h"
#include "opcua/Socket.h"
#include "opcua/Transport.h"
#include "platform/ComError.h"

namespace opcua {

// The answer to one request: its body, or why there is none.
struct Reply {
  std::string body;
  std::optional<platform::ComError> error;
};

// A failure from below (a decoder, the framer) as a connection failure of this endpoint.
platform::ComError AsConnectionError(std::string_view endpoint, const platform::ComError& e);

// Fails with a connection failure when an answer carries another request's handle. A
// ServiceFault may carry 0: a server that could not read the request cannot know its handle.
void CheckRequestHandle(std::string_view endpoint, const std::string& what, uint32_t sent,
                        uint32_t answered, bool fault);

// The answer of a service to the request with handle `requestHandle`: its failure, a
// ServiceFault or a Bad service result as the status (named with `what`), bytes that do not
// decode or another request's handle as a connection failure.
template <class Response>
Response DecodeResponse(std::string_view endpoint, const std::string& what, uint32_t requestHandle,
                        const Reply& reply) {
  if (reply.error) throw *reply.error;
  StatusCode fault = status::kGood;
  Response response;
  try {
    if (MessageTypeId(reply.body) == ServiceFault::kTypeId) {
      const ResponseHeader header = DecodeMessage<ServiceFault>(reply.body).header;
      CheckRequestHandle(endpoint, what, requestHandle, header.requestHandle, true);
      fault = IsBad(header.serviceResult) ? header.serviceResult : status::kBadUnexpectedError;
    } else {
      response = DecodeMessage<Response>(reply.body);
      CheckRequestHandle(endpoint, what, requestHandle, response.header.requestHandle, false);
      fault = IsBad(response.header.serviceResult) ? response.header.serviceResult : fault;
    }
  } catch (const platform::ComError& e) {
    throw AsConnectionError(endpoint, e);
  } catch (const std::bad_alloc&) {
    throw StatusError(endpoint, "the answer to " + what + " does not fit in memory",
                      status::kBadOutOfMemory);
  }
  if (fault != status::kGood) throw StatusError(endpoint, what + " failed", fault);
  return response;
}

class SecureChannel {
 public:
  using Callback = std::function<void(Reply)>;

  // Connects, exchanges HEL/ACK and opens the channel with the policy (None by default); fails
  // with a connection failure (or the server's status) naming endpointUrl.
  static std::unique_ptr<SecureChannel> Open(
      const std::string& endpointUrl, const ClientOptions& options,
      std::unique_ptr<SecurityPolicy> policy = MakeSecurityPolicyNone());
  ~SecureChannel();
  SecureChannel(const SecureChannel&) = delete;
  SecureChannel& operator=(const SecureChannel&) = delete;

  // Sends a request body; `done` runs exactly once, with the answer or the failure: on the
  // completion thread in the order the answers arrived, or (for a failure of the connection or
  // one found before sending) on the thread that finds it. A request times out only when its
  // whole answer has not been read from the socket by its deadline, however long the callbacks
  // of other answers take. `what` names the request in failure descriptions.
  void Send(std::string body, Clock::time_point deadline, std::string what, Callback done);

  // CLO, then closes the connection; pending requests fail. Idempotent.
  void Close();

  bool connected() const;
  const std::string& endpoint() const { return endpoint_; }
  // The server's limits as its ACK stated them.
  const TransportLimits& serverLimits() const { return server_; }

 private:
  struct Pending {
    Clock::time_point deadline;
    std::string what;
    Callback done;
    bool onReader = false;  // the channel's own OPN, which must be applied before reading on
  };

  SecureChannel(std::string endpoint, const ClientOptions& options, Socket socket,
                std::unique_ptr<SecurityPolicy> policy);
  void Handshake(Clock::time_point deadline);
  // Reads the server's answer to Hello: its limits, or why it refused.
  void AcceptAcknowledge(std::string_view message, const TransportLimits& ours);
  // Both take the send lock, held, so that a caller can choose not to wait for it.
  void OpenChannel(std::unique_lock<std::mutex> sending, SecurityTokenRequestType type,
                   Clock::time_point deadline, Callback done);
  void AcceptToken(const Reply& reply);
  void SendChunks(std::unique_lock<std::mutex> sending, std::string_view messageType,
                  std::string body, Clock::time_point deadline, std::string what, Callback done);
  void ReaderLoop();
  // Reads and handles what the socket holds, up to a budget; true when it was emptied.
  bool ReceiveAvailable(std::vector<char>& buffer);
  void HandleMessage(std::string message);
  void ExpireRequests();
  void RenewIfDue();
  Clock::time_point NextWake();
  void Finish(uint32_t requestId, Reply reply);
  void FailAll(const platform::ComError& error);
  void CompletionLoop();
  void EndCompletions();

  const std::string endpoint_;
  const ClientOptions options_;
  Socket socket_;
  std::unique_ptr<SecurityPolicy> policy_;
  TransportLimits server_;
  size_t chunkSize_ = 0;

  // Keeps each message's chunks together on the wire and numbers them.
  std::mutex sendMutex_;
  uint32_t sequenceNumber_ = 1;

  mutable std::mutex mutex_;  // guards everything below
  uint32_t nextRequestId_ = 1;
  uint32_t channelId_ = 0;
  uint32_t tokenId_ = 0;
  uint32_t previousTokenId_ = 0;
  Clock::time_point renewAt_ = Clock::time_point::max();
  bool renewing_ = false;
  bool closing_ = false;
  std::optional<platform::ComError> broken_;
  std::map<uint32_t, Pending> pending_;

  // Reader thread only.
  MessageFramer framer_;
  MessageAssembler assembler_;
  Clock::time_point lastEmptied_ = Clock::now();
  SequenceCheck received_;
  std::thread reader_;

  // Callbacks of answers, run in order on the completion thread so that decoding a large answer
  // holds up neither reading, nor timeouts, nor renewal.
  std::mutex completionMutex_;
  std::condition_variable completionReady_;
  std::deque<std::function<void()>> completions_;
  bool completionsEnd_ = false;
  std::thread completer_;
};

}  // namespace opcua
