// Opening the secure channel of a chosen endpoint that signs: the PKI folder and the own
// certificate, the checks of the server's certificate, the channel to the host the user named,
// and the descriptions of failures that mean the server does not trust this client.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "opcua/Client.h"
#include "opcua/SecureChannel.h"
#include "opcua/SessionSecurity.h"

namespace opcua {

struct SecuredChannel {
  std::unique_ptr<SecureChannel> channel;
  std::string url;             // the host of the URL given, the port and path of the endpoint
  std::string applicationUri;  // the own certificate's
  std::filesystem::path ownCertificateFile;
  std::unique_ptr<SessionSecurity> session;
};

SecuredChannel OpenSecuredChannel(const std::string& url, const EndpointDescription& endpoint,
                                  const ClientOptions& options);

// The URL to connect to for an endpoint found through url: url's host with the endpoint's port
// and path (the server may name itself as it is known behind a gateway).
std::string ChannelUrl(const std::string& url, const std::string& endpointUrl);

// BadSecurityChecksFailed at OPN or ActivateSession as "the server does not trust this client's
// certificate: trust <file> on the server"; BadUserAccessDenied and BadIdentityToken… as a
// refusal of the user's credentials; any other failure as it is.
platform::ComError ExplainSessionFailure(const platform::ComError& e, const std::string& url,
                                         const std::filesystem::path& ownCertificateFile,
                                         const UserIdentity& user);

}  // namespace opcua
