// What a security policy does to each chunk of a secure channel (OPC 10000-6 §6.7.2): header
// fields, room taken by padding and signature, signing and encryption. None is here; the signing
// and encrypting policies are in SecurityPolicies.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "opcua/NodeId.h"
#include "opcua/Types.h"

namespace opcua {

inline constexpr std::string_view kSecurityPolicyNone =
    "http://opcfoundation.org/UA/SecurityPolicy#None";

class SecurityPolicy {
 public:
  virtual ~SecurityPolicy() = default;

  virtual std::string_view uri() const = 0;
  virtual MessageSecurityMode mode() const = 0;
  // The certificate fields of the asymmetric security header (OPN).
  virtual ByteString localCertificate() const = 0;
  virtual ByteString remoteCertificateThumbprint() const = 0;
  // The nonce sent in OpenSecureChannel; a new one for each request.
  virtual ByteString CreateNonce() = 0;
  // The peer granted token tokenId with its nonce: derives that token's keys from it and the
  // last nonce created. Chunks are then sent with this token; the token before it is still
  // accepted on receipt.
  virtual void AcceptToken(uint32_t tokenId, const ByteString& remoteNonce) = 0;

  // How many body bytes fit in a chunk of chunkSize whose headers take headerSize bytes.
  virtual size_t MaxBodySize(size_t chunkSize, size_t headerSize, bool asymmetric) const = 0;
  // Pads, signs and encrypts a chunk in place; bytes before securedFrom stay plain. The
  // chunk's size field is rewritten when the chunk grows.
  virtual void Secure(std::string& chunk, size_t securedFrom, bool asymmetric) = 0;
  // Decrypts and verifies a received chunk in place; returns where its body ends (before
  // padding and signature). Fails with ComError when the chunk does not verify.
  virtual size_t Unsecure(std::string& chunk, size_t securedFrom, bool asymmetric) = 0;
};

std::unique_ptr<SecurityPolicy> MakeSecurityPolicyNone();

}  // namespace opcua
