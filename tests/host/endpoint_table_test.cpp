// The table of a server's endpoints that --endpoints prints.
#include <gtest/gtest.h>

#include "host/EndpointTable.h"
#include "opcua/Certificate.h"

namespace {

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
  secure.userIdentityTokens = {{"u", opcua::UserTokenType::UserName, {}, {}, {}},
                               {"a", opcua::UserTokenType::Anonymous, {}, {}, {}}};
  opcua::EndpointDescription plain;
  plain.endpointUrl = "opc.tcp://plc:4840";
  plain.securityPolicyUri = "http://opcfoundation.org/UA/SecurityPolicy#None";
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

}  // namespace
