// The client against the node-opcua test server's secure profile: every policy in both modes
// browses as None does; user names, passwords and user certificates; trust in both directions.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "TamperProxy.h"
#include "opcua/Client.h"
#include "opcua/Pki.h"
#include "opcua/SecurityPolicies.h"
#include "opcua/SecurityPolicy.h"
#include "platform/Utf.h"
#include "uapeer/SecurePeer.h"
#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace opcua {
namespace {

namespace fs = std::filesystem;

// Only the node is set; every other field keeps the default that BrowseDescription gives it, so
// all the browses in these tests ask the same kind of question.
BrowseDescription Children(const NodeId& node) {
  BrowseDescription d;
  d.nodeId = node;
  return d;
}

// The names below the test folder, sorted.
std::vector<std::string> TestNames(Client& client) {
  // get() blocks until the answer is in and rethrows a failed request here. at(0) throws on an
  // empty result list instead of reading past its end.
  const auto results = client.Browse({Children(NodeId(2, "Test"))}, 0).get();
  std::vector<std::string> names;
  for (const ReferenceDescription& r : results.at(0).references) names.push_back(r.browseName.name);
  // The order of the references is not part of what the tests compare, so sorting lets lists from
  // different connections be matched with ==.
  std::sort(names.begin(), names.end());
  return names;
}

// Turns the outcome of a connect into text. A connect that succeeds gives "connected", which
// matches no expected failure, so an unwanted success fails the caller's comparison. Only ComError
// is caught; another exception leaves the function and fails the test.
std::string FailureOf(const std::function<void()>& connect) {
  try {
    connect();
  } catch (const platform::ComError& e) {
    return platform::ToUtf8(e.description());
  }
  return "connected";
}

// One secure peer for the suite; the client's PKI trusts the peer and the peer trusts the
// client, unless a test makes a PKI of its own.
class SecurePeerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder must exist before the peer is started, because ClientPki() builds its path from
    // folders_.
    folders_ = std::make_unique<uapeer::UaCatalog>();
    secure_ = std::make_unique<uapeer::SecurePeer>(ClientPki());
    peer_ = &secure_->peer();
  }
  static void TearDownTestSuite() {
    // Reverse of the set-up: the peer goes first, while the folder with the PKI it was given still
    // exists.
    secure_.reset();
    folders_.reset();
  }

  // Dereferences folders_, so it can be called only between SetUpTestSuite and TearDownTestSuite.
  static fs::path ClientPki() { return folders_->folder() / "client-pki"; }
  static Certificate PeerCertificate() { return secure_->certificate(); }
  static fs::path UserFolder() { return secure_->userFolder(); }
  static std::string RunPassword() { return uapeer::SecurePeer::Password(); }
  // Makes the peer accept the client certificate of another PKI folder. Tests with a fresh PKI
  // need it, or the server's refusal would hide the client-side check they are about.
  static void TrustedByPeer(const fs::path& pki) { secure_->TrustClient(pki); }

  // An empty policy leaves the policy to the client's own choice. The options are returned by
  // value, so a test can change its copy without affecting the others.
  static ClientOptions Options(std::string policy, SecurityChoice choice) {
    ClientOptions options;
    options.security.pkiFolder = ClientPki();
    options.security.policy = std::move(policy);
    options.security.choice = choice;
    return options;
  }

  // Static because gtest makes a new fixture object for each test, while one running peer is to
  // serve the whole suite.
  static std::unique_ptr<uapeer::UaCatalog> folders_;
  static std::unique_ptr<uapeer::SecurePeer> secure_;
  // Not owned: it points into secure_ and is valid only as long as that object lives.
  static const uapeer::UaPeer* peer_;
};

std::unique_ptr<uapeer::UaCatalog> SecurePeerTest::folders_;
std::unique_ptr<uapeer::SecurePeer> SecurePeerTest::secure_;
const uapeer::UaPeer* SecurePeerTest::peer_;

TEST_F(SecurePeerTest, EveryPolicyInBothModesBrowsesAsNoneDoes) {
  const auto none = Client::Connect(peer_->endpoint(), Options("", SecurityChoice::None));
  EXPECT_EQ(none->endpoint().securityPolicyUri, kSecurityPolicyNone);
  const std::vector<std::string> expected = TestNames(*none);
  // Without this, an empty baseline would let a policy that browses nothing pass the comparison
  // below.
  ASSERT_FALSE(expected.empty());
  // The loop follows PolicySuites(), so a suite added there is tried here too and needs a matching
  // endpoint on the peer.
  for (const PolicySuite& suite : PolicySuites()) {
    for (SecurityChoice mode : {SecurityChoice::Sign, SecurityChoice::SignAndEncrypt}) {
      SCOPED_TRACE(std::string(suite.name) +
                   (mode == SecurityChoice::Sign ? " Sign" : " SignAndEncrypt"));
      const auto client =
          Client::Connect(peer_->endpoint(), Options(std::string(suite.name), mode));
      EXPECT_EQ(client->endpoint().securityPolicyUri, suite.uri);
      EXPECT_EQ(client->endpoint().securityMode, mode == SecurityChoice::Sign
                                                     ? MessageSecurityMode::Sign
                                                     : MessageSecurityMode::SignAndEncrypt);
      EXPECT_EQ(TestNames(*client), expected);
    }
  }
}

TEST_F(SecurePeerTest, BestChoosesTheStrongestDefaultPolicyWithEncryption) {
  const auto client = Client::Connect(peer_->endpoint(), Options("", SecurityChoice::Best));
  EXPECT_EQ(client->endpoint().securityMode, MessageSecurityMode::SignAndEncrypt);
  // The test names no policy: it looks up whichever one was chosen and checks its properties. The
  // lookup gives null for a URI it does not know, hence the ASSERT before the dereference.
  const PolicySuite* suite = FindPolicySuite(client->endpoint().securityPolicyUri);
  ASSERT_NE(suite, nullptr);
  EXPECT_FALSE(suite->deprecated);
  // With no proxy between them, the channel goes to the very URL that was given; the proxy test
  // below checks the same for a different address.
  EXPECT_EQ(client->channelUrl(), peer_->endpoint());
}

TEST_F(SecurePeerTest, UserNameAndPasswordLogIn) {
  ClientOptions options = Options("Aes256_Sha256_RsaPss", SecurityChoice::SignAndEncrypt);
  options.security.user.kind = UserIdentity::Kind::UserName;
  options.security.user.userName = "operator";
  options.security.user.password = RunPassword();
  EXPECT_FALSE(TestNames(*Client::Connect(peer_->endpoint(), options)).empty());
  // The second round uses Sign, where messages are signed but not encrypted, so the log-in is
  // tried both with and without an encrypted channel.
  options = Options("Basic256Sha256", SecurityChoice::Sign);
  // The values are positional and depend on the order of UserIdentity's members; the trailing
  // braces leave the next two empty.
  options.security.user = {UserIdentity::Kind::UserName, "operator", RunPassword(), {}, {}};
  EXPECT_FALSE(TestNames(*Client::Connect(peer_->endpoint(), options)).empty());
}

TEST_F(SecurePeerTest, AWrongPasswordIsRefusedWithoutShowingIt) {
  ClientOptions options = Options("Basic256Sha256", SecurityChoice::SignAndEncrypt);
  options.security.user = {UserIdentity::Kind::UserName, "operator", RunPassword() + "x", {}, {}};
  const std::string failure = FailureOf([&] { Client::Connect(peer_->endpoint(), options); });
  EXPECT_EQ(failure, peer_->endpoint() +
                         ": the server refused the user name or password of \"operator\": "
                         "BadUserAccessDenied (0x801F0000)");
  // The wrong password is the right one with an "x" behind it, so a search for the right one would
  // find either of them in the text.
  EXPECT_EQ(failure.find(RunPassword()), std::string::npos);
}

TEST_F(SecurePeerTest, AUserCertificateLogsInAndAnUnknownOneIsRefused) {
  ClientOptions options = Options("Aes128_Sha256_RsaOaep", SecurityChoice::SignAndEncrypt);
  options.security.user.kind = UserIdentity::Kind::Certificate;
  options.security.user.certificateFile = UserFolder() / "user.der";
  options.security.user.privateKeyFile = UserFolder() / "user.pem";
  EXPECT_FALSE(TestNames(*Client::Connect(peer_->endpoint(), options)).empty());
  // Only the certificate and its key change; policy, mode and PKI stay as in the log-in that just
  // worked, so the refusal must come from the user's identity.
  options.security.user.certificateFile = UserFolder() / "stranger.der";
  options.security.user.privateKeyFile = UserFolder() / "stranger.pem";
  const std::string failure = FailureOf([&] { Client::Connect(peer_->endpoint(), options); });
  // Compared only up to "Bad", which leaves open the status code the server answers with; the
  // whole text is printed when the check fails.
  EXPECT_TRUE(failure.starts_with(peer_->endpoint() + ": the server refused the user certificate " +
                                  (UserFolder() / "stranger.der").string() + ": Bad"))
      << failure;
}

TEST_F(SecurePeerTest, AServerThatDoesNotTrustThisClientSaysWhatToTrust) {
  uapeer::UaCatalog stranger;
  const Pki pki(stranger.folder());
  // The client has to accept the server first. Without this line it would stop at its own check of
  // the server's certificate and never get the server's refusal.
  pki.Trust(PeerCertificate());
  ClientOptions options = Options("Basic256Sha256", SecurityChoice::SignAndEncrypt);
  options.security.pkiFolder = stranger.folder();
  EXPECT_EQ(FailureOf([&] { Client::Connect(peer_->endpoint(), options); }),
            peer_->endpoint() + ": the server does not trust this client's certificate: trust " +
                (stranger.folder() / "own/certs/opc-item-browser.der").string() +
                " on the server: BadSecurityChecksFailed (0x80130000)");
}

TEST_F(SecurePeerTest, AnUnknownServerIsRefusedAndRejectedWithoutAHostToAsk) {
  uapeer::UaCatalog fresh;
  // The server must accept this new client, or the last connect of the test could not succeed.
  TrustedByPeer(fresh.folder());
  ClientOptions options = Options("Basic256Sha256", SecurityChoice::SignAndEncrypt);
  options.security.pkiFolder = fresh.folder();
  const Certificate server = PeerCertificate();
  // A rejected certificate is filed under its fingerprint in the FingerprintHex() form; the
  // message shows the Fingerprint() form as well.
  const fs::path rejected = fresh.folder() / "rejected/certs" / (server.FingerprintHex() + ".der");
  EXPECT_EQ(FailureOf([&] { Client::Connect(peer_->endpoint(), options); }),
            peer_->endpoint() + ": the server's certificate is not trusted (SHA-256 " +
                server.Fingerprint() + "); it was copied to " + rejected.string() +
                "; to trust it, move that file to " + (fresh.folder() / "trusted/certs").string() +
                " or use --trust-server " + server.FingerprintHex() +
                " (in a catalog entry \"trustServer\")" + ": BadCertificateUntrusted (0x801A0000)");
  EXPECT_TRUE(fs::exists(rejected));
  // The rejected file has not been moved, so the fingerprint in the options is the only thing that
  // makes the second connect succeed.
  options.security.trustedFingerprints = {server.Fingerprint()};
  EXPECT_TRUE(Client::Connect(peer_->endpoint(), options)->connected());
}

TEST_F(SecurePeerTest, TrustAlwaysIsNotAskedAgain) {
  uapeer::UaCatalog fresh;
  TrustedByPeer(fresh.folder());
  ClientOptions options = Options("Aes256_Sha256_RsaPss", SecurityChoice::SignAndEncrypt);
  options.security.pkiFolder = fresh.folder();
  int asked = 0;
  // The callback holds references to this test's locals, which outlive both connects. The
  // certificate is already in the rejected folder when the question is asked, so a host can show
  // the file.
  options.security.trustServer = [&](const TrustQuestion& q) {
    ++asked;
    EXPECT_EQ(q.reason, TrustQuestion::Reason::Unknown);
    EXPECT_EQ(q.certificate.der(), PeerCertificate().der());
    EXPECT_TRUE(fs::exists(q.rejectedFile));
    return TrustAnswer::Always;
  };
  EXPECT_TRUE(Client::Connect(peer_->endpoint(), options)->connected());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(
      fs::exists(fresh.folder() / "trusted/certs" / (PeerCertificate().FingerprintHex() + ".der")));
  // The callback is still set, so a count that stays at 1 shows that the answer was taken from the
  // trusted folder and not from a second question.
  EXPECT_TRUE(Client::Connect(peer_->endpoint(), options)->connected());
  EXPECT_EQ(asked, 1);
}

TEST_F(SecurePeerTest, ADeprecatedPolicyIsChosenOnlyWhenNamed) {
  for (const PolicySuite& suite : PolicySuites()) {
    if (!suite.deprecated) continue;
    // No policy is named, so the client chooses. That a deprecated policy works when it is named
    // is covered by the test that goes through every suite.
    ClientOptions options = Options("", SecurityChoice::SignAndEncrypt);
    EXPECT_NE(Client::Connect(peer_->endpoint(), options)->endpoint().securityPolicyUri, suite.uri);
  }
}

// Through a proxy on another loopback address: the client connects to the host it was given
// with the endpoint's port, and the certificate, issued for 127.0.0.1, is for another host.
ClientOptions ThroughProxy(ClientOptions options) {
  // ThisTime accepts the other host for this connect alone. The PKI already trusts the peer's
  // certificate, which leaves the host as the only reason to ask.
  options.security.trustServer = [](const TrustQuestion& q) {
    EXPECT_EQ(q.reason, TrustQuestion::Reason::OtherHost);
    EXPECT_EQ(q.host, "127.0.0.2");
    return TrustAnswer::ThisTime;
  };
  return options;
}

TEST_F(SecurePeerTest, AChangedDroppedOrRepeatedChunkClosesTheChannel) {
  using Action = testing::TamperProxy::Action;
  testing::TamperProxy proxy(peer_->port());
  // Each case pairs what the proxy does to a chunk with a fragment of the expected failure. A
  // repeat and a gap both break the row of sequence numbers, so they share one text.
  struct Case {
    Action action;
    std::string failure;
  } cases[] = {
      {Action::FlipByte,
       ": a message from the server failed its security check (a chunk's signature does not "
       "verify); the channel is closed"},
      {Action::Twice, ", which does not follow the one before (BadSequenceNumberInvalid"},
      {Action::Drop, ", which does not follow the one before (BadSequenceNumberInvalid"},
  };
  for (const Case& c : cases) {
    for (const char* policy : {"Basic256Sha256", "Aes256_Sha256_RsaPss"}) {
      SCOPED_TRACE(std::string(policy) + " " + c.failure);
      // Every combination needs a client of its own, because the failure closes the channel for
      // good.
      const auto client = Client::Connect(
          proxy.endpoint(), ThroughProxy(Options(policy, SecurityChoice::SignAndEncrypt)));
      EXPECT_EQ(client->channelUrl(), proxy.endpoint());
      // Set only after Connect has returned, so that the handshake passes unchanged and the fault
      // hits an answer to the browses below.
      proxy.Next(c.action);
      // Two requests in flight: a dropped answer shows by the gap before the next one.
      std::future<std::vector<BrowseResult>> browses[] = {
          client->Browse({Children(NodeId(2, "Test"))}, 0),
          client->Browse({Children(NodeId(2, "Test"))}, 0)};
      std::string failure;
      // Both futures are read, since either can carry the failure: with Twice the first answer may
      // arrive intact before its repeat closes the channel. Only the first failure is kept for the
      // comparison.
      for (auto& browse : browses) {
        try {
          browse.get();
        } catch (const platform::ComError& e) {
          if (failure.empty()) failure = platform::ToUtf8(e.description());
        }
      }
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
      EXPECT_FALSE(client->connected());
    }
  }
}

TEST(SecurePeerRenewal, TokensAreRenewedWithNewKeysInTheMiddleOfBrowsing) {
  uapeer::UaCatalog folder;
  // This peer is not the suite's because it needs a short token lifetime. The client asks for the
  // same 4000 ms below.
  uapeer::SecurePeer peer(folder.folder(), R"({"tokenLifetime": 4000})");
  testing::TamperProxy proxy(peer.peer().port());
  ClientOptions options;
  options.security.pkiFolder = folder.folder();
  options.security.choice = SecurityChoice::SignAndEncrypt;
  options.channelLifetime = std::chrono::milliseconds(4000);
  const auto client = Client::Connect(proxy.endpoint(), ThroughProxy(options));
  const std::vector<std::string> names = TestNames(*client);
  // Renewed at 75 % of the lifetime, every 3 s.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(7000);
  int browses = 0;
  // Renewals are due after about 3 s and 6 s, so 7 s of browsing spans two of them with a second
  // to spare. A renewal that left the two ends with different keys would break a browse here.
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(TestNames(*client), names);
    ++browses;
  }
  EXPECT_TRUE(client->connected());
  // GetEndpoints' channel, the session's, and at least two renewals of it.
  EXPECT_GE(proxy.openRequests(), 4) << browses << " browses";
}

}  // namespace
}  // namespace opcua
