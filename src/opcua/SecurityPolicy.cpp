// This file implements SecurityPolicy None: no signature, no encryption, no nonce.
#include "opcua/SecurityPolicy.h"

namespace opcua {

namespace {

// Leaves chunks as they are, so that a channel without security can run through the same interface
// as a signing one. Certificates, thumbprint and nonce are empty, and tokens need no keys.
class SecurityPolicyNone final : public SecurityPolicy {
 public:
  std::string_view uri() const override { return kSecurityPolicyNone; }
  MessageSecurityMode mode() const override { return MessageSecurityMode::None; }
  ByteString localCertificate() const override { return {}; }
  ByteString remoteCertificateThumbprint() const override { return {}; }
  ByteString CreateNonce() override { return {}; }
  void AcceptToken(uint32_t, const ByteString&) override {}
  size_t MaxBodySize(size_t chunkSize, size_t headerSize, bool) const override {
    // A header that fills the chunk gives 0 instead of wrapping around.
    return chunkSize > headerSize ? chunkSize - headerSize : 0;
  }
  void Secure(std::string&, size_t, bool) override {}
  // With no padding or signature, the body ends where the chunk does.
  size_t Unsecure(std::string& chunk, size_t, bool) override { return chunk.size(); }
};

}  // namespace

std::unique_ptr<SecurityPolicy> MakeSecurityPolicyNone() {
  return std::make_unique<SecurityPolicyNone>();
}

}  // namespace opcua
