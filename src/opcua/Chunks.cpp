// This file implements the building, reading and reassembly of secure channel chunks.
#include "opcua/Chunks.h"

#include "opcua/BinaryReader.h"
#include "opcua/BinaryWriter.h"
#include "platform/ComError.h"

namespace opcua {

namespace {

// Splits outgoing message bodies into secured chunks and turns received chunks back into bodies.
// Both directions share one layout: plain headers, then a sequence header and the body part, which
// the SecurityPolicy secures or unsecures from the offset where the plain headers end. OPN chunks
// carry the policy URI and certificate fields where others carry a token id. MessageAssembler then
// joins the parsed bodies by request id until a final or abort chunk arrives, or a limit is
// passed.
constexpr size_t kSequenceHeaderSize = 8;

bool IsAsymmetric(std::string_view messageType) { return messageType == "OPN"; }

// Message header, channel id and security header: everything before the sequence header.
void WriteHeaders(BinaryWriter& w, std::string_view messageType, char chunkType,
                  const ChunkAddress& address, const SecurityPolicy& policy) {
  w.WriteRaw(messageType);
  w.WriteByte(static_cast<uint8_t>(chunkType));
  w.WriteUInt32(0);  // size, patched when the chunk is complete
  w.WriteUInt32(address.channelId);
  if (IsAsymmetric(messageType)) {
    w.WriteString(policy.uri());
    const ByteString certificate = policy.localCertificate();
    const ByteString thumbprint = policy.remoteCertificateThumbprint();
    certificate.empty() ? w.WriteNullString() : w.WriteString(certificate);
    thumbprint.empty() ? w.WriteNullString() : w.WriteString(thumbprint);
  } else {
    w.WriteUInt32(address.tokenId);
  }
}

}  // namespace

std::vector<std::string> BuildChunks(std::string_view messageType, const ChunkAddress& address,
                                     std::string_view body, size_t chunkSize,
                                     uint32_t& sequenceNumber, SecurityPolicy& policy) {
  const bool asymmetric = IsAsymmetric(messageType);
  // Writes the headers once just to measure them. Their length does not depend on the chunk type,
  // so the result holds for each chunk below; outside OPN it is 3 + 1 + 4 + 4 + 4 = 16 bytes.
  BinaryWriter probe;
  WriteHeaders(probe, messageType, 'F', address, policy);
  const size_t securedFrom = probe.size();
  const size_t capacity =
      policy.MaxBodySize(chunkSize, securedFrom + kSequenceHeaderSize, asymmetric);
  // A zero capacity would make the loop below take empty parts forever.
  if (capacity == 0) {
    throw platform::ComError(static_cast<int32_t>(status::kBadTcpInternalError),
                             u"BadTcpInternalError (0x80820000): no room for a body in a chunk");
  }
  std::vector<std::string> chunks;
  // The body is tested at the end, so an empty one still yields a single 'F' chunk. With a
  // capacity of 100, a 250-byte body gives 100 'C', 100 'C' and 50 'F', while 200 bytes give 100
  // 'C' and 100 'F'.
  do {
    const std::string_view part = body.substr(0, capacity);
    body.remove_prefix(part.size());
    BinaryWriter w;
    WriteHeaders(w, messageType, body.empty() ? 'F' : 'C', address, policy);
    w.WriteUInt32(sequenceNumber++);
    w.WriteUInt32(address.requestId);
    w.WriteRaw(part);
    // The size field sits at offset 4, after the three-letter type and the chunk type.
    w.PatchUInt32(4, static_cast<uint32_t>(w.size()));
    std::string chunk = w.Take();
    policy.Secure(chunk, securedFrom, asymmetric);
    chunks.push_back(std::move(chunk));
  } while (!body.empty());
  return chunks;
}

SecureChunk ParseSecureChunk(std::string message, SecurityPolicy& policy) {
  SecureChunk chunk;
  size_t securedFrom = 0;
  {
    BinaryReader r(message);
    chunk.messageType = std::string(r.ReadRaw(3));
    chunk.chunkType = static_cast<char>(r.ReadByte());
    r.ReadUInt32();  // size: the framer has checked it
    chunk.address.channelId = r.ReadUInt32();
    if (IsAsymmetric(chunk.messageType)) {
      chunk.securityPolicyUri = r.ReadString();
      r.ReadString();  // sender certificate
      r.ReadString();  // receiver certificate thumbprint
    } else {
      chunk.address.tokenId = r.ReadUInt32();
    }
    securedFrom = r.offset();
  }
  // The first reader's scope has ended, so no reader still views the string handed over here. The
  // returned end bounds the second reader, which keeps anything behind it out of the body.
  const size_t end = policy.Unsecure(message, securedFrom, IsAsymmetric(chunk.messageType));
  BinaryReader r(std::string_view(message).substr(0, end));
  r.ReadRaw(securedFrom);
  chunk.sequenceNumber = r.ReadUInt32();
  chunk.address.requestId = r.ReadUInt32();
  chunk.body = std::string(r.ReadRaw(r.remaining()));
  return chunk;
}

MessageAssembler::Outcome MessageAssembler::Add(SecureChunk chunk) {
  const uint32_t id = chunk.address.requestId;
  Outcome outcome;
  // An abort discards the collected parts; its own body holds the error, not message data.
  if (chunk.chunkType == 'A') {
    partial_.erase(id);
    outcome.kind = Outcome::Kind::Aborted;
    outcome.abort = DecodeTransportError(chunk.body);
    return outcome;
  }
  Partial& partial = partial_[id];
  partial.chunks += 1;
  // Tested before appending, so a stored body does not grow past the limit. With a maximum of 3
  // chunks, the fourth drops the request.
  if ((maxChunkCount_ != 0 && partial.chunks > maxChunkCount_) ||
      (maxMessageSize_ != 0 && partial.body.size() + chunk.body.size() > maxMessageSize_)) {
    partial_.erase(id);
    outcome.kind = Outcome::Kind::TooLarge;
    return outcome;
  }
  partial.body += chunk.body;
  if (chunk.chunkType == 'C') return outcome;
  outcome.kind = Outcome::Kind::Complete;
  // Moved out before the erase, which destroys the entry that partial refers to.
  outcome.body = std::move(partial.body);
  partial_.erase(id);
  return outcome;
}

}  // namespace opcua
