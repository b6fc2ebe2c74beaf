// The checks of a server's certificate before a secure channel is opened (OPC 10000-4 §6.1.3):
// the trust list, validity, revocation, the ApplicationUri and the host name, with the user's
// decision where the trust list does not settle it.
#pragma once

#include <string>

#include "opcua/Pki.h"
#include "opcua/Security.h"
#include "opcua/Types.h"

namespace opcua {

// Returns the server's certificate when it may be used; fails with the BadCertificate… status
// and a description naming endpoint and what failed. An unknown certificate is copied to
// rejected/certs before the user is asked (or, without options.trustServer, refused with its
// fingerprint, the copy and how to trust it).
Certificate CheckServerCertificate(const Pki& pki, const EndpointDescription& endpoint,
                                   const std::string& url, const std::string& host,
                                   const SecurityOptions& options);

// "AB:CD:…" or "abcd…" as upper-case hex without colons.
std::string NormalizeFingerprint(std::string_view text);

}  // namespace opcua
