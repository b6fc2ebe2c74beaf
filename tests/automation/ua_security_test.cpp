// Catalog entries with security options against the node-opcua test peer's secure profile: the
// policy, mode and user of the entry, the password from a private file or the environment, and
// the faults of these options. The PKI is the default one, under a temporary XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "TestServers.h"
#include "automation/UaServer.h"
#include "opcua/Pki.h"
#include "uapeer/SecurePeer.h"
#include "uapeer/UaCatalog.h"

namespace {

namespace fs = std::filesystem;
using automation::testing::Listed;
using platform::ComError;
using platform::ToUtf8;

// Fixture whose tests share one secure peer and one configuration folder, while each test has its
// own catalog folder and Catalog. A test writes an entry with Entry() and then connects through
// Branches() or Failure().
class UaSecurityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    config_ = std::make_unique<uapeer::UaCatalog>();
    // Must be set before DefaultPkiFolder() is called on the next line, or the peer would get the
    // PKI folder of the user's real configuration.
    setenv("XDG_CONFIG_HOME", config_->folder().c_str(), 1);
    peer_ = std::make_unique<uapeer::SecurePeer>(opcua::DefaultPkiFolder());
  }
  static void TearDownTestSuite() {
    // The peer goes first, while config_, whose folder holds its PKI, still exists.
    peer_.reset();
    unsetenv("XDG_CONFIG_HOME");
    config_.reset();
  }
  // The variable belongs to the whole process. A password left by one test would reach the next,
  // where UA.NoPassword expects to find none. Google Test also runs this after a failed ASSERT.
  void TearDown() override { unsetenv("OIB_UA_PASSWORD"); }

  // An entry on the peer's test folder with the given extra members.
  void Entry(const std::string& progID, const std::string& members) {
    // The members are pasted as raw JSON right after the start node, so they must begin with a
    // comma; the closing brace is added here.
    servers.write(progID, R"({"kind": "opcua", "endpoint": ")" + peer_->endpoint() +
                              R"(", "startNode": "ns=2;s=Test")" + members + "}");
  }

  // Each call makes a new server object and lists the branches of the start node. A failed connect
  // leaves as a ComError.
  std::vector<std::string> Branches(const std::u16string& progID) {
    auto server = automation::UaServerFactory(catalog)();
    server->connect(progID, std::nullopt);
    auto browser = server->createBrowser();
    browser->showBranches();
    return Listed(*browser);
  }

  std::string Failure(const std::u16string& progID) {
    try {
      Branches(progID);
    } catch (const ComError& e) {
      return ToUtf8(e.description());
    }
    // Not an exception, so a test that expects a fault fails on the comparison and shows this
    // word.
    return "connected";
  }

  void PasswordFile(fs::perms perms) {
    // The temporary stream is closed at the end of this statement, so the content is written
    // before the permissions can take write access away. The newline after the password makes
    // UA.File cover a file that ends in one.
    std::ofstream(servers.folder() / "password") << uapeer::SecurePeer::Password() << "\n";
    // Replaces all permission bits, so nothing of the umask remains and the file has exactly these
    // rights.
    fs::permissions(servers.folder() / "password", perms);
  }

  static std::unique_ptr<uapeer::UaCatalog> config_;
  static std::unique_ptr<uapeer::SecurePeer> peer_;
  uapeer::UaCatalog servers;
  // Built from servers.folder(), so it must stay declared after servers: members are initialised
  // in declaration order.
  std::shared_ptr<automation::Catalog> catalog =
      std::make_shared<automation::Catalog>(servers.folder());
};

std::unique_ptr<uapeer::UaCatalog> UaSecurityTest::config_;
std::unique_ptr<uapeer::SecurePeer> UaSecurityTest::peer_;

TEST_F(UaSecurityTest, AnEntrysPolicyModeAndUserBrowseAsNoneDoes) {
  Entry("UA.None", R"(, "security": "None")");
  const std::vector<std::string> expected = Branches(u"UA.None");
  // Without this, the comparisons below would also hold if every connection listed nothing.
  ASSERT_FALSE(expected.empty());
  PasswordFile(fs::perms::owner_read | fs::perms::owner_write);
  // The relative file name is found in the catalog folder, where PasswordFile() wrote it.
  // OIB_UA_PASSWORD is not set yet, so the password can only come from the file.
  Entry("UA.File", R"(, "security": "SignAndEncrypt", "policy": "Aes256_Sha256_RsaPss",)"
                   R"( "user": "operator", "passwordFile": "password")");
  EXPECT_EQ(Branches(u"UA.File"), expected);
  setenv("OIB_UA_PASSWORD", uapeer::SecurePeer::Password().c_str(), 1);
  Entry("UA.Env", R"(, "security": "Sign", "policy": "Basic256Sha256", "user": "operator")");
  EXPECT_EQ(Branches(u"UA.Env"), expected);
  // The certificate and key take the place of a user name and password. The entry names no user,
  // although OIB_UA_PASSWORD is still set.
  Entry("UA.Cert", R"(, "security": "SignAndEncrypt", "userCertificate": ")" +
                       (peer_->userFolder() / "user.der").string() + R"(", "userKey": ")" +
                       (peer_->userFolder() / "user.pem").string() + "\"");
  EXPECT_EQ(Branches(u"UA.Cert"), expected);
}

TEST_F(UaSecurityTest, APasswordOthersMayReadOrNoPasswordIsRefused) {
  // Read access for the group alone is enough for the refusal.
  PasswordFile(fs::perms::owner_read | fs::perms::group_read);
  Entry("UA.Open", R"(, "user": "operator", "passwordFile": "password")");
  EXPECT_EQ(Failure(u"UA.Open"),
            (servers.folder() / "password").string() +
                ": others than its owner may read it; make it private (chmod 600)");
  Entry("UA.NoPassword", R"(, "user": "operator")");
  EXPECT_EQ(Failure(u"UA.NoPassword"),
            "no password for the user \"operator\": set OIB_UA_PASSWORD or the catalog option "
            "\"passwordFile\"");
  // The same entry now has a password and gets as far as the server, so the message starts with
  // the endpoint and carries the server's status.
  setenv("OIB_UA_PASSWORD", "wrong", 1);
  EXPECT_EQ(Failure(u"UA.NoPassword"),
            peer_->endpoint() +
                ": the server refused the user name or password of \"operator\": "
                "BadUserAccessDenied (0x801F0000)");
}

TEST_F(UaSecurityTest, FaultsOfTheSecurityOptionsNameTheFileAndThePlace) {
  Entry("UA.Mode", R"(, "security": "Encrypt")");
  EXPECT_EQ(
      Failure(u"UA.Mode"),
      "UA.Mode.json: $.security: expected \"best\", \"None\", \"Sign\" or \"SignAndEncrypt\"");
  Entry("UA.Policy", R"(, "policy": "Basic512")");
  EXPECT_EQ(Failure(u"UA.Policy"),
            "UA.Policy.json: $.policy: expected a security policy (None, Aes256_Sha256_RsaPss, "
            "Basic256Sha256, Aes128_Sha256_RsaOaep, Basic256, Basic128Rsa15)");
  // Four hex digits instead of 64.
  Entry("UA.Trust", R"(, "trustServer": "AB:CD")");
  EXPECT_EQ(Failure(u"UA.Trust"),
            "UA.Trust.json: $.trustServer: expected a SHA-256 fingerprint (64 hex digits)");
  // This fault concerns two options together, and its message has no file name or place in front.
  Entry("UA.Key", R"(, "userCertificate": "user.der")");
  EXPECT_EQ(Failure(u"UA.Key"), "\"userCertificate\" needs \"userKey\", its private key");
}

TEST_F(UaSecurityTest, AnInteractiveHostIsAskedForThePasswordAndAgainWhenItIsRefused) {
  Entry("UA.Ask", R"(, "security": "SignAndEncrypt", "user": "operator")");
  std::vector<bool> asked;
  std::vector<std::string> answers = {"wrong", uapeer::SecurePeer::Password()};
  opcua::ClientOptions options;
  options.security.askPassword = [&](const std::string& user,
                                     bool again) -> std::optional<std::string> {
    EXPECT_EQ(user, "operator");
    asked.push_back(again);
    // The current question is already counted, so one question more than there are answers returns
    // nullopt, which stands for a user who gives up.
    if (asked.size() > answers.size()) return std::nullopt;
    return answers[asked.size() - 1];
  };
  auto server = automation::UaServerFactory(catalog, options)();
  server->connect(u"UA.Ask", std::nullopt);
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  // A user who gives up after a refusal gets the refusal.
  asked.clear();
  // The callback holds asked and answers by reference, so the new list also applies to the options
  // already filled in.
  answers = {"wrong"};
  try {
    automation::UaServerFactory(catalog, options)()->connect(u"UA.Ask", std::nullopt);
    FAIL() << "connected";
  } catch (const ComError& e) {
    EXPECT_EQ(ToUtf8(e.description()),
              peer_->endpoint() +
                  ": the server refused the user name or password of \"operator\": "
                  "BadUserAccessDenied (0x801F0000)");
  }
  // The second question came after the refusal of "wrong" and got nullopt, since 2 is greater than
  // the one answer left.
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
}

TEST_F(UaSecurityTest, AnEntrysTrustServerTrustsThatCertificateForTheConnection) {
  const fs::path trusted = opcua::DefaultPkiFolder() / "trusted/certs" /
                           (peer_->certificate().FingerprintHex() + ".der");
  // Moved and not copied, so the client no longer finds the peer's certificate among the trusted
  // ones.
  fs::rename(trusted, servers.folder() / "kept.der");
  Entry("UA.Unknown", R"(, "security": "SignAndEncrypt")");
  EXPECT_TRUE(Failure(u"UA.Unknown")
                  .starts_with(peer_->endpoint() + ": the server's certificate is not trusted"));
  Entry("UA.Named", R"(, "security": "SignAndEncrypt", "trustServer": ")" +
                        peer_->certificate().Fingerprint() + "\"");
  // The certificate is still outside the trusted folder here, so only the fingerprint in the entry
  // can make this connection succeed.
  EXPECT_FALSE(Branches(u"UA.Named").empty());
  // The PKI is shared by the suite. Without this step, later tests that connect with security
  // would meet an untrusted certificate.
  fs::rename(servers.folder() / "kept.der", trusted);
}

}  // namespace
