// This file implements a fuzz target for the security of received chunks: arbitrary bytes as an
// OPN chunk (the asymmetric security header, RSA decryption, signature and padding) and as a
// MSG chunk of every policy and mode, and chunks secured by the other end with one byte changed.
// Keys are made once per run. No input may crash; a changed chunk must never be accepted, an
// unchanged one must come back as it was sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "opcua/Chunks.h"
#include "opcua/SecurityPolicies.h"
#include "platform/ComError.h"

namespace {

using namespace opcua;

struct Ends {
  std::unique_ptr<SecurityPolicy> client;
  std::unique_ptr<SecurityPolicy> server;
};

CertificateAndKey Make(const char* name) {
  CertificateRequest request;
  request.commonName = name;
  request.applicationUri = std::string("urn:fuzz:") + name;
  return CreateSelfSignedCertificate(request);
}

// Both ends of a channel for every policy and mode, with keys for token 1.
const std::vector<Ends>& AllEnds() {
  static const std::vector<Ends> all = [] {
    const CertificateAndKey client = Make("client");
    const CertificateAndKey server = Make("server");
    std::vector<Ends> ends;
    for (const PolicySuite& suite : PolicySuites()) {
      for (MessageSecurityMode mode :
           {MessageSecurityMode::Sign, MessageSecurityMode::SignAndEncrypt}) {
        Ends e{
            MakeSecurityPolicy(suite, mode, {client.certificate, client.key, server.certificate}),
            MakeSecurityPolicy(suite, mode, {server.certificate, server.key, client.certificate})};
        const ByteString clientNonce = e.client->CreateNonce();
        e.client->AcceptToken(1, e.server->CreateNonce());
        e.server->AcceptToken(1, clientNonce);
        ends.push_back(std::move(e));
      }
    }
    return ends;
  }();
  return all;
}

bool Accepted(const std::string& chunk, SecurityPolicy& policy, std::string* body = nullptr) {
  try {
    SecureChunk parsed = ParseSecureChunk(chunk, policy);
    if (body) *body = std::move(parsed.body);
    return true;
  } catch (const platform::ComError&) {
    return false;
  }
}

}  // namespace

// data[0]: the policy and mode, and what the rest is; then either a whole chunk, or a change
// (position, xor mask) and the body of a chunk the client secures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::vector<Ends>& all = AllEnds();
  const Ends& ends = all[data[0] % all.size()];
  const int kind = (data[0] / all.size()) % 3;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (kind < 2) {
    // The bytes as a received chunk: OPN or MSG headers in front of them.
    std::string chunk = std::string(kind == 0 ? "OPNF" : "MSGF") + std::string(rest);
    if (chunk.size() >= 8) {
      const auto n = static_cast<uint32_t>(chunk.size());
      for (int i = 0; i < 4; ++i) chunk[4 + i] = static_cast<char>((n >> (8 * i)) & 0xff);
    }
    Accepted(chunk, *ends.server);
    return 0;
  }
  const size_t position = static_cast<uint8_t>(rest[0]) | (static_cast<uint8_t>(rest[1]) << 8);
  const auto mask = static_cast<char>(rest[2]);
  const std::string_view body = rest.substr(3);
  const char* type = body.size() % 5 == 0 ? "OPN" : "MSG";
  uint32_t sequence = 1;
  std::string_view expected = body;
  for (std::string chunk : BuildChunks(type, {1, 1, 1}, body, 8192, sequence, *ends.client)) {
    chunk[position % chunk.size()] ^= mask;
    std::string received;
    const bool accepted = Accepted(chunk, *ends.server, &received);
    if (mask != 0 && accepted) std::abort();
    if (mask == 0 && (!accepted || !expected.starts_with(received))) std::abort();
    expected.remove_prefix(received.size());
  }
  return 0;
}
