// This file implements the parsing of opc.tcp endpoint URLs.
#include "opcua/EndpointUrl.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "opcua/Types.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcua {

namespace {

// Splits an opc.tcp URL into host, port and path, and joins such parts into a URL again.
// ParseEndpointUrl checks the scheme, cuts the path off at the first slash, then takes host and
// port from the piece before it. Whatever does not fit ends in FailUrl, which throws, so a result
// is returned only when the checks on its path have passed.
constexpr std::string_view kScheme = "opc.tcp://";
constexpr size_t kMaxEndpointUrlLength = 4096;

[[noreturn]] void FailUrl(std::string_view url, const std::string& why) {
  throw platform::ComError(
      static_cast<int32_t>(status::kBadTcpEndpointUrlInvalid),
      platform::FromUtf8(StatusCodeText(status::kBadTcpEndpointUrlInvalid) + ": \"" +
                         std::string(url) + "\" is not an endpoint URL of the form " +
                         "opc.tcp://host[:port][/path] (" + why + ")"));
}

// The cast is needed because isalnum is undefined for a negative char, which a byte above 0x7F can
// be.
bool IsHostNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool IsIpv6Char(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

}  // namespace

std::string EndpointUrl::ToString() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return std::string(kScheme) + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) +
         path;
}

EndpointUrl ParseEndpointUrl(std::string_view url) {
  const bool schemeMatches =
      url.size() >= kScheme.size() &&
      std::equal(kScheme.begin(), kScheme.end(), url.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
  if (!schemeMatches) FailUrl(url, "it does not start with opc.tcp://");
  // The most a Hello message may carry (OPC 10000-6 §7.1.2.3).
  if (url.size() > kMaxEndpointUrlLength) FailUrl(url.substr(0, 64), "longer than 4096 bytes");
  std::string_view rest = url.substr(kScheme.size());
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  EndpointUrl result;
  if (slash != std::string_view::npos) result.path = std::string(rest.substr(slash));
  if (std::any_of(result.path.begin(), result.path.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= ' '; })) {
    FailUrl(url, "the path holds blanks or control characters");
  }

  std::string_view port;
  // Brackets are looked for first, since the colons inside an IPv6 address would otherwise be
  // taken for the port separator.
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) FailUrl(url, "the IPv6 address has no closing ]");
    result.host = std::string(authority.substr(1, close - 1));
    if (result.host.empty() || !std::all_of(result.host.begin(), result.host.end(), IsIpv6Char)) {
      FailUrl(url, "the IPv6 address is not valid");
    }
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) FailUrl(url, "text after the IPv6 address");
    if (!after.empty()) port = after.substr(1);
    // Without this check an empty port would look like an absent one further down and silently
    // become the default.
    if (after == ":") FailUrl(url, "the port is empty");
  } else {
    const size_t colon = authority.find(':');
    result.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      port = authority.substr(colon + 1);
      if (port.empty()) FailUrl(url, "the port is empty");
    }
    if (result.host.empty()) FailUrl(url, "the host is empty");
    if (!std::all_of(result.host.begin(), result.host.end(), IsHostNameChar)) {
      FailUrl(url, "the host name holds characters a host name cannot have");
    }
  }
  if (!port.empty()) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so 4840x is caught by the end test. The value is
    // read as unsigned, wider than the port, so that 65536 is seen as too large and not wrapped to
    // 0.
    if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
      FailUrl(url, "the port is not a number from 1 to 65535");
    }
    result.port = static_cast<uint16_t>(value);
  }
  return result;
}

}  // namespace opcua
