// X.509 certificates over OpenSSL: reading DER and PEM, the fields shown to users and checked by
// the trust list, and the creation of a self-signed application instance certificate.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "opcua/Crypto.h"
#include "opcua/NodeId.h"

typedef struct x509_st X509;

namespace opcua {

class Certificate {
 public:
  Certificate() = default;
  // The first certificate of a DER chain (what OPC UA sends); fails with
  // BadSecurityChecksFailed when it does not parse.
  static Certificate FromDer(std::string_view der);
  // Every certificate of a DER chain, the first one first.
  static std::vector<Certificate> ChainFromDer(std::string_view der);
  // A file in DER or PEM.
  static Certificate FromFile(const std::filesystem::path& file);

  bool empty() const { return !x509_; }
  const ByteString& der() const { return der_; }
  X509* get() const { return x509_.get(); }

  // SHA-1 of the DER: the thumbprint of the asymmetric security header.
  ByteString Thumbprint() const;
  // SHA-256 of the DER as upper-case hex pairs joined by colons.
  std::string Fingerprint() const;
  // The SHA-256 fingerprint without colons, for file names and options.
  std::string FingerprintHex() const;
  std::string subject() const;
  std::string issuer() const;
  std::chrono::system_clock::time_point notBefore() const;
  std::chrono::system_clock::time_point notAfter() const;
  // subjectAltName entries.
  std::vector<std::string> uris() const;
  std::vector<std::string> dnsNames() const;
  std::vector<std::string> ipAddresses() const;
  crypto::RsaKey publicKey() const;
  bool selfSigned() const;

 private:
  std::shared_ptr<X509> x509_;
  ByteString der_;
};

// "2031-01-02 12:34:56 UTC"
std::string FormatUtc(std::chrono::system_clock::time_point t);

struct CertificateRequest {
  std::string commonName;
  std::string organization;
  std::string applicationUri;
  std::vector<std::string> dnsNames;
  std::chrono::hours validity{24 * 365 * 5 + 24};
  // Back-dates the start so that peers whose clocks are a little behind accept it.
  std::chrono::minutes backdate{60};
  int keyBits = 2048;
};

struct CertificateAndKey {
  Certificate certificate;
  crypto::RsaKey key;
};

// RSA, SHA-256, self-signed, with the key usages of an OPC UA application instance certificate
// (OPC 10000-6 §6.2.2).
CertificateAndKey CreateSelfSignedCertificate(const CertificateRequest& request);

}  // namespace opcua
