// The service messages the client sends and receives (OPC 10000-4 §5), with their binary
// encoding ids (OPC 10000-6 Annex A).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "opcua/NodeId.h"
#include "opcua/Types.h"

namespace opcua {

// Opens every request. Comparison is member by member, so each member's type must itself support
// ==.
struct RequestHeader {
  // Null until a session exists; afterwards it holds the authenticationToken from
  // CreateSessionResponse, which ties the request to that session.
  NodeId authenticationToken;
  DateTime timestamp = 0;
  // The server returns this number in the response header, which lets a client match answers to
  // requests.
  uint32_t requestHandle = 0;
  uint32_t returnDiagnostics = 0;
  std::string auditEntryId;
  // In milliseconds; 0 means no timeout hint.
  uint32_t timeoutHint = 0;
  ExtensionObject additionalHeader;
  bool operator==(const RequestHeader&) const = default;
};

// Opens every response, including ServiceFault, so the outcome can be read the same way for all of
// them.
struct ResponseHeader {
  DateTime timestamp = 0;
  uint32_t requestHandle = 0;
  // Covers the service call as a whole. Operations within it, such as single nodes of a read,
  // report their own status in the results.
  StatusCode serviceResult = status::kGood;
  DiagnosticInfo serviceDiagnostics;
  // DiagnosticInfo values refer to these strings by index, so the order matters.
  std::vector<std::string> stringTable;
  ExtensionObject additionalHeader;
  bool operator==(const ResponseHeader&) const = default;
};

// Sent in place of the expected response when a service fails, so a receiver must be ready for id
// 397 wherever it awaits another type.
struct ServiceFault {
  static constexpr uint32_t kTypeId = 397;
  ResponseHeader header;
};

struct GetEndpointsRequest {
  static constexpr uint32_t kTypeId = 428;
  RequestHeader header;
  std::string endpointUrl;
  std::vector<std::string> localeIds;
  std::vector<std::string> profileUris;
};

struct GetEndpointsResponse {
  static constexpr uint32_t kTypeId = 431;
  ResponseHeader header;
  std::vector<EndpointDescription> endpoints;
};

// Issue opens a new channel; Renew asks for a fresh token on an existing one. The numbers are sent
// on the wire as they stand.
enum class SecurityTokenRequestType : int32_t { Issue = 0, Renew = 1 };

struct OpenSecureChannelRequest {
  static constexpr uint32_t kTypeId = 446;
  RequestHeader header;
  uint32_t clientProtocolVersion = 0;
  SecurityTokenRequestType requestType = SecurityTokenRequestType::Issue;
  MessageSecurityMode securityMode = MessageSecurityMode::None;
  ByteString clientNonce;
  // In milliseconds, and only a wish: the server's decision comes back as revisedLifetime.
  uint32_t requestedLifetime = 0;
};

// The client has to renew before revisedLifetime has passed since the token was created.
struct ChannelSecurityToken {
  uint32_t channelId = 0;
  uint32_t tokenId = 0;
  DateTime createdAt = 0;
  uint32_t revisedLifetime = 0;  // milliseconds
};

struct OpenSecureChannelResponse {
  static constexpr uint32_t kTypeId = 449;
  ResponseHeader header;
  uint32_t serverProtocolVersion = 0;
  ChannelSecurityToken securityToken;
  ByteString serverNonce;
};

struct CloseSecureChannelRequest {
  static constexpr uint32_t kTypeId = 452;
  RequestHeader header;
};

struct SignedSoftwareCertificate {
  ByteString certificateData;
  ByteString signature;
};

struct SignatureData {
  std::string algorithm;
  ByteString signature;
};

struct CreateSessionRequest {
  static constexpr uint32_t kTypeId = 461;
  RequestHeader header;
  ApplicationDescription clientDescription;
  std::string serverUri;
  std::string endpointUrl;
  std::string sessionName;
  ByteString clientNonce;
  ByteString clientCertificate;
  double requestedSessionTimeout = 0;  // milliseconds
  // In bytes; 0 states no limit.
  uint32_t maxResponseMessageSize = 0;
};

struct CreateSessionResponse {
  static constexpr uint32_t kTypeId = 464;
  ResponseHeader header;
  NodeId sessionId;
  // Distinct from sessionId: this one goes into the header of later requests and should be kept
  // secret, while sessionId merely names the session.
  NodeId authenticationToken;
  // In milliseconds like the requested value, from which it may differ.
  double revisedSessionTimeout = 0;
  // The client signs over this nonce in ActivateSession, so it must be kept until then.
  ByteString serverNonce;
  ByteString serverCertificate;
  std::vector<EndpointDescription> serverEndpoints;
  std::vector<SignedSoftwareCertificate> serverSoftwareCertificates;
  SignatureData serverSignature;
  uint32_t maxRequestMessageSize = 0;
};

// policyId has to repeat that of a UserTokenPolicy offered by the chosen endpoint; the same holds
// for the other two tokens.
struct AnonymousIdentityToken {
  static constexpr uint32_t kTypeId = 321;
  std::string policyId;
};

// The password travels encrypted (OPC 10000-4 §7.41.2.2) unless encryptionAlgorithm is empty.
struct UserNameIdentityToken {
  static constexpr uint32_t kTypeId = 324;
  std::string policyId;
  std::string userName;
  ByteString password;
  std::string encryptionAlgorithm;
};

struct X509IdentityToken {
  static constexpr uint32_t kTypeId = 327;
  std::string policyId;
  ByteString certificateData;
};

// Needs a session made by CreateSession. userIdentityToken is filled with the result of
// EncodeExtensionObject.
struct ActivateSessionRequest {
  static constexpr uint32_t kTypeId = 467;
  RequestHeader header;
  SignatureData clientSignature;
  std::vector<SignedSoftwareCertificate> clientSoftwareCertificates;
  std::vector<std::string> localeIds;
  ExtensionObject userIdentityToken;
  SignatureData userTokenSignature;
};

struct ActivateSessionResponse {
  static constexpr uint32_t kTypeId = 470;
  ResponseHeader header;
  // Replaces the nonce from CreateSessionResponse for the next activation of this session.
  ByteString serverNonce;
  std::vector<StatusCode> results;
  std::vector<DiagnosticInfo> diagnosticInfos;
};

struct CloseSessionRequest {
  static constexpr uint32_t kTypeId = 473;
  RequestHeader header;
  // By default the session's subscriptions end with it.
  bool deleteSubscriptions = true;
};

struct CloseSessionResponse {
  static constexpr uint32_t kTypeId = 476;
  ResponseHeader header;
};

// Left at its defaults, with a null viewId, it stands for the whole address space rather than a
// view.
struct ViewDescription {
  NodeId viewId;
  DateTime timestamp = 0;
  uint32_t viewVersion = 0;
};

struct BrowseRequest {
  static constexpr uint32_t kTypeId = 527;
  RequestHeader header;
  ViewDescription view;
  // With 0 the client sets no limit; the server may still split the answer and return a
  // continuation point.
  uint32_t requestedMaxReferencesPerNode = 0;
  std::vector<BrowseDescription> nodesToBrowse;
};

struct BrowseResponse {
  static constexpr uint32_t kTypeId = 530;
  ResponseHeader header;
  std::vector<BrowseResult> results;
  std::vector<DiagnosticInfo> diagnosticInfos;
};

struct BrowseNextRequest {
  static constexpr uint32_t kTypeId = 533;
  RequestHeader header;
  // True frees the listed continuation points at the server without returning more references;
  // false fetches the next part for each.
  bool releaseContinuationPoints = false;
  std::vector<ByteString> continuationPoints;
};

struct BrowseNextResponse {
  static constexpr uint32_t kTypeId = 536;
  ResponseHeader header;
  std::vector<BrowseResult> results;
  std::vector<DiagnosticInfo> diagnosticInfos;
};

enum class TimestampsToReturn : int32_t { Source = 0, Server = 1, Both = 2, Neither = 3 };

struct ReadRequest {
  static constexpr uint32_t kTypeId = 631;
  RequestHeader header;
  // In milliseconds; 0 asks for a fresh value rather than a cached one.
  double maxAge = 0;
  // A caller who wants timestamps must say so, since the default asks for none.
  TimestampsToReturn timestampsToReturn = TimestampsToReturn::Neither;
  std::vector<ReadValueId> nodesToRead;
};

struct ReadResponse {
  static constexpr uint32_t kTypeId = 634;
  ResponseHeader header;
  // One entry per element of nodesToRead, in the same order, so results are matched by position.
  std::vector<DataValue> results;
  std::vector<DiagnosticInfo> diagnosticInfos;
};

// A message body: the NodeId of its binary encoding, then its fields.
template <class Message>
std::string EncodeMessage(const Message& message);

// The encoding id at the front of a body (a numeric NodeId of namespace 0), or 0 when it is
// another kind of NodeId; fails when the body does not start with a NodeId.
uint32_t MessageTypeId(std::string_view body);

// Decodes a whole body whose encoding id must be Message's; fails with ComError otherwise.
template <class Message>
Message DecodeMessage(std::string_view body);

// The body of a structure inside an ExtensionObject (the user identity token).
template <class Structure>
ExtensionObject EncodeExtensionObject(const Structure& value);

}  // namespace opcua
