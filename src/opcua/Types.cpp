// This file implements the comparisons of the built-in types and the names of status codes.
#include "opcua/Types.h"

#include <chrono>
#include <cstdio>

namespace opcua {

namespace {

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
  return a == b;
}
template <class T>
bool SameValue(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
  return a == b || (a && b && *a == *b);
}

bool SameScalar(const Scalar& a, const Scalar& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) { return SameValue(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

}  // namespace

DateTime DateTimeNow() {
  // 1601-01-01 to 1970-01-01 in 100-nanosecond intervals.
  constexpr int64_t kUnixEpoch = 116444736000000000;
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpoch + std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
}

std::string StatusCodeText(StatusCode code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", code);
  for (const NamedCode& named : kNames) {
    if (named.code == (code & 0xFFFF0000u)) return std::string(named.name) + " (" + hex + ")";
  }
  return hex;
}

bool Variant::operator==(const Variant& other) const {
  if (type != other.type || isArray != other.isArray || arrayDimensions != other.arrayDimensions ||
      values.size() != other.values.size()) {
    return false;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    if (!SameScalar(values[i], other.values[i])) return false;
  }
  return true;
}

bool DiagnosticInfo::operator==(const DiagnosticInfo& other) const {
  return symbolicId == other.symbolicId && namespaceUri == other.namespaceUri &&
         localizedText == other.localizedText && locale == other.locale &&
         additionalInfo == other.additionalInfo && hasInnerStatusCode == other.hasInnerStatusCode &&
         innerStatusCode == other.innerStatusCode && SameValue(inner, other.inner);
}

}  // namespace opcua
