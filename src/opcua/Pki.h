// The user's PKI folder, laid out as other OPC UA applications lay it out:
//   own/certs, own/private (0700, keys 0600)   this client's application instance certificate
//   trusted/certs, trusted/crl                   servers and CAs the user trusts, their CRLs
//   issuers/certs, issuers/crl                   CAs that complete chains but are not trusted
//   rejected/certs                               certificates met and not trusted
// The application certificate is created on first use; one the user put in own/ (with its key
// in own/private) is used instead.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "opcua/Certificate.h"

namespace opcua {

// $XDG_CONFIG_HOME/opc-item-browser/pki, or ~/.config/opc-item-browser/pki.
std::filesystem::path DefaultPkiFolder();

// The outcome of checking a certificate chain against the trust list (OPC 10000-4 §6.1.3):
// signature and chain, validity, revocation where a CRL is present, trust.
struct TrustCheck {
  enum class Verdict { Trusted, Untrusted, Expired, NotYetValid, Revoked, Invalid } verdict;
  std::string detail;  // OpenSSL's reason for Invalid
};

class Pki {
 public:
  // Creates the folders that are missing; fails with BadSecurityChecksFailed naming the folder.
  explicit Pki(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path folder(const char* name) const { return root_ / name; }

  // The certificate and key this client presents; creates the self-signed one when own/ holds
  // none. The created certificate's ApplicationUri is urn:<hostname>:opc-item-browser. With
  // file, also where that certificate lives.
  CertificateAndKey OwnCertificate(std::filesystem::path* file = nullptr) const;
  // Where the certificate OwnCertificate returns lives.
  std::filesystem::path OwnCertificateFile() const;

  TrustCheck Check(const std::vector<Certificate>& chain) const;
  // Copies the certificate (DER) into rejected/certs or trusted/certs; returns the file.
  std::filesystem::path Reject(const Certificate& certificate) const;
  std::filesystem::path Trust(const Certificate& certificate) const;

 private:
  struct Own {
    std::filesystem::path certificateFile;
    CertificateAndKey pair;
  };
  Own FindOwn() const;

  std::filesystem::path root_;
};

// The name of this computer, as the created certificate names it.
std::string HostName();
// "urn:<hostname>:opc-item-browser"
std::string DefaultApplicationUri();

}  // namespace opcua
