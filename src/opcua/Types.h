// The built-in data types of OPC UA (OPC 10000-6 §5.1.2) and the service structures the client
// uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "opcua/NodeId.h"

namespace opcua {

// Built-in type ids as they appear in a Variant's encoding mask (OPC 10000-6 §5.1.2).
enum class BuiltinType : uint8_t {
  // The numbers go over the wire, so they must not be renumbered. Null is also the type of a
  // default Variant.
  Null = 0,
  Boolean = 1,
  SByte = 2,
  Byte = 3,
  Int16 = 4,
  UInt16 = 5,
  Int32 = 6,
  UInt32 = 7,
  Int64 = 8,
  UInt64 = 9,
  Float = 10,
  Double = 11,
  String = 12,
  DateTime = 13,
  Guid = 14,
  // Shares std::string with String and XmlElement in Scalar, so only this id tells raw bytes from
  // text.
  ByteString = 15,
  XmlElement = 16,
  NodeId = 17,
  ExpandedNodeId = 18,
  StatusCode = 19,
  QualifiedName = 20,
  LocalizedText = 21,
  ExtensionObject = 22,
  DataValue = 23,
  Variant = 24,
  DiagnosticInfo = 25,
};

using StatusCode = uint32_t;
// 100-nanosecond intervals since 1601-01-01 UTC.
using DateTime = int64_t;
// Reads the system clock, so the result can jump when that clock is set. Deadlines use the steady
// Clock of Socket.h instead.
DateTime DateTimeNow();

// Tests the top bit alone. The two top bits hold the severity: 00 good, 01 uncertain, 10 bad.
inline bool IsBad(StatusCode s) { return (s & 0x80000000u) != 0; }
// Not the opposite of IsBad: 0x40000000 is uncertain, and both functions return false for it.
// Choose the test by how uncertain values should be treated.
inline bool IsGood(StatusCode s) { return (s & 0xC0000000u) == 0; }

namespace status {
inline constexpr StatusCode kGood = 0;
inline constexpr StatusCode kBadUnexpectedError = 0x80010000;
inline constexpr StatusCode kBadInternalError = 0x80020000;
inline constexpr StatusCode kBadOutOfMemory = 0x80030000;
inline constexpr StatusCode kBadCommunicationError = 0x80050000;
inline constexpr StatusCode kBadEncodingError = 0x80060000;
inline constexpr StatusCode kBadDecodingError = 0x80070000;
inline constexpr StatusCode kBadEncodingLimitsExceeded = 0x80080000;
inline constexpr StatusCode kBadRequestTooLarge = 0x80B80000;
inline constexpr StatusCode kBadResponseTooLarge = 0x80B90000;
inline constexpr StatusCode kBadTimeout = 0x800A0000;
inline constexpr StatusCode kBadServiceUnsupported = 0x800B0000;
inline constexpr StatusCode kBadShutdown = 0x800C0000;
inline constexpr StatusCode kBadServerNotConnected = 0x800D0000;
inline constexpr StatusCode kBadNothingToDo = 0x800F0000;
inline constexpr StatusCode kBadTooManyOperations = 0x80100000;
inline constexpr StatusCode kBadSecurityChecksFailed = 0x80130000;
inline constexpr StatusCode kBadCertificateInvalid = 0x80120000;
inline constexpr StatusCode kBadCertificateTimeInvalid = 0x80140000;
inline constexpr StatusCode kBadCertificateHostNameInvalid = 0x80160000;
inline constexpr StatusCode kBadCertificateUriInvalid = 0x80170000;
inline constexpr StatusCode kBadCertificateUntrusted = 0x801A0000;
inline constexpr StatusCode kBadCertificateRevoked = 0x801D0000;
inline constexpr StatusCode kBadIdentityTokenInvalid = 0x80200000;
inline constexpr StatusCode kBadIdentityTokenRejected = 0x80210000;
inline constexpr StatusCode kBadSecureChannelIdInvalid = 0x80220000;
inline constexpr StatusCode kBadSessionIdInvalid = 0x80250000;
inline constexpr StatusCode kBadSessionClosed = 0x80260000;
inline constexpr StatusCode kBadSessionNotActivated = 0x80270000;
inline constexpr StatusCode kBadNodeIdInvalid = 0x80330000;
inline constexpr StatusCode kBadNodeIdUnknown = 0x80340000;
inline constexpr StatusCode kBadAttributeIdInvalid = 0x80350000;
inline constexpr StatusCode kBadNotReadable = 0x803A0000;
inline constexpr StatusCode kBadContinuationPointInvalid = 0x804A0000;
inline constexpr StatusCode kBadNoContinuationPoints = 0x804B0000;
inline constexpr StatusCode kBadReferenceTypeIdInvalid = 0x804C0000;
inline constexpr StatusCode kBadBrowseDirectionInvalid = 0x804D0000;
inline constexpr StatusCode kBadTcpMessageTypeInvalid = 0x807E0000;
inline constexpr StatusCode kBadTcpSecureChannelUnknown = 0x807F0000;
inline constexpr StatusCode kBadTcpMessageTooLarge = 0x80800000;
inline constexpr StatusCode kBadTcpNotEnoughResources = 0x80810000;
inline constexpr StatusCode kBadTcpInternalError = 0x80820000;
inline constexpr StatusCode kBadTcpEndpointUrlInvalid = 0x80830000;
inline constexpr StatusCode kBadRequestInterrupted = 0x80840000;
inline constexpr StatusCode kBadRequestTimeout = 0x80850000;
inline constexpr StatusCode kBadSecureChannelClosed = 0x80860000;
inline constexpr StatusCode kBadSecureChannelTokenUnknown = 0x80870000;
inline constexpr StatusCode kBadSequenceNumberInvalid = 0x80880000;
inline constexpr StatusCode kBadConnectionClosed = 0x80AE0000;
inline constexpr StatusCode kBadSecurityPolicyRejected = 0x80550000;
inline constexpr StatusCode kBadTooManySessions = 0x80560000;
inline constexpr StatusCode kBadIndexRangeInvalid = 0x80360000;
inline constexpr StatusCode kBadIndexRangeNoData = 0x80370000;
inline constexpr StatusCode kBadUserAccessDenied = 0x801F0000;
inline constexpr StatusCode kBadNotSupported = 0x803D0000;
}  // namespace status

// "BadTimeout (0x800A0000)"; for a code without a known name just "0x800A0000". The low 16 bits
// (info bits) do not change the name.
std::string StatusCodeText(StatusCode code);

// Ordered by namespaceIndex first and then by name, because the defaulted comparison follows the
// order of the members. Swapping them would change the order of sorted containers.
struct QualifiedName {
  uint16_t namespaceIndex = 0;
  std::string name;
  auto operator<=>(const QualifiedName&) const = default;
};

// Both members count, so the same text under two locales is not equal. The order is by locale,
// then text.
struct LocalizedText {
  std::string locale;
  std::string text;
  auto operator<=>(const LocalizedText&) const = default;
};

// A structure the client does not interpret: its encoding id and body are kept as they came.
struct ExtensionObject {
  // Tells how to read `body`: as binary data, as XML, or as absent.
  enum class Body : uint8_t { None = 0, Binary = 1, Xml = 2 };
  NodeId typeId;
  // Part of the comparison, so the same bytes marked as Binary and as Xml are different values.
  Body encoding = Body::None;
  ByteString body;
  bool operator==(const ExtensionObject&) const = default;
};

// Declared ahead because Scalar names these types before they are complete. Scalar can hold them
// only through shared_ptr, since a Variant contains Scalars and would otherwise contain itself.
struct DataValue;
struct Variant;
struct DiagnosticInfo;

// One value of a Variant. String, ByteString and XmlElement share std::string, DateTime is
// int64_t and StatusCode uint32_t: the Variant's type says which it is.
using Scalar =
    std::variant<std::monostate, bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t,
                 int64_t, uint64_t, float, double, std::string, Guid, NodeId, ExpandedNodeId,
                 QualifiedName, LocalizedText, ExtensionObject, std::shared_ptr<DataValue>,
                 std::shared_ptr<Variant>, std::shared_ptr<DiagnosticInfo>>;

// The bytes one element of a type takes on the wire when that is fixed (numbers, Booleans,
// DateTimes, StatusCodes, Guids), else 0.
size_t FixedElementSize(BuiltinType type);

struct Variant {
  BuiltinType type = BuiltinType::Null;
  bool isArray = false;
  // One element for a scalar; the elements in row-major order for an array or a matrix.
  std::vector<Scalar> values;
  // Empty unless the value is a matrix (then their product is size()).
  std::vector<int32_t> arrayDimensions;
  // A value of fixed-size elements (a scalar or an array) as decoded keeps them here instead, as
  // they came on the wire, so that it takes no more memory than its encoding; values is empty
  // then. Read the elements with size() and at().
  std::string packed;

  bool isNull() const { return type == BuiltinType::Null; }
  // The number of elements and each one, whichever way they are kept.
  size_t size() const;
  Scalar at(size_t i) const;
  bool operator==(const Variant& other) const;
};

// Holds its Variant by value, so it has to be defined after Variant. Equality covers the
// timestamps and picoseconds too: two reads of an unchanged value differ when the server stamps
// them differently.
struct DataValue {
  // Separates a value that was not sent from one that was sent as null; `value` is a Null Variant
  // in either case.
  bool hasValue = false;
  Variant value;
  StatusCode status = status::kGood;
  DateTime sourceTimestamp = 0;
  uint16_t sourcePicoseconds = 0;
  DateTime serverTimestamp = 0;
  uint16_t serverPicoseconds = 0;
  bool operator==(const DataValue&) const = default;
};

// The four numbers are indexes into a table of strings that travels apart from this struct, not
// the texts themselves. They start at -1 because 0 is a valid index.
struct DiagnosticInfo {
  int32_t symbolicId = -1;
  int32_t namespaceUri = -1;
  int32_t localizedText = -1;
  int32_t locale = -1;
  std::string additionalInfo;
  // Tells an absent inner code from one that is present and Good, since innerStatusCode is 0 in
  // both cases.
  bool hasInnerStatusCode = false;
  StatusCode innerStatusCode = status::kGood;
  // The next level of the chain, null at its end. It is a pointer because a struct cannot contain
  // itself.
  std::shared_ptr<DiagnosticInfo> inner;
  bool operator==(const DiagnosticInfo& other) const;
};

// Attribute ids (OPC 10000-6 §A.1).
namespace attr {
// Numbers fixed by the standard and sent in ReadValueId::attributeId. The step from 5 to 13 is
// intended: the ids between belong to attributes not listed here.
inline constexpr uint32_t kNodeId = 1;
inline constexpr uint32_t kNodeClass = 2;
inline constexpr uint32_t kBrowseName = 3;
inline constexpr uint32_t kDisplayName = 4;
inline constexpr uint32_t kDescription = 5;
inline constexpr uint32_t kValue = 13;
inline constexpr uint32_t kDataType = 14;
inline constexpr uint32_t kValueRank = 15;
inline constexpr uint32_t kArrayDimensions = 16;
inline constexpr uint32_t kAccessLevel = 17;
inline constexpr uint32_t kUserAccessLevel = 18;
}  // namespace attr

// Node classes as bits of a NodeClassMask (OPC 10000-4 §7.27).
enum class NodeClass : uint32_t {
  // Each class after this one is a single bit, so several fit into one mask: Object and Variable
  // give 1 | 2 = 3. As an enum class the values must be cast to uint32_t before they are combined.
  Unspecified = 0,
  Object = 1,
  Variable = 2,
  Method = 4,
  ObjectType = 8,
  VariableType = 16,
  ReferenceType = 32,
  DataType = 64,
  View = 128,
};

// Plain numbers, not bits: Both is 2, not Forward | Inverse, which would be 1.
enum class BrowseDirection : int32_t { Forward = 0, Inverse = 1, Both = 2 };

// ResultMask bits of a BrowseDescription (OPC 10000-4 §5.8.2.2).
namespace result_mask {
inline constexpr uint32_t kReferenceType = 1;
inline constexpr uint32_t kIsForward = 2;
inline constexpr uint32_t kNodeClass = 4;
inline constexpr uint32_t kBrowseName = 8;
inline constexpr uint32_t kDisplayName = 16;
inline constexpr uint32_t kTypeDefinition = 32;
// The sum of the six bits above, 1 + 2 + 4 + 8 + 16 + 32. A bit added to the list must be added
// here too.
inline constexpr uint32_t kAll = 63;
}  // namespace result_mask

// The defaults ask for the forward hierarchical references of one node, with every result field; a
// caller has to set only nodeId.
struct BrowseDescription {
  NodeId nodeId;
  BrowseDirection direction = BrowseDirection::Forward;
  NodeId referenceTypeId{0, ids::kHierarchicalReferences};
  // Matters for the default reference type: HierarchicalReferences is abstract, so the references
  // found in a server are of its subtypes, and false would leave them out.
  bool includeSubtypes = true;
  uint32_t nodeClassMask = 0;  // 0: every node class
  uint32_t resultMask = result_mask::kAll;
  bool operator==(const BrowseDescription&) const = default;
};

// The server fills only the fields asked for in resultMask. With a bit left out, the default here,
// such as isForward = true, says nothing about the reference.
struct ReferenceDescription {
  NodeId referenceTypeId;
  bool isForward = true;
  // An expanded id because the target may lie in another server.
  ExpandedNodeId nodeId;
  QualifiedName browseName;
  LocalizedText displayName;
  NodeClass nodeClass = NodeClass::Unspecified;
  ExpandedNodeId typeDefinition;
  bool operator==(const ReferenceDescription&) const = default;
};

// The outcome for one node. `status` belongs to that node alone, so each result has to be checked
// even when the whole Browse call succeeded.
struct BrowseResult {
  StatusCode status = status::kGood;
  // Opaque bytes that go back to the server unchanged to fetch the next references. They may come
  // together with references, so a non-empty list can still be incomplete.
  ByteString continuationPoint;  // empty: no more references
  std::vector<ReferenceDescription> references;
  bool operator==(const BrowseResult&) const = default;
};

// Names one attribute of one node, by default its Value.
struct ReadValueId {
  NodeId nodeId;
  uint32_t attributeId = attr::kValue;
  // Selects a part of an array, counted from 0 with both ends included: "1:3" asks for three
  // elements.
  std::string indexRange;
  QualifiedName dataEncoding;
  bool operator==(const ReadValueId&) const = default;
};

// Invalid takes 0, so a zeroed field does not pass for None. The numbers are those on the wire.
enum class MessageSecurityMode : int32_t { Invalid = 0, None = 1, Sign = 2, SignAndEncrypt = 3 };
enum class UserTokenType : int32_t {
  Anonymous = 0,
  UserName = 1,
  Certificate = 2,
  IssuedToken = 3
};

// One way to log on that an endpoint offers. The client repeats policyId in its identity token, so
// the server knows which policy the token follows.
struct UserTokenPolicy {
  std::string policyId;
  UserTokenType tokenType = UserTokenType::Anonymous;
  std::string issuedTokenType;
  std::string issuerEndpointUrl;
  std::string securityPolicyUri;
  bool operator==(const UserTokenPolicy&) const = default;
};

// Describes a client or a server: the client's own entry keeps the default type, while
// EndpointDescription::server holds what the server states.
struct ApplicationDescription {
  std::string applicationUri;
  std::string productUri;
  LocalizedText applicationName;
  int32_t applicationType = 1;  // Client
  std::string gatewayServerUri;
  std::string discoveryProfileUri;
  std::vector<std::string> discoveryUrls;
  bool operator==(const ApplicationDescription&) const = default;
};

// One entry of the server's endpoint list. A server may offer the same URL several times with
// different security, so the URL alone does not identify an entry.
struct EndpointDescription {
  std::string endpointUrl;
  ApplicationDescription server;
  ByteString serverCertificate;
  MessageSecurityMode securityMode = MessageSecurityMode::None;
  std::string securityPolicyUri;
  std::vector<UserTokenPolicy> userIdentityTokens;
  std::string transportProfileUri;
  uint8_t securityLevel = 0;
  bool operator==(const EndpointDescription&) const = default;
};

// What the server's ServerCapabilities and OperationLimits state; 0 = no limit stated.
struct OperationLimits {
  // Test for 0 before using a limit as a batch size: taking it as a number would give batches of
  // no nodes.
  uint32_t maxNodesPerBrowse = 0;
  uint32_t maxNodesPerRead = 0;
  uint32_t maxBrowseContinuationPoints = 0;
  bool operator==(const OperationLimits&) const = default;
};

}  // namespace opcua
