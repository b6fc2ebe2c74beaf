// This file implements the choice of an endpoint and the names of its parts.
#include "opcua/EndpointChoice.h"

#include "opcua/Failure.h"
#include "opcua/SecurityPolicies.h"
#include "opcua/SecurityPolicy.h"
#include "platform/AsciiCase.h"

namespace opcua {

namespace {

// The mode a choice other than Best asks for.
MessageSecurityMode ModeOf(SecurityChoice choice) {
  switch (choice) {
    case SecurityChoice::None:
      return MessageSecurityMode::None;
    case SecurityChoice::Sign:
      return MessageSecurityMode::Sign;
    case SecurityChoice::SignAndEncrypt:
      return MessageSecurityMode::SignAndEncrypt;
    // Best stands for no single mode and ends up as Invalid, so ModeSuits and ChoiceText test for
    // it before they call this.
    case SecurityChoice::Best:
      break;
  }
  return MessageSecurityMode::Invalid;
}

// Best takes any valid mode, None included. The other choices match exactly: Sign does not accept
// a SignAndEncrypt endpoint.
bool ModeSuits(MessageSecurityMode mode, SecurityChoice choice) {
  return choice == SecurityChoice::Best ? mode != MessageSecurityMode::Invalid
                                        : mode == ModeOf(choice);
}

bool PolicySuits(const EndpointDescription& e, const std::string& wanted) {
  const bool none = e.securityPolicyUri == kSecurityPolicyNone;
  // Policy None and mode None must come together. An endpoint with policy None and mode Sign, or
  // the reverse, is passed over even when its policy was named.
  if (none != (e.securityMode == MessageSecurityMode::None)) return false;
  // The wanted policy may be a full URI or just the part after '#'. Returning here skips the test
  // for deprecation below, which is how naming a deprecated policy admits it.
  if (!wanted.empty()) {
    return e.securityPolicyUri == wanted || PolicyName(e.securityPolicyUri) == wanted;
  }
  if (none) return true;
  const PolicySuite* suite = FindPolicySuite(e.securityPolicyUri);
  return suite != nullptr && !suite->deprecated;
}

// Needed beside PolicySuits, which does not look up a policy that was named: without this, naming
// one that has no suite could select an endpoint the client cannot talk to.
bool Supported(const EndpointDescription& e) {
  return e.securityPolicyUri == kSecurityPolicyNone ||
         FindPolicySuite(e.securityPolicyUri) != nullptr;
}

// Higher is better: the server's SecurityLevel, then encryption over signing.
std::pair<int, int> Rank(const EndpointDescription& e) {
  // Pairs compare by their first member, so a Sign endpoint of level 10 beats a SignAndEncrypt one
  // of level 5; the mode decides only between equal levels. This relies on the UA numbering, where
  // None is 1, Sign 2 and SignAndEncrypt 3.
  return {e.securityLevel, static_cast<int>(e.securityMode)};
}

std::string ChoiceText(const SecurityOptions& o) {
  const std::string mode =
      o.choice == SecurityChoice::Best ? "any mode" : "mode " + SecurityModeName(ModeOf(o.choice));
  // A named policy comes first. Without one, the choice None can only be met by policy None,
  // because PolicySuits ties the two together.
  const std::string policy = !o.policy.empty() ? "security policy " + PolicyName(o.policy)
                             : o.choice == SecurityChoice::None
                                 ? "security policy None"
                                 : "a security policy this client supports";
  return policy + ", " + mode + " and " + TokenTypeName(TokenTypeOf(o.user.kind)) + " users";
}

}  // namespace

// Letter case is ignored, so "signandencrypt" works too. On unknown text choice keeps the value it
// had.
bool ParseSecurityChoice(std::string_view text, SecurityChoice& choice) {
  constexpr std::pair<std::string_view, SecurityChoice> kChoices[] = {
      {"best", SecurityChoice::Best},
      {"None", SecurityChoice::None},
      {"Sign", SecurityChoice::Sign},
      {"SignAndEncrypt", SecurityChoice::SignAndEncrypt}};
  for (const auto& [name, value] : kChoices) {
    if (platform::AsciiEqualsIgnoringCase(name, text)) {
      choice = value;
      return true;
    }
  }
  return false;
}

// No kind handled here leads to IssuedToken, so ChooseEndpoint passes over an endpoint that takes
// nothing else.
UserTokenType TokenTypeOf(UserIdentity::Kind kind) {
  switch (kind) {
    case UserIdentity::Kind::Anonymous:
      return UserTokenType::Anonymous;
    case UserIdentity::Kind::UserName:
      return UserTokenType::UserName;
    case UserIdentity::Kind::Certificate:
      return UserTokenType::Certificate;
  }
  return UserTokenType::Anonymous;
}

// The result points into e's own list, so it is good only while e lives and that list is
// unchanged.
const UserTokenPolicy* FindUserTokenPolicy(const EndpointDescription& e, UserTokenType type) {
  for (const UserTokenPolicy& p : e.userIdentityTokens) {
    if (p.tokenType == type) return &p;
  }
  return nullptr;
}

EndpointDescription ChooseEndpoint(const std::string& url,
                                   const std::vector<EndpointDescription>& endpoints,
                                   const SecurityOptions& options) {
  const UserTokenType token = TokenTypeOf(options.user.kind);
  const EndpointDescription* best = nullptr;
  for (const EndpointDescription& e : endpoints) {
    // All four tests must pass before the rank counts; a high SecurityLevel cannot make up for a
    // missing user token type.
    if (!Supported(e) || !ModeSuits(e.securityMode, options.choice) ||
        !PolicySuits(e, options.policy) || FindUserTokenPolicy(e, token) == nullptr) {
      continue;
    }
    // Only a strictly higher rank replaces the best so far, so among equals the server's first
    // endpoint wins.
    if (!best || Rank(e) > Rank(*best)) best = &e;
  }
  if (best) return *best;
  std::string offered;
  // Lists every endpoint, also those the client does not support, so the reader can see which
  // option to change.
  for (const EndpointDescription& e : endpoints) {
    offered += (offered.empty() ? "" : ", ") + EndpointSummary(e);
  }
  throw StatusError(url,
                    "the server has no endpoint with " + ChoiceText(options) + "; it offers " +
                        (offered.empty() ? std::string("no endpoints") : offered),
                    status::kBadSecurityPolicyRejected);
}

// Text without '#' comes back unchanged, so a short name such as "Basic256Sha256" can be passed as
// well as a URI; ChoiceText relies on this.
std::string PolicyName(const std::string& uri) {
  const size_t hash = uri.rfind('#');
  return hash == std::string::npos ? uri : uri.substr(hash + 1);
}

std::string SecurityModeName(MessageSecurityMode mode) {
  switch (mode) {
    case MessageSecurityMode::None:
      return "None";
    case MessageSecurityMode::Sign:
      return "Sign";
    case MessageSecurityMode::SignAndEncrypt:
      return "SignAndEncrypt";
    case MessageSecurityMode::Invalid:
      break;
  }
  // Reached for Invalid and for numbers outside the enumeration, so an odd value from a server
  // still shows up, for example as "mode 7".
  return "mode " + std::to_string(static_cast<int32_t>(mode));
}

std::string TokenTypeName(UserTokenType type) {
  switch (type) {
    case UserTokenType::Anonymous:
      return "anonymous";
    case UserTokenType::UserName:
      return "user name";
    case UserTokenType::Certificate:
      return "certificate";
    case UserTokenType::IssuedToken:
      return "issued token";
  }
  // Keeps an unknown type readable in the list of offers by giving its number.
  return "token type " + std::to_string(static_cast<int32_t>(type));
}

std::string EndpointSummary(const EndpointDescription& e) {
  std::string text =
      PolicyName(e.securityPolicyUri) + "/" + SecurityModeName(e.securityMode) + " (";
  // An endpoint without user tokens gives empty brackets, as in "None/None ()".
  for (size_t i = 0; i < e.userIdentityTokens.size(); ++i) {
    text += (i ? ", " : "") + TokenTypeName(e.userIdentityTokens[i].tokenType);
  }
  return text + ")";
}

}  // namespace opcua
