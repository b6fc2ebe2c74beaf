// This file implements the checks of a server's certificate and the trust question.
#include "opcua/ServerTrust.h"

#include <algorithm>
#include <cctype>

#include "opcua/Failure.h"
#include "platform/AsciiCase.h"

namespace opcua {

namespace {

// The host names and addresses the certificate is issued for.
std::vector<std::string> HostsOf(const Certificate& c) {
  // DNS names and IP addresses go into one list, so a URL that uses either form is matched the
  // same way and the host error can show both.
  std::vector<std::string> hosts = c.dnsNames();
  for (const std::string& ip : c.ipAddresses()) hosts.push_back(ip);
  return hosts;
}

// The whole name has to match apart from ASCII case: "PLC1" matches "plc1" but not "plc1.local".
// Addresses are compared as text too, and a certificate that lists no host matches nothing.
bool NamesHost(const Certificate& c, const std::string& host) {
  const std::vector<std::string> hosts = HostsOf(c);
  return std::any_of(hosts.begin(), hosts.end(), [&](const std::string& name) {
    return platform::AsciiEqualsIgnoringCase(name, host);
  });
}

// The separator is added only once there is text before it, so {"a", "b"} gives "a, b"; an empty
// list gives "no host".
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "no host" : text;
}

// Each configured fingerprint is normalized before the comparison, so "ab:cd" and "ABCD" count as
// the same entry; FingerprintHex() has to be in that same form for a match.
bool TrustedThisTime(const Certificate& c, const SecurityOptions& options) {
  const std::string fingerprint = c.FingerprintHex();
  return std::any_of(options.trustedFingerprints.begin(), options.trustedFingerprints.end(),
                     [&](const std::string& f) { return NormalizeFingerprint(f) == fingerprint; });
}

// Returning means the certificate is accepted; each refusal throws. Only the Untrusted verdict
// gets past the switch, so neither a listed fingerprint nor the user's answer can override a
// revoked, expired or otherwise invalid certificate. The chain must not be empty, as its first
// element is taken as the server's own.
void CheckTrust(const Pki& pki, const std::vector<Certificate>& chain, const std::string& url,
                const std::string& host, const SecurityOptions& options) {
  const Certificate& c = chain.front();
  const TrustCheck check = pki.Check(chain);
  switch (check.verdict) {
    case TrustCheck::Verdict::Trusted:
      return;
    case TrustCheck::Verdict::Invalid:
      throw StatusError(url, "the server's certificate is not valid (" + check.detail + ")",
                        status::kBadCertificateInvalid);
    case TrustCheck::Verdict::Revoked:
      throw StatusError(url, "the server's certificate has been revoked",
                        status::kBadCertificateRevoked);
    case TrustCheck::Verdict::Expired:
      throw StatusError(url, "the server's certificate expired on " + FormatUtc(c.notAfter()),
                        status::kBadCertificateTimeInvalid);
    case TrustCheck::Verdict::NotYetValid:
      throw StatusError(url,
                        "the server's certificate is not valid before " + FormatUtc(c.notBefore()),
                        status::kBadCertificateTimeInvalid);
    case TrustCheck::Verdict::Untrusted:
      break;
  }
  // Tested before Reject, so a certificate accepted by fingerprint is neither copied to the
  // rejected folder nor asked about.
  if (TrustedThisTime(c, options)) return;
  const std::filesystem::path rejected = pki.Reject(c);
  if (!options.trustServer) {
    throw StatusError(url,
                      "the server's certificate is not trusted (SHA-256 " + c.Fingerprint() +
                          "); it was copied to " + rejected.string() +
                          "; to trust it, move that file to " +
                          pki.folder("trusted/certs").string() + " or use --trust-server " +
                          c.FingerprintHex() + " (in a catalog entry \"trustServer\")",
                      status::kBadCertificateUntrusted);
  }
  // Always and ThisTime both let the connection go on, but only Always records the certificate in
  // the PKI; Cancel leaves the switch and reaches the throw below.
  switch (options.trustServer({TrustQuestion::Reason::Unknown, url, host, c, rejected})) {
    case TrustAnswer::Always:
      pki.Trust(c);
      return;
    case TrustAnswer::ThisTime:
      return;
    case TrustAnswer::Cancel:
      break;
  }
  throw StatusError(url, "the server's certificate is not trusted",
                    status::kBadCertificateUntrusted);
}

}  // namespace

std::string NormalizeFingerprint(std::string_view text) {
  std::string hex;
  for (char ch : text) {
    // Only colons are dropped, so "ab:cd" becomes "ABCD" while a space would stay. The cast to
    // unsigned char is needed because toupper is undefined for negative char values.
    if (ch != ':') hex += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return hex;
}

Certificate CheckServerCertificate(const Pki& pki, const EndpointDescription& endpoint,
                                   const std::string& url, const std::string& host,
                                   const SecurityOptions& options) {
  std::vector<Certificate> chain;
  try {
    chain = Certificate::ChainFromDer(endpoint.serverCertificate);
  } catch (const platform::ComError&) {
    throw StatusError(url, "the server's certificate does not parse",
                      status::kBadCertificateInvalid);
  }
  CheckTrust(pki, chain, url, host, options);
  const Certificate& c = chain.front();
  const std::vector<std::string> uris = c.uris();
  const std::string& uri = endpoint.server.applicationUri;
  // The match is exact and case-sensitive, and the user is not asked: trusting the certificate
  // above does not waive it. A certificate without URIs fails here.
  if (std::find(uris.begin(), uris.end(), uri) == uris.end()) {
    throw StatusError(url,
                      "the server's certificate was issued for application " + Joined(uris) +
                          ", not for the server's " + uri,
                      status::kBadCertificateUriInvalid);
  }
  if (NamesHost(c, host)) return c;
  const auto otherHost = [&] {
    return StatusError(url,
                       "the server's certificate was issued for another host (" +
                           Joined(HostsOf(c)) + "), not for " + host,
                       status::kBadCertificateHostNameInvalid);
  };
  // A certificate accepted by fingerprint still comes through here, so without a callback a wrong
  // host name is refused.
  if (!options.trustServer) throw otherHost();
  // Here Always counts the same as ThisTime, since nothing is stored. One call can ask twice,
  // first about an unknown certificate and then about its host; the path is empty because this
  // question makes no copy.
  if (options.trustServer({TrustQuestion::Reason::OtherHost, url, host, c, {}}) ==
      TrustAnswer::Cancel) {
    throw otherHost();
  }
  return c;
}

}  // namespace opcua
