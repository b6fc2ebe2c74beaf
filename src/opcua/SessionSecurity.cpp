// This file implements the session's signatures and the user identity tokens.
#include "opcua/SessionSecurity.h"

#include <fstream>
#include <iterator>

#include "opcua/EndpointChoice.h"
#include "opcua/Failure.h"
#include "opcua/SecurityPolicy.h"

namespace opcua {

namespace {

// Lets client and server prove their keys to each other when a session starts, and builds the
// token that identifies the user. The constructor picks the policy suite and, if there is one,
// draws a random nonce; CheckServerSignature verifies the server's signature over it, and
// ClientSignature signs the server's certificate and nonce in return. MakeUserToken picks a suite
// per token policy, which may differ from the channel's, to encrypt a password or sign with the
// user's key. One object has to serve the whole exchange, because the nonce is drawn once and
// checked later.
constexpr size_t kSessionNonceLength = 32;

// The lowest byte comes first whatever the machine's byte order: 40 (0x28) gives 28 00 00 00.
std::string LittleEndian(uint32_t n) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  return bytes;
}

// Binary mode keeps the key bytes unchanged. A file that cannot be opened gives an empty string
// here, not an error.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

SessionSecurity::SessionSecurity(std::string url, const EndpointDescription& endpoint,
                                 CertificateAndKey own)
    : url_(std::move(url)),
      endpoint_(endpoint),
      suite_(FindPolicySuite(endpoint.securityPolicyUri)),
      own_(std::move(own)) {
  // Without a suite the nonce stays empty, and both signature methods return early.
  if (suite_) clientNonce_ = crypto::RandomBytes(kSessionNonceLength);
}

void SessionSecurity::CheckServerSignature(const CreateSessionResponse& response) const {
  if (!suite_) return;
  // The endpoint's certificate is compared byte for byte first, so that the signature is verified
  // with the key of the certificate the endpoint announced and not with another one sent in the
  // response.
  if (response.serverCertificate != endpoint_.serverCertificate) {
    throw StatusError(url_, "the server's certificate in CreateSession is not its endpoint's",
                      status::kBadSecurityChecksFailed);
  }
  const Certificate server = Certificate::FromDer(response.serverCertificate);
  // The algorithm is compared before Verify runs, so a signature labelled with another algorithm
  // fails at once. The signed data is the client certificate followed by the nonce; the order
  // matters.
  const bool signedRight =
      response.serverSignature.algorithm == suite_->signatureUri &&
      server.publicKey().Verify(suite_->signatureDigest, suite_->signaturePadding,
                                clientCertificate() + clientNonce_,
                                response.serverSignature.signature);
  if (!signedRight) {
    throw StatusError(url_, "the server's signature in CreateSession does not verify",
                      status::kBadSecurityChecksFailed);
  }
}

// Mirrors the server's signature: the server's certificate followed by its nonce, signed with the
// client's own key. Without a suite the result is an empty SignatureData.
SignatureData SessionSecurity::ClientSignature(const CreateSessionResponse& response) const {
  if (!suite_) return {};
  return SignatureData{std::string(suite_->signatureUri),
                       own_.key.Sign(suite_->signatureDigest, suite_->signaturePadding,
                                     response.serverCertificate + response.serverNonce)};
}

// Only an empty URI falls back to the channel's suite; a policy that states None gets nullptr even
// on a secured channel.
const PolicySuite* SessionSecurity::TokenSuite(const UserTokenPolicy& policy) const {
  if (policy.securityPolicyUri.empty()) return suite_;
  return FindPolicySuite(policy.securityPolicyUri);
}

SessionSecurity::UserToken SessionSecurity::MakeUserToken(const UserIdentity& user,
                                                          const ByteString& serverCertificate,
                                                          const ByteString& serverNonce) const {
  const UserTokenType type = TokenTypeOf(user.kind);
  const UserTokenPolicy* policy = FindUserTokenPolicy(endpoint_, type);
  if (!policy) {
    throw StatusError(url_, "the endpoint takes no " + TokenTypeName(type) + " users",
                      status::kBadIdentityTokenInvalid);
  }
  const PolicySuite* suite = TokenSuite(*policy);
  // A null suite can mean None or a URI that is not supported. Only the first may go on, or a
  // policy with an unknown URI would be handled as if it asked for no encryption.
  const bool knownPolicy = suite || policy->securityPolicyUri.empty() ||
                           policy->securityPolicyUri == kSecurityPolicyNone;
  if (!knownPolicy) {
    throw StatusError(
        url_,
        "the user token policy " + PolicyName(policy->securityPolicyUri) + " is not supported",
        status::kBadIdentityTokenInvalid);
  }
  switch (user.kind) {
    case UserIdentity::Kind::Anonymous:
      return {EncodeExtensionObject(AnonymousIdentityToken{policy->policyId}), {}};
    case UserIdentity::Kind::UserName: {
      UserNameIdentityToken token{policy->policyId, user.userName, {}, {}};
      if (!suite) {
        // With no suite for the token, only the channel's encryption protects the password. A
        // channel in Sign mode is not enough, as its messages can be read.
        if (endpoint_.securityMode != MessageSecurityMode::SignAndEncrypt) {
          throw StatusError(url_,
                            "the server would have the password sent in plain text over a "
                            "channel that is not encrypted; it is not sent",
                            status::kBadIdentityTokenInvalid);
        }
        token.password = user.password;
        return {EncodeExtensionObject(token), {}};
      }
      // The legacy encrypted secret: length, password, server nonce.
      std::string secret =
          LittleEndian(static_cast<uint32_t>(user.password.size() + serverNonce.size())) +
          user.password + serverNonce;
      // The length counts the password and the nonce but not its own four bytes: 8 and 32 bytes
      // give 40, in a secret of 44 bytes.
      const Certificate server = Certificate::FromDer(serverCertificate);
      token.password = server.publicKey().Encrypt(suite->encryption, secret);
      std::fill(secret.begin(), secret.end(), '\0');
      token.encryptionAlgorithm = suite->encryptionUri;
      return {EncodeExtensionObject(token), {}};
    }
    case UserIdentity::Kind::Certificate: {
      if (!suite) {
        throw StatusError(url_, "a user certificate needs a security policy to sign with",
                          status::kBadIdentityTokenInvalid);
      }
      const Certificate certificate = Certificate::FromFile(user.certificateFile);
      // The signature uses the user's private key, not own_, which belongs to the application; the
      // two certificates identify different parties.
      const crypto::RsaKey key = crypto::RsaKey::FromPrivate(ReadFile(user.privateKeyFile));
      SignatureData signature{std::string(suite->signatureUri),
                              key.Sign(suite->signatureDigest, suite->signaturePadding,
                                       serverCertificate + serverNonce)};
      return {EncodeExtensionObject(X509IdentityToken{policy->policyId, certificate.der()}),
              signature};
    }
  }
  return {};
}

}  // namespace opcua
