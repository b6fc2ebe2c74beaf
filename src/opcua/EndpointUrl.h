// The parts of an opc.tcp endpoint URL: opc.tcp://host[:port][/path].
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace opcua {

inline constexpr uint16_t kDefaultPort = 4840;

struct EndpointUrl {
  std::string host;  // a name, an IPv4 address or an IPv6 address without its brackets
  uint16_t port = kDefaultPort;
  std::string path;  // "" or starting with '/'

  // The URL again, with the host in brackets when it is an IPv6 address.
  std::string ToString() const;
};

// Fails with ComError (BadTcpEndpointUrlInvalid) naming the URL and what is wrong with it.
EndpointUrl ParseEndpointUrl(std::string_view url);

}  // namespace opcua
