// This file implements the opc.tcp transport messages and the framing of the byte stream.
#include "opcua/Transport.h"

#include "opcua/BinaryReader.h"
#include "opcua/BinaryWriter.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcua {

namespace {

// MessageFramer::Next rejects a header whose three letters are not listed here, so a new message
// type has to be added first.
constexpr std::string_view kKnownTypes[] = {"HEL", "ACK", "ERR", "RHE", "MSG", "OPN", "CLO"};

// Joins the name of the code and the reason, as in "BadTcpMessageTypeInvalid (0x807E0000): ...".
// The cast keeps the bits, so a Bad code becomes a negative number.
[[noreturn]] void FailFrame(StatusCode status, const std::string& why) {
  throw platform::ComError(static_cast<int32_t>(status),
                           platform::FromUtf8(StatusCodeText(status) + ": " + why));
}

// Writes the header with a size patched in once the body is known.
std::string Framed(std::string_view type, const BinaryWriter& body) {
  BinaryWriter w;
  w.WriteRaw(type);
  w.WriteByte('F');
  // The size counts the header too: an ACK body of five 32-bit numbers is 20 bytes, so 28 is
  // written.
  w.WriteUInt32(static_cast<uint32_t>(kTransportHeaderSize + body.size()));
  w.WriteRaw(body.bytes());
  return w.Take();
}

// The order on the wire, shared by HEL and ACK. DecodeAcknowledge reads the same order, so both
// must change together.
void WriteLimits(BinaryWriter& w, const TransportLimits& limits) {
  w.WriteUInt32(0);  // protocol version
  w.WriteUInt32(limits.receiveBufferSize);
  w.WriteUInt32(limits.sendBufferSize);
  w.WriteUInt32(limits.maxMessageSize);
  w.WriteUInt32(limits.maxChunkCount);
}

}  // namespace

std::string EncodeHello(const TransportLimits& ours, std::string_view endpointUrl) {
  BinaryWriter w;
  WriteLimits(w, ours);
  w.WriteString(endpointUrl);
  return Framed("HEL", w);
}

std::string EncodeAcknowledge(const TransportLimits& limits) {
  BinaryWriter w;
  WriteLimits(w, limits);
  return Framed("ACK", w);
}

std::string EncodeError(const TransportError& error) {
  BinaryWriter w;
  w.WriteUInt32(error.status);
  w.WriteString(error.reason);
  return Framed("ERR", w);
}

TransportLimits DecodeAcknowledge(std::string_view message) {
  // Skips the header. The min keeps substr from throwing on a message shorter than 8 bytes; the
  // reader then starts with no bytes and the reads below fail.
  BinaryReader r(message.substr(std::min(message.size(), kTransportHeaderSize)));
  r.ReadUInt32();  // protocol version: the server's, never above ours
  TransportLimits limits;
  limits.receiveBufferSize = r.ReadUInt32();
  limits.sendBufferSize = r.ReadUInt32();
  limits.maxMessageSize = r.ReadUInt32();
  limits.maxChunkCount = r.ReadUInt32();
  return limits;
}

// Expects the body without the 8-byte header, unlike DecodeAcknowledge, which takes the whole
// message.
TransportError DecodeTransportError(std::string_view body) {
  BinaryReader r(body);
  TransportError error;
  error.status = r.ReadUInt32();
  error.reason = r.ReadString();
  return error;
}

// Reads 3 + 1 + 4 = 8 bytes without judging them; Next does the checks. messageType does not own
// its letters, so use it only while the message's bytes exist.
TransportHeader ReadTransportHeader(std::string_view message) {
  BinaryReader r(message);
  TransportHeader header;
  header.messageType = r.ReadRaw(3);
  header.chunkType = static_cast<char>(r.ReadByte());
  header.size = r.ReadUInt32();
  return header;
}

// Call it after each Append until it returns nothing, as one read may bring several messages. With
// a 28-byte ACK and 5 more bytes buffered, the first call returns the ACK and moves start_ to 28;
// the second drops those 28 bytes, keeps the 5 and returns nothing.
std::optional<std::string> MessageFramer::Next() {
  const std::string_view pending = std::string_view(buffer_).substr(start_);
  if (pending.size() < kTransportHeaderSize) {
    buffer_.erase(0, start_);
    start_ = 0;
    return std::nullopt;
  }
  const TransportHeader header = ReadTransportHeader(pending);
  bool known = false;
  for (std::string_view type : kKnownTypes) known = known || header.messageType == type;
  if (!known || (header.chunkType != 'F' && header.chunkType != 'C' && header.chunkType != 'A')) {
    FailFrame(status::kBadTcpMessageTypeInvalid,
              "the server sent bytes that are no opc.tcp message");
  }
  // A size of 0 would otherwise leave start_ in place and yield empty messages without end.
  if (header.size < kTransportHeaderSize) {
    FailFrame(status::kBadTcpMessageTypeInvalid,
              "a message of " + std::to_string(header.size) + " bytes");
  }
  // Checked before the body is complete, so an oversized chunk is refused from its header instead
  // of being collected first. A size equal to maxSize_ passes.
  if (header.size > maxSize_) {
    FailFrame(status::kBadTcpMessageTooLarge, "a chunk of " + std::to_string(header.size) +
                                                  " bytes, above the agreed " +
                                                  std::to_string(maxSize_));
  }
  if (pending.size() < header.size) {
    buffer_.erase(0, start_);
    start_ = 0;
    return std::nullopt;
  }
  // A copy, because later calls to Append and Next change the buffer. start_ moves only here, so
  // after a failure the same bytes fail again.
  std::string message(pending.substr(0, header.size));
  start_ += header.size;
  return message;
}

}  // namespace opcua
