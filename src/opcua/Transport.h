// The opc.tcp transport messages (OPC 10000-6 §7.1.2): HEL, ACK, ERR, and the framing of a byte
// stream into whole messages by their 8-byte header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "opcua/Types.h"

namespace opcua {

inline constexpr size_t kTransportHeaderSize = 8;
// The smallest buffer a peer may offer (OPC 10000-6 §7.1.2.3).
inline constexpr uint32_t kMinBufferSize = 8192;

// Sizes of one side; 0 for maxMessageSize or maxChunkCount means no limit.
struct TransportLimits {
  uint32_t receiveBufferSize = 0;
  uint32_t sendBufferSize = 0;
  uint32_t maxMessageSize = 0;
  uint32_t maxChunkCount = 0;
  bool operator==(const TransportLimits&) const = default;
};

struct TransportError {
  StatusCode status = status::kGood;
  std::string reason;
};

// The HEL message with our limits.
std::string EncodeHello(const TransportLimits& ours, std::string_view endpointUrl);
// Fails with BadDecodingError when the ACK is malformed.
TransportLimits DecodeAcknowledge(std::string_view message);
// The body of an ERR message or of an abort chunk: Error and Reason.
TransportError DecodeTransportError(std::string_view body);
// Used by test peers: whole ACK and ERR messages.
std::string EncodeAcknowledge(const TransportLimits& limits);
std::string EncodeError(const TransportError& error);

// The three letters of a message's type ("HEL", "MSG", ...) and its chunk type ('F', 'C', 'A').
struct TransportHeader {
  std::string_view messageType;
  char chunkType = 'F';
  uint32_t size = 0;
};
TransportHeader ReadTransportHeader(std::string_view message);

// Cuts a received byte stream into whole messages. A header with an unknown type, a size below
// the header's or above maxSize fails with ComError (BadTcpMessageTypeInvalid,
// BadTcpMessageTooLarge).
class MessageFramer {
 public:
  explicit MessageFramer(uint32_t maxSize) : maxSize_(maxSize) {}
  void Append(std::string_view bytes) { buffer_.append(bytes); }
  std::optional<std::string> Next();
  void setMaxSize(uint32_t maxSize) { maxSize_ = maxSize; }

 private:
  uint32_t maxSize_;
  std::string buffer_;
  size_t start_ = 0;
};

}  // namespace opcua
