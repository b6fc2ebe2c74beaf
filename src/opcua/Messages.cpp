// This file implements the binary encoding of the service messages: one list of fields per
// structure serves both directions.
#include "opcua/Messages.h"

#include <algorithm>
#include <type_traits>

#include "opcua/BinaryReader.h"
#include "opcua/BinaryWriter.h"

namespace opcua {

namespace {

// Writes fields; the structures' Fields lists call it once per field.
struct Out {
  // Both directions declare this flag so that Ref can pick const or mutable access for a Fields
  // list at compile time; no branch on it runs.
  static constexpr bool kWrites = true;
  BinaryWriter& w;

  void operator()(const bool& v) { w.WriteBoolean(v); }
  void operator()(const uint8_t& v) { w.WriteByte(v); }
  void operator()(const uint16_t& v) { w.WriteUInt16(v); }
  void operator()(const int32_t& v) { w.WriteInt32(v); }
  void operator()(const uint32_t& v) { w.WriteUInt32(v); }
  void operator()(const int64_t& v) { w.WriteInt64(v); }
  void operator()(const double& v) { w.WriteDouble(v); }
  void operator()(const std::string& v) { w.WriteString(v); }
  void operator()(const NodeId& v) { w.WriteNodeId(v); }
  void operator()(const ExpandedNodeId& v) { w.WriteExpandedNodeId(v); }
  void operator()(const QualifiedName& v) { w.WriteQualifiedName(v); }
  void operator()(const LocalizedText& v) { w.WriteLocalizedText(v); }
  void operator()(const ExtensionObject& v) { w.WriteExtensionObject(v); }
  void operator()(const DataValue& v) { w.WriteDataValue(v); }
  void operator()(const DiagnosticInfo& v) { w.WriteDiagnosticInfo(v); }
  // Enumerations travel as Int32 (OPC 10000-6 §5.2.4).
  template <class E>
  requires std::is_enum_v<E>
  void operator()(const E& v) { w.WriteInt32(static_cast<int32_t>(v)); }
  // More specialized than the plain T overload below, so a vector comes here and not to Fields.
  // Each element goes back through the whole overload set, which lets vectors of strings,
  // enumerations or structures share this one loop.
  template <class T>
  void operator()(const std::vector<T>& v) {
    w.WriteArrayLength(v.size());
    for (const T& element : v) (*this)(element);
  }
  // The fallback for structures. A non-template overload wins over it on an equal match, and the
  // enumeration overload wins by its constraint. An unlisted scalar such as float also lands here,
  // as an exact match, and fails to compile for want of a Fields list instead of being silently
  // converted to double.
  template <class T>
  void operator()(const T& v) {
    // Fields is declared further down and found only at instantiation, by argument-dependent
    // lookup. That works because Out and In sit in the same unnamed namespace as the Fields
    // templates; moving either elsewhere would break the lookup.
    Fields(*this, v);
  }
};

// Reads fields into the structure, in the same order.
struct In {
  // Selects T& in Ref, so the same Fields list that hands Out const members hands this reader
  // members it can assign to.
  static constexpr bool kWrites = false;
  BinaryReader& r;

  void operator()(bool& v) { v = r.ReadBoolean(); }
  void operator()(uint8_t& v) { v = r.ReadByte(); }
  void operator()(uint16_t& v) { v = r.ReadUInt16(); }
  void operator()(int32_t& v) { v = r.ReadInt32(); }
  void operator()(uint32_t& v) { v = r.ReadUInt32(); }
  void operator()(int64_t& v) { v = r.ReadInt64(); }
  void operator()(double& v) { v = r.ReadDouble(); }
  void operator()(std::string& v) { v = r.ReadString(); }
  void operator()(NodeId& v) { v = r.ReadNodeId(); }
  void operator()(ExpandedNodeId& v) { v = r.ReadExpandedNodeId(); }
  void operator()(QualifiedName& v) { v = r.ReadQualifiedName(); }
  void operator()(LocalizedText& v) { v = r.ReadLocalizedText(); }
  void operator()(ExtensionObject& v) { v = r.ReadExtensionObject(); }
  void operator()(DataValue& v) { v = r.ReadDataValue(); }
  void operator()(DiagnosticInfo& v) { v = r.ReadDiagnosticInfo(); }
  // The number is cast without being compared with the named enumerators, so a value the
  // enumeration does not name is kept as it came. A switch over a decoded enumeration needs a path
  // for such values.
  template <class E>
  requires std::is_enum_v<E>
  void operator()(E& v) { v = static_cast<E>(r.ReadInt32()); }
  // The length is believed only as far as the bytes left could hold: every element takes a byte
  // at least, and the room reserved stays within twice the bytes left, so a lying length costs
  // no more than the message itself.
  template <class T>
  void operator()(std::vector<T>& v) {
    // The count comes from the message itself, so it bounds the loop but must not size the
    // allocation alone.
    const size_t n = r.ReadArrayLength();
    // Decoding into a vector that already holds elements replaces them; without this the new ones
    // would be appended.
    v.clear();
    // With 100 bytes left and a 32-byte T this reserves at most 200 / 32 + 1 = 7 elements: a count
    // of 3 reserves 3, a count of 1,000,000 reserves 7. The 1 keeps room for an element when the
    // division gives 0. Longer vectors simply grow as elements arrive.
    v.reserve(std::min(n, 2 * r.remaining() / sizeof(T) + 1));
    // The element is created first and filled in place, so structures are decoded without a
    // temporary copy.
    for (size_t i = 0; i < n; ++i) (*this)(v.emplace_back());
  }
  // Chosen for structures by the same overload rules as in Out. The two overload sets must cover
  // the same types, or a list would compile in one direction only.
  template <class T>
  void operator()(T& v) {
    Fields(*this, v);
  }
};

// Makes one Fields template serve both directions: const T& for Out, T& for In. T cannot be
// deduced through this alias, so C is deduced from the first argument alone and the structure's
// type then selects the overload.
template <class C, class T>
using Ref = std::conditional_t<C::kWrites, const T&, T&>;

// The order of the calls is the wire order. The encoding carries no field names or tags, so a
// swapped, added or dropped line shifts everything after it. Since both directions share the list,
// a round trip through this code would still succeed after such a mistake; only bytes from another
// implementation reveal it.
template <class C>
void Fields(C& c, Ref<C, RequestHeader> m) {
  c(m.authenticationToken);
  c(m.timestamp);
  c(m.requestHandle);
  c(m.returnDiagnostics);
  c(m.auditEntryId);
  c(m.timeoutHint);
  c(m.additionalHeader);
}

template <class C>
void Fields(C& c, Ref<C, ResponseHeader> m) {
  c(m.timestamp);
  c(m.requestHandle);
  c(m.serviceResult);
  c(m.serviceDiagnostics);
  c(m.stringTable);
  c(m.additionalHeader);
}

// A fault has no fields beyond the response header; the cause is in the header's serviceResult.
template <class C>
void Fields(C& c, Ref<C, ServiceFault> m) {
  c(m.header);
}

template <class C>
void Fields(C& c, Ref<C, ApplicationDescription> m) {
  c(m.applicationUri);
  c(m.productUri);
  c(m.applicationName);
  c(m.applicationType);
  c(m.gatewayServerUri);
  c(m.discoveryProfileUri);
  c(m.discoveryUrls);
}

template <class C>
void Fields(C& c, Ref<C, UserTokenPolicy> m) {
  c(m.policyId);
  c(m.tokenType);
  c(m.issuedTokenType);
  c(m.issuerEndpointUrl);
  c(m.securityPolicyUri);
}

// Nested structures and vectors of them need no special treatment: server and userIdentityTokens
// come back to the Fields lists for their own types.
template <class C>
void Fields(C& c, Ref<C, EndpointDescription> m) {
  c(m.endpointUrl);
  c(m.server);
  c(m.serverCertificate);
  c(m.securityMode);
  c(m.securityPolicyUri);
  c(m.userIdentityTokens);
  c(m.transportProfileUri);
  c(m.securityLevel);
}

template <class C>
void Fields(C& c, Ref<C, GetEndpointsRequest> m) {
  c(m.header);
  c(m.endpointUrl);
  c(m.localeIds);
  c(m.profileUris);
}

template <class C>
void Fields(C& c, Ref<C, GetEndpointsResponse> m) {
  c(m.header);
  c(m.endpoints);
}

template <class C>
void Fields(C& c, Ref<C, OpenSecureChannelRequest> m) {
  c(m.header);
  c(m.clientProtocolVersion);
  c(m.requestType);
  c(m.securityMode);
  c(m.clientNonce);
  c(m.requestedLifetime);
}

// Stands inside OpenSecureChannelResponse with neither an id nor a length in front, unlike a
// structure wrapped in an ExtensionObject.
template <class C>
void Fields(C& c, Ref<C, ChannelSecurityToken> m) {
  c(m.channelId);
  c(m.tokenId);
  c(m.createdAt);
  c(m.revisedLifetime);
}

template <class C>
void Fields(C& c, Ref<C, OpenSecureChannelResponse> m) {
  c(m.header);
  c(m.serverProtocolVersion);
  c(m.securityToken);
  c(m.serverNonce);
}

template <class C>
void Fields(C& c, Ref<C, CloseSecureChannelRequest> m) {
  c(m.header);
}

template <class C>
void Fields(C& c, Ref<C, SignedSoftwareCertificate> m) {
  c(m.certificateData);
  c(m.signature);
}

template <class C>
void Fields(C& c, Ref<C, SignatureData> m) {
  c(m.algorithm);
  c(m.signature);
}

template <class C>
void Fields(C& c, Ref<C, CreateSessionRequest> m) {
  c(m.header);
  c(m.clientDescription);
  c(m.serverUri);
  c(m.endpointUrl);
  c(m.sessionName);
  c(m.clientNonce);
  c(m.clientCertificate);
  c(m.requestedSessionTimeout);
  c(m.maxResponseMessageSize);
}

template <class C>
void Fields(C& c, Ref<C, CreateSessionResponse> m) {
  c(m.header);
  c(m.sessionId);
  c(m.authenticationToken);
  c(m.revisedSessionTimeout);
  c(m.serverNonce);
  c(m.serverCertificate);
  c(m.serverEndpoints);
  c(m.serverSoftwareCertificates);
  c(m.serverSignature);
  c(m.maxRequestMessageSize);
}

// This list and the two token lists after it have no header, because tokens are not messages:
// EncodeExtensionObject runs them to make the body of a wrapped structure.
template <class C>
void Fields(C& c, Ref<C, AnonymousIdentityToken> m) {
  c(m.policyId);
}

template <class C>
void Fields(C& c, Ref<C, UserNameIdentityToken> m) {
  c(m.policyId);
  c(m.userName);
  c(m.password);
  c(m.encryptionAlgorithm);
}

template <class C>
void Fields(C& c, Ref<C, X509IdentityToken> m) {
  c(m.policyId);
  c(m.certificateData);
}

// userIdentityToken is already encoded when it gets here. It takes the ExtensionObject overload,
// so this list does not depend on which kind of token is inside.
template <class C>
void Fields(C& c, Ref<C, ActivateSessionRequest> m) {
  c(m.header);
  c(m.clientSignature);
  c(m.clientSoftwareCertificates);
  c(m.localeIds);
  c(m.userIdentityToken);
  c(m.userTokenSignature);
}

template <class C>
void Fields(C& c, Ref<C, ActivateSessionResponse> m) {
  c(m.header);
  c(m.serverNonce);
  c(m.results);
  c(m.diagnosticInfos);
}

template <class C>
void Fields(C& c, Ref<C, CloseSessionRequest> m) {
  c(m.header);
  c(m.deleteSubscriptions);
}

// A structure with only a header still needs its own list, since the fallback overload finds lists
// by exact structure.
template <class C>
void Fields(C& c, Ref<C, CloseSessionResponse> m) {
  c(m.header);
}

template <class C>
void Fields(C& c, Ref<C, ViewDescription> m) {
  c(m.viewId);
  c(m.timestamp);
  c(m.viewVersion);
}

template <class C>
void Fields(C& c, Ref<C, BrowseDescription> m) {
  c(m.nodeId);
  c(m.direction);
  c(m.referenceTypeId);
  c(m.includeSubtypes);
  c(m.nodeClassMask);
  c(m.resultMask);
}

template <class C>
void Fields(C& c, Ref<C, ReferenceDescription> m) {
  c(m.referenceTypeId);
  c(m.isForward);
  c(m.nodeId);
  c(m.browseName);
  c(m.displayName);
  c(m.nodeClass);
  c(m.typeDefinition);
}

// Shared by the Browse and BrowseNext responses, so a change here alters both.
template <class C>
void Fields(C& c, Ref<C, BrowseResult> m) {
  c(m.status);
  c(m.continuationPoint);
  c(m.references);
}

template <class C>
void Fields(C& c, Ref<C, BrowseRequest> m) {
  c(m.header);
  c(m.view);
  c(m.requestedMaxReferencesPerNode);
  c(m.nodesToBrowse);
}

template <class C>
void Fields(C& c, Ref<C, BrowseResponse> m) {
  c(m.header);
  c(m.results);
  c(m.diagnosticInfos);
}

template <class C>
void Fields(C& c, Ref<C, BrowseNextRequest> m) {
  c(m.header);
  c(m.releaseContinuationPoints);
  c(m.continuationPoints);
}

template <class C>
void Fields(C& c, Ref<C, BrowseNextResponse> m) {
  c(m.header);
  c(m.results);
  c(m.diagnosticInfos);
}

template <class C>
void Fields(C& c, Ref<C, ReadValueId> m) {
  c(m.nodeId);
  c(m.attributeId);
  c(m.indexRange);
  c(m.dataEncoding);
}

// timestampsToReturn goes out through the enumeration overload as four bytes, and nodesToRead as a
// length followed by the ReadValueId fields of each element.
template <class C>
void Fields(C& c, Ref<C, ReadRequest> m) {
  c(m.header);
  c(m.maxAge);
  c(m.timestampsToReturn);
  c(m.nodesToRead);
}

template <class C>
void Fields(C& c, Ref<C, ReadResponse> m) {
  c(m.header);
  c(m.results);
  c(m.diagnosticInfos);
}

}  // namespace

// The id is written first so that a receiver can tell the type before it decodes any field. A
// ReadRequest, for example, starts with the NodeId i=631, followed by its request header.
template <class Message>
std::string EncodeMessage(const Message& message) {
  BinaryWriter w;
  w.WriteNodeId(NodeId(0, Message::kTypeId));
  Out out{w};
  out(message);
  return w.Take();
}

// Lets a caller look at the type before choosing a DecodeMessage instance, for instance to tell a
// ServiceFault (397) from the response it waits for. It uses its own reader, so the body can be
// decoded from the start afterwards.
uint32_t MessageTypeId(std::string_view body) {
  BinaryReader r(body);
  NodeId id = r.ReadNodeId();
  // Null when the identifier is a string, GUID or opaque one; such ids, and numeric ones of other
  // namespaces, give 0.
  const auto* n = std::get_if<uint32_t>(&id.identifier);
  return id.namespaceIndex == 0 && n ? *n : 0;
}

template <class Message>
Message DecodeMessage(std::string_view body) {
  BinaryReader r(body);
  const NodeId id = r.ReadNodeId();
  // Checked before any field is read: with another type's body the list would interpret bytes at
  // the wrong places and could yield plausible nonsense.
  if (id != NodeId(0, Message::kTypeId)) {
    r.Fail("a message of type " + ToString(id) + " where i=" + std::to_string(Message::kTypeId) +
           " was expected");
  }
  Message message;
  In in{r};
  in(message);
  return message;
}

// Unlike EncodeMessage, it puts no id into the bytes. The id goes into the ExtensionObject's own
// type field, so writing it here too would shift the structure's fields.
template <class Structure>
ExtensionObject EncodeExtensionObject(const Structure& value) {
  BinaryWriter w;
  Out out{w};
  out(value);
  return ExtensionObject{NodeId(0, Structure::kTypeId), ExtensionObject::Body::Binary, w.Take()};
}

// The template is defined in this file, so other files can link only to the instances named here.
// A new token type needs a Fields list, a kTypeId and a line like these.
template ExtensionObject EncodeExtensionObject(const AnonymousIdentityToken&);
template ExtensionObject EncodeExtensionObject(const UserNameIdentityToken&);
template ExtensionObject EncodeExtensionObject(const X509IdentityToken&);

// Both directions of every message: the client uses one, test peers and the fuzz target the other.
#define OPCUA_MESSAGE(M)                           \
  template std::string EncodeMessage<M>(const M&); \
  template M DecodeMessage<M>(std::string_view);
// A new message needs a line here as well as its Fields list; without it callers compile against
// the header but fail to link.
OPCUA_MESSAGE(ServiceFault)
OPCUA_MESSAGE(GetEndpointsRequest)
OPCUA_MESSAGE(GetEndpointsResponse)
OPCUA_MESSAGE(OpenSecureChannelRequest)
OPCUA_MESSAGE(OpenSecureChannelResponse)
OPCUA_MESSAGE(CloseSecureChannelRequest)
OPCUA_MESSAGE(CreateSessionRequest)
OPCUA_MESSAGE(CreateSessionResponse)
OPCUA_MESSAGE(ActivateSessionRequest)
OPCUA_MESSAGE(ActivateSessionResponse)
OPCUA_MESSAGE(CloseSessionRequest)
OPCUA_MESSAGE(CloseSessionResponse)
OPCUA_MESSAGE(BrowseRequest)
OPCUA_MESSAGE(BrowseResponse)
OPCUA_MESSAGE(BrowseNextRequest)
OPCUA_MESSAGE(BrowseNextResponse)
OPCUA_MESSAGE(ReadRequest)
OPCUA_MESSAGE(ReadResponse)
#undef OPCUA_MESSAGE

}  // namespace opcua
