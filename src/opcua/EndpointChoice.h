// Choosing among a server's endpoints by the security options, and the names endpoints are
// described with in failures and tables.
#pragma once

#include <string>
#include <vector>

#include "opcua/Security.h"
#include "opcua/Types.h"

namespace opcua {

// The endpoint that suits the options: its policy is None or one this client supports (the
// deprecated ones only when named), its mode is the chosen one, and it offers the user's token
// type; with SecurityChoice::Best the one with the highest SecurityLevel. Fails with
// BadSecurityPolicyRejected naming url and listing what the server offers.
EndpointDescription ChooseEndpoint(const std::string& url,
                                   const std::vector<EndpointDescription>& endpoints,
                                   const SecurityOptions& options);

// The endpoint's first user token policy of the type, nullptr when it has none.
const UserTokenPolicy* FindUserTokenPolicy(const EndpointDescription& e, UserTokenType type);
UserTokenType TokenTypeOf(UserIdentity::Kind kind);

std::string PolicyName(const std::string& uri);  // the part after '#'
std::string SecurityModeName(MessageSecurityMode mode);
std::string TokenTypeName(UserTokenType type);
// "Basic256Sha256/SignAndEncrypt (user name, certificate)"
std::string EndpointSummary(const EndpointDescription& e);

}  // namespace opcua
