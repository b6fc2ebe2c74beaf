// This file implements a fuzz target for the OPC UA decoder: arbitrary bytes as a received
// chunk stream (framing, secure headers, reassembly, the answers inside) and as the fields of
// each message type, and as the text of a NodeId and of an endpoint URL. No input may crash; what
// decodes or parses must come back the same through its encoding or text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "opcua/BinaryWriter.h"
#include "opcua/Chunks.h"
#include "opcua/EndpointUrl.h"
#include "opcua/Messages.h"
#include "opcua/SecurityPolicy.h"
#include "opcua/Transport.h"
#include "platform/ComError.h"

namespace {

using namespace opcua;

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const platform::ComError&) {
  }
}

// Decodes body as Message; what decodes must survive a round trip unchanged.
template <class Message>
void DecodeAs(std::string_view body) {
  Try([&] {
    const Message message = DecodeMessage<Message>(body);
    const std::string again = EncodeMessage(message);
    if (EncodeMessage(DecodeMessage<Message>(again)) != again) std::abort();
  });
}

template <class... Messages>
void DecodeAsEach(std::string_view body) {
  (DecodeAs<Messages>(body), ...);
}

void DecodeAnswer(std::string_view body) {
  DecodeAsEach<ServiceFault, GetEndpointsResponse, OpenSecureChannelResponse, CreateSessionResponse,
               ActivateSessionResponse, CloseSessionResponse, BrowseResponse, BrowseNextResponse,
               ReadResponse>(body);
}

// The bytes as the fields of every message: the encoding id of each put in front.
void DecodeFieldsOfEach(std::string_view fields) {
  for (uint32_t id :
       {ServiceFault::kTypeId, GetEndpointsResponse::kTypeId, OpenSecureChannelResponse::kTypeId,
        CreateSessionResponse::kTypeId, ActivateSessionResponse::kTypeId, BrowseResponse::kTypeId,
        BrowseNextResponse::kTypeId, ReadResponse::kTypeId}) {
    BinaryWriter w;
    w.WriteNodeId(NodeId(0, id));
    w.WriteRaw(fields);
    DecodeAnswer(w.bytes());
  }
}

void DecodeStream(std::string_view bytes) {
  Try([&] {
    auto policy = MakeSecurityPolicyNone();
    MessageFramer framer(1 << 16);
    MessageAssembler assembler(1 << 20, 64);
    framer.Append(bytes);
    while (std::optional<std::string> message = framer.Next()) {
      const TransportHeader header = ReadTransportHeader(*message);
      const std::string_view body = std::string_view(*message).substr(kTransportHeaderSize);
      if (header.messageType == "ACK") {
        Try([&] { DecodeAcknowledge(*message); });
      } else if (header.messageType == "ERR") {
        Try([&] { DecodeTransportError(body); });
      } else if (header.messageType == "MSG" || header.messageType == "OPN" ||
                 header.messageType == "CLO") {
        MessageAssembler::Outcome outcome = assembler.Add(ParseSecureChunk(*message, *policy));
        if (outcome.kind == MessageAssembler::Outcome::Kind::Complete) DecodeAnswer(outcome.body);
      }
    }
  });
}

// Item IDs come from the host's files and users: their text form must parse safely too.
void ParseTexts(std::string_view text) {
  Try([&] {
    const ExpandedNodeId id = ParseExpandedNodeId(text);
    if (ParseExpandedNodeId(ToString(id)) != id) std::abort();
  });
  Try([&] {
    const EndpointUrl url = ParseEndpointUrl(text);
    const EndpointUrl again = ParseEndpointUrl(url.ToString());
    if (again.host != url.host || again.port != url.port || again.path != url.path) std::abort();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DecodeStream(bytes);
  DecodeAnswer(bytes);
  DecodeFieldsOfEach(bytes);
  ParseTexts(bytes);
  return 0;
}
