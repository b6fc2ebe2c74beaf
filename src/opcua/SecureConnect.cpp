// This file implements the opening of a signing channel and the failures it explains.
#include "opcua/SecureConnect.h"

#include "opcua/EndpointChoice.h"
#include "opcua/EndpointUrl.h"
#include "opcua/Failure.h"
#include "opcua/Pki.h"
#include "opcua/SecurityPolicies.h"
#include "opcua/ServerTrust.h"
#include "platform/Utf.h"

namespace opcua {

namespace {

// Opens a signing channel from a URL and a chosen endpoint, and rewords failures that a user can
// act on. Both certificates are settled before the policy is built from them; the policy then goes
// into the channel, and the own credentials end up in the session security. Failures while the
// channel opens pass through ExplainSessionFailure, which turns refusals into advice and leaves
// other errors as they are.
bool Is(const platform::ComError& e, StatusCode status) {
  return e.number() == static_cast<int32_t>(status);
}

// The server's refusal, whether it came as a status or as the ERR that ended the connection
// (whose status the channel's description names).
bool SaysSecurityChecksFailed(const platform::ComError& e) {
  // The match is on text, so this wording must stay equal to that of the channel's description;
  // otherwise the refusal is passed on unexplained.
  const std::string ended =
      ": the server ended the connection: " + StatusCodeText(status::kBadSecurityChecksFailed);
  return Is(e, status::kBadSecurityChecksFailed) ||
         (e.number() == kConnectionFailure &&
          platform::ToUtf8(e.description()).find(ended) != std::string::npos);
}

}  // namespace

std::string ChannelUrl(const std::string& url, const std::string& endpointUrl) {
  // If url names host gate with port 4840 and the endpoint names host plc with port 4841, the
  // result has gate and 4841.
  EndpointUrl target = ParseEndpointUrl(endpointUrl);
  target.host = ParseEndpointUrl(url).host;
  return target.ToString();
}

SecuredChannel OpenSecuredChannel(const std::string& url, const EndpointDescription& endpoint,
                                  const ClientOptions& options) {
  // The endpoint must name a signing policy of the suite table; None has no suite.
  const PolicySuite* suite = FindPolicySuite(endpoint.securityPolicyUri);
  const Pki pki(options.security.pkiFolder.empty() ? DefaultPkiFolder()
                                                   : options.security.pkiFolder);
  SecuredChannel secured;
  CertificateAndKey own = pki.OwnCertificate(&secured.ownCertificateFile);
  const std::vector<std::string> uris = own.certificate.uris();
  // A server compares the application URI with the one in the certificate, so the certificate's
  // takes precedence over the option.
  secured.applicationUri = uris.empty() ? options.applicationUri : uris.front();
  secured.url = ChannelUrl(url, endpoint.endpointUrl);
  // The host checked is the one ChannelUrl connects to, not the one the endpoint names.
  const Certificate server =
      CheckServerCertificate(pki, endpoint, url, ParseEndpointUrl(url).host, options.security);
  std::unique_ptr<SecurityPolicy> policy;
  // A key size the suite rejects fails here with BadSecurityChecksFailed. It gets another status,
  // because ExplainSessionFailure would read that one as the server's distrust.
  try {
    policy = MakeSecurityPolicy(*suite, endpoint.securityMode,
                                ChannelCredentials{own.certificate, own.key, server});
  } catch (const platform::ComError& e) {
    throw StatusError(url, platform::ToUtf8(e.description()), status::kBadSecurityPolicyRejected);
  }
  try {
    secured.channel = SecureChannel::Open(secured.url, options, std::move(policy));
  } catch (const platform::ComError& e) {
    throw ExplainSessionFailure(e, url, secured.ownCertificateFile, options.security.user);
  }
  // The policy took copies of the own credentials, so they can be moved only now.
  secured.session = std::make_unique<SessionSecurity>(url, endpoint, std::move(own));
  return secured;
}

platform::ComError ExplainSessionFailure(const platform::ComError& e, const std::string& url,
                                         const std::filesystem::path& ownCertificateFile,
                                         const UserIdentity& user) {
  if (SaysSecurityChecksFailed(e)) {
    return StatusError(url,
                       "the server does not trust this client's certificate: trust " +
                           ownCertificateFile.string() + " on the server",
                       status::kBadSecurityChecksFailed);
  }
  for (StatusCode refused : {status::kBadUserAccessDenied, status::kBadIdentityTokenRejected,
                             status::kBadIdentityTokenInvalid}) {
    // The matched status is kept in the new error, so callers can still tell the three refusals
    // apart.
    if (!Is(e, refused)) continue;
    const std::string who = user.kind == UserIdentity::Kind::UserName
                                ? "the user name or password of \"" + user.userName + "\""
                            : user.kind == UserIdentity::Kind::Certificate
                                ? "the user certificate " + user.certificateFile.string()
                                : "anonymous users";
    return StatusError(url, "the server refused " + who, refused);
  }
  return e;
}

}  // namespace opcua
