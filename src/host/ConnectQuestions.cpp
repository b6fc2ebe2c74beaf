// This file implements the trust question of the interactive hosts.
#include "host/ConnectQuestions.h"

#include "host/HostTexts.h"
#include "opcua/Certificate.h"
#include "platform/Utf.h"

namespace host {

namespace {

// Supplies the wording of the trust and password questions and connects them to a host's dialogs.
// Install() places two callbacks in the security options, which pass a question on to the dialog
// set in the shared ConnectQuestions object. A trust dialog can build its window from the title,
// text and choice functions and turn the chosen position back into an answer with TrustAnswerOf().
// That works because TrustChoices() and TrustAnswerOf() use the same order, so the two must change
// together.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

std::u16string TrustQuestionTitle(resources::Language language) {
  return Text(language, {u"Serverzertifikat", u"Server certificate"});
}

std::u16string TrustQuestionText(const opcua::TrustQuestion& q, resources::Language language) {
  const opcua::Certificate& c = q.certificate;
  std::vector<std::string> hosts = c.dnsNames();
  for (const std::string& ip : c.ipAddresses()) hosts.push_back(ip);
  const std::u16string head =
      q.reason == opcua::TrustQuestion::Reason::Unknown
          ? Text(language, {u"Das Zertifikat des Servers ist nicht vertrauenswürdig.",
                            u"The server's certificate is not trusted."})
          : Text(language, {u"Das Zertifikat des Servers wurde für einen anderen Rechner "
                            u"ausgestellt: ",
                            u"The server's certificate was issued for another host: "}) +
                platform::FromUtf8(Joined(hosts) + " ≠ " + q.host);
  std::string details = "\n\n" + q.endpoint + "\nSubject: " + c.subject() +
                        "\nIssuer: " + c.issuer() + "\nValid: " + opcua::FormatUtc(c.notBefore()) +
                        " – " + opcua::FormatUtc(c.notAfter()) +
                        "\nApplicationUri: " + Joined(c.uris()) + "\nSHA-256:\n" + c.Fingerprint();
  if (!q.rejectedFile.empty()) details += "\n" + q.rejectedFile.string();
  return head + platform::FromUtf8(details);
}

std::vector<std::u16string> TrustChoices(resources::Language language) {
  return {Text(language, {u"Immer vertrauen", u"Trust always"}),
          Text(language, {u"Diesmal vertrauen", u"Trust this time"}),
          Text(language, {u"Abbrechen", u"Cancel"})};
}

opcua::TrustAnswer TrustAnswerOf(size_t choice) {
  switch (choice) {
    case 0:
      return opcua::TrustAnswer::Always;
    case 1:
      return opcua::TrustAnswer::ThisTime;
    // Position 2 is Cancel, and an index outside the list also ends here, so an unexpected value
    // cannot grant trust.
    default:
      return opcua::TrustAnswer::Cancel;
  }
}

std::u16string PasswordQuestionText(const std::string& userName, bool again,
                                    resources::Language language) {
  const std::u16string refused = again ? Text(language, {u"Der Server hat das Passwort abgelehnt. ",
                                                         u"The server refused the password. "})
                                       : u"";
  return refused + Text(language, {u"Passwort für ", u"Password for "}) +
         platform::FromUtf8(userName) + u":";
}

// The lambdas hold the shared pointer by value, so the object lives as long as the callbacks do.
// They look up the dialog when a question comes, so setDialogs() also works after Install().
void ConnectQuestions::Install(const std::shared_ptr<ConnectQuestions>& questions,
                               opcua::SecurityOptions& options) {
  options.trustServer = [questions](const opcua::TrustQuestion& q) {
    return questions->trust_ ? questions->trust_(q) : opcua::TrustAnswer::Cancel;
  };
  options.askPassword = [questions](const std::string& userName,
                                    bool again) -> std::optional<std::string> {
    // No value means that no password was given, which differs from an empty password that a
    // dialog returns.
    if (!questions->password_) return std::nullopt;
    return questions->password_(userName, again);
  };
}

}  // namespace host
