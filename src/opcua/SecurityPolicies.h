// The signing and encrypting security policies (OPC 10000-7 profiles, algorithms as OPC
// 10000-6 §6.7 uses them): the algorithm suite of each, and the SecurityPolicy that secures the
// chunks of a channel with the certificates of both sides and the keys derived per token.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "opcua/Certificate.h"
#include "opcua/Crypto.h"
#include "opcua/SecurityPolicy.h"

namespace opcua {

struct PolicySuite {
  std::string_view name;  // "Basic256Sha256"
  std::string_view uri;
  bool deprecated;  // used only when named
  // Symmetric: HMAC digest, key lengths in bytes.
  crypto::Digest hmac;
  size_t signingKeyLength;
  size_t encryptingKeyLength;
  // Asymmetric signature and encryption.
  crypto::Digest signatureDigest;
  crypto::SignPadding signaturePadding;
  std::string_view signatureUri;
  crypto::EncryptPadding encryption;
  std::string_view encryptionUri;
  crypto::Digest keyDerivation;
  size_t nonceLength;
  int minKeyBits;
  int maxKeyBits;
};

// Every suite, the ones offered by default first, strongest first.
std::span<const PolicySuite> PolicySuites();
// By URI or by name (the part after '#'); nullptr for an unknown one and for None.
const PolicySuite* FindPolicySuite(std::string_view uriOrName);

// What a channel end holds: its own certificate and private key, the peer's certificate.
struct ChannelCredentials {
  Certificate local;
  crypto::RsaKey localKey;
  Certificate remote;
};

// A policy for mode Sign or SignAndEncrypt. The same class serves either end of a channel: it
// sends with the keys derived from (remote nonce, local nonce) and receives with those from
// (local nonce, remote nonce).
std::unique_ptr<SecurityPolicy> MakeSecurityPolicy(const PolicySuite& suite,
                                                   MessageSecurityMode mode,
                                                   ChannelCredentials credentials);

}  // namespace opcua
