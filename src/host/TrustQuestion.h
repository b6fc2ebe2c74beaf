// The question the interactive hosts put when an OPC UA server's certificate is not trusted or
// was issued for another host: the certificate's subject, issuer, validity, ApplicationUri and
// SHA-256 fingerprint, and the choices "Trust always", "Trust this time" and "Cancel".
#pragma once

#include <memory>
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

// Where a host's dialog takes the questions of the connections that the server objects it
// made open. Until a dialog is put in place (and after), nothing is trusted that the trust list
// does not hold, and the refusal says how to trust the certificate.
class TrustQuestions {
 public:
  using Dialog = std::function<opcua::TrustAnswer(const opcua::TrustQuestion&)>;
  // For opcua::SecurityOptions::trustServer; shares this object.
  static opcua::TrustServer Asker(std::shared_ptr<TrustQuestions> questions);
  void setDialog(Dialog dialog) { dialog_ = std::move(dialog); }

 private:
  Dialog dialog_;
};

}  // namespace host
