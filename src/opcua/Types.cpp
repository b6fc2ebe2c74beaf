// This file implements the comparisons of the built-in types and the names of status codes.
#include "opcua/Types.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "opcua/BinaryReader.h"

namespace opcua {

namespace {

// Gives the built-in types comparison by content and element access that hides how a Variant
// stores its data, and supplies status texts and the current time. A Variant holds its elements as
// Scalars in values or as wire bytes in packed; size() and at() choose between them, with the
// element width from FixedElementSize. Equality reads both operands through those two, so the
// storage makes no difference. Each pair of elements goes through SameScalar to SameValue, which
// follows shared pointers and so returns to the equality of Variant, DataValue or DiagnosticInfo
// for nested values.
struct NamedCode {
  StatusCode code;
  const char* name;
};

// The codes a client of this kind meets (OPC 10000-6 Annex A, StatusCode.csv).
constexpr NamedCode kNames[] = {
    {status::kGood, "Good"},
    {status::kBadUnexpectedError, "BadUnexpectedError"},
    {status::kBadInternalError, "BadInternalError"},
    {status::kBadOutOfMemory, "BadOutOfMemory"},
    {status::kBadCommunicationError, "BadCommunicationError"},
    {status::kBadEncodingError, "BadEncodingError"},
    {status::kBadDecodingError, "BadDecodingError"},
    {status::kBadEncodingLimitsExceeded, "BadEncodingLimitsExceeded"},
    {status::kBadRequestTooLarge, "BadRequestTooLarge"},
    {status::kBadResponseTooLarge, "BadResponseTooLarge"},
    {status::kBadTimeout, "BadTimeout"},
    {status::kBadServiceUnsupported, "BadServiceUnsupported"},
    {status::kBadShutdown, "BadShutdown"},
    {status::kBadServerNotConnected, "BadServerNotConnected"},
    {status::kBadNothingToDo, "BadNothingToDo"},
    {status::kBadTooManyOperations, "BadTooManyOperations"},
    {status::kBadSecurityChecksFailed, "BadSecurityChecksFailed"},
    {status::kBadCertificateInvalid, "BadCertificateInvalid"},
    {status::kBadCertificateTimeInvalid, "BadCertificateTimeInvalid"},
    {status::kBadCertificateHostNameInvalid, "BadCertificateHostNameInvalid"},
    {status::kBadCertificateUriInvalid, "BadCertificateUriInvalid"},
    {status::kBadCertificateUntrusted, "BadCertificateUntrusted"},
    {status::kBadCertificateRevoked, "BadCertificateRevoked"},
    {status::kBadIdentityTokenInvalid, "BadIdentityTokenInvalid"},
    {status::kBadIdentityTokenRejected, "BadIdentityTokenRejected"},
    {status::kBadSecureChannelIdInvalid, "BadSecureChannelIdInvalid"},
    {status::kBadSessionIdInvalid, "BadSessionIdInvalid"},
    {status::kBadSessionClosed, "BadSessionClosed"},
    {status::kBadSessionNotActivated, "BadSessionNotActivated"},
    {status::kBadNodeIdInvalid, "BadNodeIdInvalid"},
    {status::kBadNodeIdUnknown, "BadNodeIdUnknown"},
    {status::kBadAttributeIdInvalid, "BadAttributeIdInvalid"},
    {status::kBadNotReadable, "BadNotReadable"},
    {status::kBadContinuationPointInvalid, "BadContinuationPointInvalid"},
    {status::kBadNoContinuationPoints, "BadNoContinuationPoints"},
    {status::kBadReferenceTypeIdInvalid, "BadReferenceTypeIdInvalid"},
    {status::kBadBrowseDirectionInvalid, "BadBrowseDirectionInvalid"},
    {status::kBadTcpMessageTypeInvalid, "BadTcpMessageTypeInvalid"},
    {status::kBadTcpSecureChannelUnknown, "BadTcpSecureChannelUnknown"},
    {status::kBadTcpMessageTooLarge, "BadTcpMessageTooLarge"},
    {status::kBadTcpNotEnoughResources, "BadTcpNotEnoughResources"},
    {status::kBadTcpInternalError, "BadTcpInternalError"},
    {status::kBadTcpEndpointUrlInvalid, "BadTcpEndpointUrlInvalid"},
    {status::kBadRequestInterrupted, "BadRequestInterrupted"},
    {status::kBadRequestTimeout, "BadRequestTimeout"},
    {status::kBadSecureChannelClosed, "BadSecureChannelClosed"},
    {status::kBadSecureChannelTokenUnknown, "BadSecureChannelTokenUnknown"},
    {status::kBadSequenceNumberInvalid, "BadSequenceNumberInvalid"},
    {status::kBadConnectionClosed, "BadConnectionClosed"},
    {status::kBadSecurityPolicyRejected, "BadSecurityPolicyRejected"},
    {status::kBadTooManySessions, "BadTooManySessions"},
    {status::kBadIndexRangeInvalid, "BadIndexRangeInvalid"},
    {status::kBadIndexRangeNoData, "BadIndexRangeNoData"},
    {status::kBadUserAccessDenied, "BadUserAccessDenied"},
    {status::kBadNotSupported, "BadNotSupported"},
};

// Compares what a shared_ptr alternative points to, not the pointers.
template <class T>
bool SameValue(const T& a, const T& b) {
  // Floating-point values follow the usual rules, so a NaN differs from itself and a Variant that
  // holds one is not equal to its own copy.
  return a == b;
}
template <class T>
bool SameValue(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  // Equal pointers, including two nulls, need no further look; one null against a value is
  // unequal. The null tests have to come before the dereference.
  return a == b || (a && b && *a == *b);
}

bool SameScalar(const Scalar& a, const Scalar& b) {
  // This has to come first: std::get below throws when b holds another alternative than a. It also
  // makes an int32_t 5 differ from an int64_t 5.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) { return SameValue(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

}  // namespace

DateTime DateTimeNow() {
  // 1601-01-01 to 1970-01-01 in 100-nanosecond intervals.
  constexpr int64_t kUnixEpoch = 116444736000000000;
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  // Nanoseconds divided by 100 are DateTime ticks, with the rest cut off. One second after 1970
  // began gives 116444736000000000 + 10000000.
  return kUnixEpoch + std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
}

std::string StatusCodeText(StatusCode code) {
  char hex[16];
  // The full code is printed, low bits included, while the lookup below masks them: 0x800A0001
  // gives "BadTimeout (0x800A0001)". The text takes 10 characters and a terminator, so it fits the
  // buffer.
  std::snprintf(hex, sizeof hex, "0x%08X", code);
  for (const NamedCode& named : kNames) {
    if (named.code == (code & 0xFFFF0000u)) return std::string(named.name) + " (" + hex + ")";
  }
  return hex;
}

size_t FixedElementSize(BuiltinType type) {
  switch (type) {
    case BuiltinType::Boolean:
    case BuiltinType::SByte:
    case BuiltinType::Byte:
      return 1;
    case BuiltinType::Int16:
    case BuiltinType::UInt16:
      return 2;
    case BuiltinType::Int32:
    case BuiltinType::UInt32:
    case BuiltinType::Float:
    case BuiltinType::StatusCode:
      return 4;
    case BuiltinType::Int64:
    case BuiltinType::UInt64:
    case BuiltinType::Double:
    case BuiltinType::DateTime:
      return 8;
    case BuiltinType::Guid:
      return 16;
    default:
      // Strings, structures and Null have no fixed width; size() takes the 0 as a sign to count
      // values instead.
      return 0;
  }
}

size_t Variant::size() const {
  const size_t element = FixedElementSize(type);
  // Testing element first avoids a division by zero for types without a fixed width. An Int32 with
  // 12 packed bytes has 3 elements; once values has entries, packed is ignored.
  return values.empty() && element ? packed.size() / element : values.size();
}

Scalar Variant::at(size_t i) const {
  // With both stores empty, values.at(i) throws std::out_of_range, the same exception as the
  // packed path below.
  if (!values.empty() || packed.empty()) return values.at(i);
  // From here on packed is in use, which has to mean a type of fixed width, as the division below
  // does not test for 0.
  const size_t element = FixedElementSize(type);
  if (i >= packed.size() / element) throw std::out_of_range("Variant::at");
  // Element 2 of an Int32 array is the four bytes from offset 8. Only those bytes are decoded, so
  // reading one element does not unpack the array.
  BinaryReader r(std::string_view(packed).substr(i * element, element));
  return r.ReadScalar(type);
}

bool Variant::operator==(const Variant& other) const {
  // Comparing the sizes here keeps at(i) within range for both operands in the loop. Two Null
  // variants without elements are equal.
  if (type != other.type || isArray != other.isArray || arrayDimensions != other.arrayDimensions ||
      size() != other.size()) {
    return false;
  }
  for (size_t i = 0; i < size(); ++i) {
    // at() decodes packed bytes to a Scalar, so a freshly decoded array equals one built in
    // values, provided those entries use the same C++ type that decoding gives.
    if (!SameScalar(at(i), other.at(i))) return false;
  }
  return true;
}

// Written out because a defaulted comparison would compare the inner pointers. SameValue calls
// this operator again for each nested level until one side is null or both share an object.
// innerStatusCode counts even when hasInnerStatusCode is false.
bool DiagnosticInfo::operator==(const DiagnosticInfo& other) const {
  return symbolicId == other.symbolicId && namespaceUri == other.namespaceUri &&
         localizedText == other.localizedText && locale == other.locale &&
         additionalInfo == other.additionalInfo && hasInnerStatusCode == other.hasInnerStatusCode &&
         innerStatusCode == other.innerStatusCode && SameValue(inner, other.inner);
}

}  // namespace opcua
