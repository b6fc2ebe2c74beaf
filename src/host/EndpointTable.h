// The table of a server's endpoints that `opcbrowse --endpoints URL` prints: policy, mode,
// security level, user token types and the certificate's SHA-256 fingerprint, subject and
// validity.
#pragma once

#include <string>
#include <vector>

#include "opcua/Types.h"

namespace host {

std::string EndpointTable(const std::vector<opcua::EndpointDescription>& endpoints);

}  // namespace host
