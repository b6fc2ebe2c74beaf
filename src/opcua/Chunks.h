// The chunks of secure channel messages (OPC 10000-6 §6.7.2): building them within the peer's
// buffer size, reading them back, and putting the chunks of each request's answer together.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "opcua/SecurityPolicy.h"
#include "opcua/Transport.h"

namespace opcua {

// What identifies a chunk on the channel, besides its body.
struct ChunkAddress {
  uint32_t channelId = 0;
  uint32_t tokenId = 0;  // MSG and CLO only
  uint32_t requestId = 0;
};

// One received OPN, MSG or CLO chunk with its headers read and its security removed.
struct SecureChunk {
  std::string messageType;
  char chunkType = 'F';
  ChunkAddress address;
  std::string securityPolicyUri;  // OPN only
  uint32_t sequenceNumber = 0;
  std::string body;
};

// Splits a message body into chunks of at most chunkSize bytes ('C' ... 'F'), numbering them
// from sequenceNumber on (which is left at the next free number).
std::vector<std::string> BuildChunks(std::string_view messageType, const ChunkAddress& address,
                                     std::string_view body, size_t chunkSize,
                                     uint32_t& sequenceNumber, SecurityPolicy& policy);

// Reads one whole OPN, MSG or CLO message as framed by MessageFramer; fails with
// BadDecodingError when its headers do not fit.
SecureChunk ParseSecureChunk(std::string message, SecurityPolicy& policy);

// Collects the 'C' chunks of each request until its 'F' or 'A' chunk.
class MessageAssembler {
 public:
  // 0: no limit.
  MessageAssembler(uint32_t maxMessageSize, uint32_t maxChunkCount)
      : maxMessageSize_(maxMessageSize), maxChunkCount_(maxChunkCount) {}

  struct Outcome {
    enum class Kind { Partial, Complete, Aborted, TooLarge } kind = Kind::Partial;
    std::string body;      // Complete
    TransportError abort;  // Aborted
  };
  Outcome Add(SecureChunk chunk);
  // Drops what has been collected for a request (its caller gave up on it).
  void Forget(uint32_t requestId) { partial_.erase(requestId); }

 private:
  struct Partial {
    std::string body;
    uint32_t chunks = 0;
  };
  uint32_t maxMessageSize_;
  uint32_t maxChunkCount_;
  std::map<uint32_t, Partial> partial_;
};

}  // namespace opcua
