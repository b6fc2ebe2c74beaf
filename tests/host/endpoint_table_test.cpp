// The table of a server's endpoints that --endpoints prints, its parts a list shows, and the
// security options that choose one of them.
#include <gtest/gtest.h>

#include <random>

#include "host/EndpointTable.h"
#include "opcua/Certificate.h"

namespace {

// Builds endpoint descriptions by hand, without a server, and compares the text and the security
// options made from them. The table is one string whose padded columns follow their widest cell,
// and its parts are the same text cut into a heading and blocks, so the parts joined must give the
// table. The security options start from those already given and take mode, policy and user from
// the endpoint picked.
TEST(EndpointTableTest, EachEndpointHasItsRowAndItsCertificateBelow) {
  opcua::CertificateRequest request;
  request.commonName = "plc";
  request.applicationUri = "urn:plc";
  const opcua::CertificateAndKey pair = opcua::CreateSelfSignedCertificate(request);
  opcua::EndpointDescription secure;
  secure.endpointUrl = "opc.tcp://plc:4840";
  secure.securityPolicyUri = "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256";
  secure.securityMode = opcua::MessageSecurityMode::SignAndEncrypt;
  secure.securityLevel = 3;
  secure.serverCertificate = pair.certificate.der();
  // The users cell lists the tokens in this order as readable words, not by the texts u and a.
  secure.userIdentityTokens = {{"u", opcua::UserTokenType::UserName, {}, {}, {}},
                               {"a", opcua::UserTokenType::Anonymous, {}, {}, {}}};
  opcua::EndpointDescription plain;
  plain.endpointUrl = "opc.tcp://plc:4840";
  plain.securityPolicyUri = "http://opcfoundation.org/UA/SecurityPolicy#None";
  // The certificate is new in each run, so the expected text takes its fingerprint and dates from
  // the pair. A padded column is its widest cell plus two blanks: Basic256Sha256 has 14
  // characters, so mode starts after 16.
  EXPECT_EQ(host::EndpointTable({secure, plain}),
            "policy          mode            level  users                 endpoint URL\n"
            "Basic256Sha256  SignAndEncrypt  3      user name, anonymous  opc.tcp://plc:4840\n"
            "    SHA-256 " +
                pair.certificate.Fingerprint() +
                "\n"
                "    subject CN=plc\n"
                "    valid " +
                opcua::FormatUtc(pair.certificate.notBefore()) + " to " +
                opcua::FormatUtc(pair.certificate.notAfter()) +
                "\n"
                "None            None            0                            opc.tcp://plc:4840\n"
                "    no certificate\n");
}

TEST(EndpointTableTest, TheTablesPartsAreItsHeadingAndOneBlockPerEndpoint) {
  opcua::EndpointDescription plain;
  plain.endpointUrl = "opc.tcp://plc:4840";
  plain.securityPolicyUri = "http://opcfoundation.org/UA/SecurityPolicy#None";
  const std::vector<std::string> parts = host::EndpointTableParts({plain, plain});
  ASSERT_EQ(parts.size(), 3u);
  // None is shorter than the headings, so here the headings set the widths.
  EXPECT_EQ(parts[0], "policy  mode  level  users  endpoint URL\n");
  EXPECT_EQ(parts[1], "None    None  0             opc.tcp://plc:4840\n    no certificate\n");
  EXPECT_EQ(parts[0] + parts[1] + parts[2], host::EndpointTable({plain, plain}));
  // Without endpoints the heading alone is left, equal to the one above because no padded cell
  // there was wider than its heading.
  EXPECT_EQ(host::EndpointTableParts({}), std::vector<std::string>{parts[0]});
}

TEST(EndpointTableTest, AChosenEndpointGivesItsModePolicyAndTheUser) {
  using opcua::MessageSecurityMode;
  using opcua::SecurityChoice;
  using Kind = opcua::UserIdentity::Kind;
  const std::string policies = "http://opcfoundation.org/UA/SecurityPolicy#";
  struct Case {
    MessageSecurityMode mode;
    std::string policy, user;
    SecurityChoice choice;
    // Empty for mode None, although the endpoint's URI ends in None.
    std::string chosenPolicy;
    Kind kind;
  } cases[] = {
      {MessageSecurityMode::SignAndEncrypt, "Aes256_Sha256_RsaPss", "operator",
       SecurityChoice::SignAndEncrypt, "Aes256_Sha256_RsaPss", Kind::UserName},
      {MessageSecurityMode::Sign, "Basic256", "", SecurityChoice::Sign, "Basic256",
       Kind::Anonymous},
      {MessageSecurityMode::None, "None", "", SecurityChoice::None, "", Kind::Anonymous},
  };
  opcua::SecurityOptions given;
  given.pkiFolder = "pki";
  given.trustedFingerprints = {"AB"};
  // This user differs from the one expected in each case, so a name or kind taken over from it
  // would show.
  given.user = {Kind::UserName, "old", std::to_string(std::random_device{}()), {}, {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    opcua::EndpointDescription e;
    e.securityMode = c.mode;
    // The short policy name expected back is the part of the URI after the number sign.
    e.securityPolicyUri = policies + c.policy;
    const opcua::SecurityOptions chosen = host::SecurityFor(e, c.user, given);
    EXPECT_EQ(chosen.choice, c.choice);
    EXPECT_EQ(chosen.policy, c.chosenPolicy);
    EXPECT_EQ(chosen.user.kind, c.kind);
    EXPECT_EQ(chosen.user.userName, c.user);
    // A password given for another choice is not carried over: the user is asked.
    EXPECT_EQ(chosen.user.password, "");
    EXPECT_EQ(chosen.pkiFolder, given.pkiFolder);
    EXPECT_EQ(chosen.trustedFingerprints, given.trustedFingerprints);
  }
}

}  // namespace
