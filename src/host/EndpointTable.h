// The table of a server's endpoints that `opcbrowse --endpoints URL` prints: policy, mode,
// security level, user token types and the certificate's SHA-256 fingerprint, subject and
// validity.
#pragma once

#include <string>
#include <vector>

#include "opcua/Security.h"
#include "opcua/Types.h"

namespace host {

std::string EndpointTable(const std::vector<opcua::EndpointDescription>& endpoints);
// The same table in parts, for a list to choose from: the heading line first, then per endpoint
// its line and its certificate's lines (each ending in a newline).
std::vector<std::string> EndpointTableParts(
    const std::vector<opcua::EndpointDescription>& endpoints);

// The security options that choose this endpoint: its mode and policy; a user name logs in as
// that user, an empty one anonymously. The other options stay as given.
opcua::SecurityOptions SecurityFor(const opcua::EndpointDescription& endpoint,
                                   const std::string& userName, opcua::SecurityOptions given = {});

}  // namespace host
