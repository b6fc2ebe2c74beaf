// This file implements the descriptions of the client's failures.
#include "opcua/Failure.h"

#include "platform/Utf.h"

namespace opcua {

// Builds the client's two kinds of error and returns them, leaving the throw to the caller. Both
// texts start with the endpoint; the number is either the fixed kConnectionFailure or the status
// code's own bits as int32_t.
platform::ComError ConnectionError(std::string_view endpoint, const std::string& reason) {
  return platform::ComError(kConnectionFailure,
                            platform::FromUtf8(std::string(endpoint) + ": " + reason));
}

platform::ComError StatusError(std::string_view endpoint, const std::string& what,
                               StatusCode status) {
  return platform::ComError(
      static_cast<int32_t>(status),
      platform::FromUtf8(std::string(endpoint) + ": " + what + ": " + StatusCodeText(status)));
}

}  // namespace opcua
