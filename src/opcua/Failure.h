// The two kinds of failure the client reports: the connection's and a service's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "opcua/Types.h"
#include "platform/ComError.h"

namespace opcua {

// The failure number of every connection-level failure (refused, unreachable, timed out, closed,
// bytes that do not decode): RPC_S_SERVER_UNAVAILABLE as an HRESULT.
inline constexpr int32_t kConnectionFailure = static_cast<int32_t>(0x800706BAu);

// kConnectionFailure, described as "<endpoint>: <reason>".
platform::ComError ConnectionError(std::string_view endpoint, const std::string& reason);

// The status code as the number, described as "<endpoint>: <what>: BadTimeout (0x800A0000)".
platform::ComError StatusError(std::string_view endpoint, const std::string& what,
                               StatusCode status);

}  // namespace opcua
