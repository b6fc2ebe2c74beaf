// This file implements the parsing of opc.tcp endpoint URLs.
#include "opcua/EndpointUrl.h"

#include "platform/ComError.h"

namespace opcua {

std::string EndpointUrl::ToString() const { return {}; }
EndpointUrl ParseEndpointUrl(std::string_view) {
  throw platform::ComError(platform::err::kNotImplemented);
}

}  // namespace opcua
