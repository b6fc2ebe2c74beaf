// The security of a session on a signing channel (OPC 10000-4 §5.6.2, §5.6.3): the client
// nonce, the server's signature in CreateSession, the client's in ActivateSession, and the
// user identity token with its secret encrypted or its signature.
#pragma once

#include <string>

#include "opcua/Certificate.h"
#include "opcua/Messages.h"
#include "opcua/Security.h"
#include "opcua/SecurityPolicies.h"

namespace opcua {

class SessionSecurity {
 public:
  // own: empty for an endpoint without security.
  SessionSecurity(std::string url, const EndpointDescription& endpoint, CertificateAndKey own);

  const ByteString& clientNonce() const { return clientNonce_; }
  const ByteString& clientCertificate() const { return own_.certificate.der(); }

  // Fails with BadSecurityChecksFailed when the server did not sign what it must have signed.
  void CheckServerSignature(const CreateSessionResponse& response) const;
  SignatureData ClientSignature(const CreateSessionResponse& response) const;

  struct UserToken {
    ExtensionObject token;
    SignatureData signature;
  };
  // Fails with BadIdentityTokenInvalid when the endpoint has no policy for the user's kind or
  // would have the password sent in plain text over an unencrypted channel.
  UserToken MakeUserToken(const UserIdentity& user, const ByteString& serverCertificate,
                          const ByteString& serverNonce) const;

 private:
  // The suite that secures the token: its policy's, else the channel's; nullptr for None.
  const PolicySuite* TokenSuite(const UserTokenPolicy& policy) const;

  std::string url_;
  EndpointDescription endpoint_;
  const PolicySuite* suite_;
  CertificateAndKey own_;
  ByteString clientNonce_;
};

}  // namespace opcua
