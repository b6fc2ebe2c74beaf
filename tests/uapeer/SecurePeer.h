// The node-opcua test peer with its secure profile (tests/uapeer/secure.js), and a client PKI
// that it trusts and that trusts it.
//
//   uapeer::SecurePeer peer(folder / "pki");       // makes the client PKI there
//   options.security.pkiFolder = folder / "pki";    // or XDG_CONFIG_HOME/opc-item-browser/pki
//   user: "operator", SecurePeer::Password(); user certificates userFolder()/user.der + user.pem
//   (trusted by the peer) and stranger.der + stranger.pem (not trusted)
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "opcua/Certificate.h"
#include "opcua/Crypto.h"
#include "opcua/Pki.h"
#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace uapeer {

class SecurePeer {
 public:
  // settings: the text of peer.json (see secure.js), empty for none.
  explicit SecurePeer(const std::filesystem::path& clientPki, const std::string& settings = "") {
    setenv("OIB_PEER_PASSWORD", Password().c_str(), 1);
    TrustClient(clientPki);
    MakeUserCertificates();
    if (!settings.empty()) std::ofstream(folder() / "peer.json") << settings;
    peer_ = std::make_unique<UaPeer>(std::vector<std::string>{"--secure", folder().string()});
    opcua::Pki(clientPki).Trust(certificate());
  }

  // A password made for this run.
  static const std::string& Password() {
    static const std::string password = [] {
      std::string text = "pw";
      for (unsigned char b : opcua::crypto::RandomBytes(12)) {
        text += "abcdefghijklmnopqrstuvwxyz0123456789"[b % 36];
      }
      return text;
    }();
    return password;
  }

  const UaPeer& peer() const { return *peer_; }
  std::string endpoint() const { return peer_->endpoint(); }
  std::filesystem::path folder() const { return folders_.folder() / "peer"; }
  std::filesystem::path userFolder() const { return folders_.folder() / "user"; }
  opcua::Certificate certificate() const {
    return opcua::Certificate::FromFile(folder() / "server-pki/own/certs/certificate.pem");
  }

  // Makes the PKI's own certificate and puts it in the peer's trust list.
  void TrustClient(const std::filesystem::path& clientPki) const {
    const opcua::Pki pki(clientPki);
    pki.OwnCertificate();
    Copy(pki.OwnCertificateFile(), folder() / "server-pki/trusted/certs");
  }

 private:
  // Under a name of its own: every client PKI names its certificate alike.
  static void Copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    std::filesystem::copy_file(from,
                               to / (opcua::Certificate::FromFile(from).FingerprintHex() + ".der"),
                               std::filesystem::copy_options::overwrite_existing);
  }

  void MakeUserCertificates() const {
    std::filesystem::create_directories(userFolder());
    for (const char* name : {"user", "stranger"}) {
      opcua::CertificateRequest request;
      request.commonName = name;
      request.applicationUri = std::string("urn:oib:test:") + name;
      const opcua::CertificateAndKey pair = opcua::CreateSelfSignedCertificate(request);
      std::ofstream(userFolder() / (std::string(name) + ".der"), std::ios::binary)
          << pair.certificate.der();
      const std::filesystem::path key = userFolder() / (std::string(name) + ".pem");
      std::ofstream(key) << pair.key.PrivatePem();
      std::filesystem::permissions(
          key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    Copy(userFolder() / "user.der", folder() / "user-pki/trusted/certs");
  }

  UaCatalog folders_;
  std::unique_ptr<UaPeer> peer_;
};

}  // namespace uapeer
