// The questions the interactive hosts put while connecting to an OPC UA server: whether to trust
// a certificate that is not trusted or was issued for another host (its subject, issuer,
// validity, ApplicationUri and SHA-256 fingerprint, and the choices "Trust always", "Trust this
// time" and "Cancel"), and a user's password.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "opcua/Security.h"
#include "resources/Language.h"

namespace host {

std::u16string TrustQuestionTitle(resources::Language language);
std::u16string TrustQuestionText(const opcua::TrustQuestion& question,
                                 resources::Language language);
// The captions of the choices; the last one is Cancel.
std::vector<std::u16string> TrustChoices(resources::Language language);
opcua::TrustAnswer TrustAnswerOf(size_t choice);
// "Password for operator:", after a refusal "The server refused the password. Password for …".
std::u16string PasswordQuestionText(const std::string& userName, bool again,
                                    resources::Language language);

// Where a host's dialogs take the questions that the connections of the server objects it made
// put to the user: whether to trust a server's certificate, and a user's password. While no
// dialog is in place nothing is trusted that the trust list does not hold, and no password is
// given.
class ConnectQuestions {
 public:
  using TrustDialog = std::function<opcua::TrustAnswer(const opcua::TrustQuestion&)>;
  using PasswordDialog =
      std::function<std::optional<std::string>(const std::string& userName, bool again)>;

  // Puts the questions' callbacks in the options; they share this object.
  static void Install(const std::shared_ptr<ConnectQuestions>& questions,
                      opcua::SecurityOptions& options);
  void setDialogs(TrustDialog trust, PasswordDialog password) {
    trust_ = std::move(trust);
    password_ = std::move(password);
  }

 private:
  TrustDialog trust_;
  PasswordDialog password_;
};

}  // namespace host
