// What a client asks of security: which endpoints it may choose, who logs in, where its PKI
// folder is, and who decides on a server certificate the trust list does not hold.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "opcua/Certificate.h"

namespace opcua {

enum class SecurityChoice {
  Best,  // the endpoint with the highest SecurityLevel that suits the other choices
  None,
  Sign,
  SignAndEncrypt,
};

struct UserIdentity {
  enum class Kind { Anonymous, UserName, Certificate } kind = Kind::Anonymous;
  std::string userName;
  // A secret: it is sent only encrypted and appears in no description.
  std::string password;
  // The user's certificate (DER or PEM) and its private key (PEM), for Kind::Certificate.
  std::filesystem::path certificateFile;
  std::filesystem::path privateKeyFile;
};

// The question put to the user when a server's certificate is not trusted, or was issued for
// another host than the one connected to.
struct TrustQuestion {
  enum class Reason { Unknown, OtherHost } reason = Reason::Unknown;
  std::string endpoint;
  std::string host;  // the host connected to
  Certificate certificate;
  std::filesystem::path rejectedFile;  // Unknown: where the certificate was copied
};

enum class TrustAnswer { Always, ThisTime, Cancel };

// Null: nothing is trusted that the trust list does not hold, no other host is accepted.
using TrustServer = std::function<TrustAnswer(const TrustQuestion&)>;

struct SecurityOptions {
  SecurityChoice choice = SecurityChoice::Best;
  // A policy name ("Basic256Sha256") or URI; empty: None or any policy offered by default.
  std::string policy;
  UserIdentity user;
  // Empty: DefaultPkiFolder().
  std::filesystem::path pkiFolder;
  TrustServer trustServer;
  // Asks the user for the password of userName (again: the server refused the one given);
  // nullopt when the user gives none. Null: no one to ask (scripts).
  std::function<std::optional<std::string>(const std::string& userName, bool again)> askPassword;
  // SHA-256 fingerprints (hex, colons optional) of server certificates trusted this time.
  std::vector<std::string> trustedFingerprints;
};

// "Best", "None", "Sign", "SignAndEncrypt" (ASCII case ignored); false for any other text.
bool ParseSecurityChoice(std::string_view text, SecurityChoice& choice);

}  // namespace opcua
