// This file implements the table of a server's endpoints.
#include "host/EndpointTable.h"

#include <algorithm>

#include "opcua/Certificate.h"
#include "opcua/EndpointChoice.h"
#include "platform/ComError.h"

namespace host {

namespace {

// Formats a server's endpoints as an aligned text table and turns a chosen endpoint into security
// options. EndpointTableParts() first collects the cells, then measures the columns, and last
// builds the text with the certificate lines below each endpoint. EndpointTable() joins those
// parts, so the list and the printed table have the same content. SecurityFor() works on its own,
// from the endpoint's mode and policy.
std::string TokenTypes(const opcua::EndpointDescription& e) {
  std::string text;
  for (const opcua::UserTokenPolicy& p : e.userIdentityTokens) {
    const std::string name = opcua::TokenTypeName(p.tokenType);
    if (text.find(name) == std::string::npos) text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

// Fingerprint, subject and validity of the endpoint's certificate, one per line.
std::vector<std::string> CertificateLines(const opcua::EndpointDescription& e) {
  if (e.serverCertificate.empty()) return {"no certificate"};
  try {
    const opcua::Certificate c = opcua::Certificate::FromDer(e.serverCertificate);
    return {"SHA-256 " + c.Fingerprint(), "subject " + c.subject(),
            "valid " + opcua::FormatUtc(c.notBefore()) + " to " + opcua::FormatUtc(c.notAfter())};
  } catch (const platform::ComError&) {
    return {"a certificate that does not parse"};
  }
}

std::string Padded(std::string text, size_t width) {
  // Taking the larger size keeps resize() from cutting a text that is longer than the column.
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

}  // namespace

std::vector<std::string> EndpointTableParts(
    const std::vector<opcua::EndpointDescription>& endpoints) {
  std::vector<std::vector<std::string>> rows = {
      {"policy", "mode", "level", "users", "endpoint URL"}};
  for (const opcua::EndpointDescription& e : endpoints) {
    rows.push_back({opcua::PolicyName(e.securityPolicyUri), opcua::SecurityModeName(e.securityMode),
                    std::to_string(e.securityLevel), TokenTypes(e), e.endpointUrl});
  }
  // The heading row is measured too, so a column is at least as wide as its title.
  std::vector<size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::vector<std::string> parts;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string part;
    for (size_t i = 0; i < rows[r].size(); ++i) {
      // Two blanks separate the columns: with a longest cell of 14 characters, cells are padded to
      // 16. The last column stays unpadded, so lines have no trailing blanks.
      part += i + 1 < rows[r].size() ? Padded(rows[r][i], widths[i] + 2) : rows[r][i];
    }
    part += "\n";
    if (r > 0) {
      // Row 0 is the heading, so row r shows endpoint r - 1.
      for (const std::string& c : CertificateLines(endpoints[r - 1])) part += "    " + c + "\n";
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

std::string EndpointTable(const std::vector<opcua::EndpointDescription>& endpoints) {
  std::string text;
  for (const std::string& part : EndpointTableParts(endpoints)) text += part;
  return text;
}

opcua::SecurityOptions SecurityFor(const opcua::EndpointDescription& endpoint,
                                   const std::string& userName, opcua::SecurityOptions given) {
  switch (endpoint.securityMode) {
    case opcua::MessageSecurityMode::Sign:
      given.choice = opcua::SecurityChoice::Sign;
      break;
    case opcua::MessageSecurityMode::SignAndEncrypt:
      given.choice = opcua::SecurityChoice::SignAndEncrypt;
      break;
    // A mode other than the two above, not just None, selects no security.
    default:
      given.choice = opcua::SecurityChoice::None;
  }
  // The policy is emptied for None, so one left in the given options does not remain beside it.
  given.policy = given.choice == opcua::SecurityChoice::None
                     ? std::string()
                     : opcua::PolicyName(endpoint.securityPolicyUri);
  given.user.kind =
      userName.empty() ? opcua::UserIdentity::Kind::Anonymous : opcua::UserIdentity::Kind::UserName;
  given.user.userName = userName;
  // A password in the given options may belong to another user, so it is not carried over to this
  // one.
  given.user.password.clear();
  return given;
}

}  // namespace host
