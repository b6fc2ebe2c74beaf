// The security pieces on their own: key derivation, chunks secured by one end and checked by
// the other (and refused after any byte changed), sequence numbers, the own certificate, and
// the checks of a server's certificate.
#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "opcua/Chunks.h"
#include "opcua/Crypto.h"
#include "opcua/EndpointChoice.h"
#include "opcua/Pki.h"
#include "opcua/SecurityPolicies.h"
#include "opcua/SequenceNumbers.h"
#include "opcua/ServerTrust.h"
#include "platform/ComError.h"
#include "platform/Utf.h"
#include "uapeer/UaCatalog.h"

namespace opcua {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::minutes;

// Lower-case hex, two digits a byte: 0xac gives index 10, "a", then 12, "c". The loop variable is
// unsigned because a signed char of 0x80 or more would give a negative index.
std::string Hex(std::string_view bytes) {
  std::string text;
  for (unsigned char b : bytes) {
    text += "0123456789abcdef"[b >> 4];
    text += "0123456789abcdef"[b & 15];
  }
  return text;
}

// The application URI is always "urn:test:" and the name, and the default host is localhost; the
// trust tests below rely on both when they build endpoints that match or differ.
CertificateAndKey Make(const std::string& name, int bits = 2048,
                       std::vector<std::string> dns = {"localhost"}) {
  CertificateRequest request;
  request.commonName = name;
  request.applicationUri = "urn:test:" + name;
  request.dnsNames = std::move(dns);
  request.keyBits = bits;
  return CreateSelfSignedCertificate(request);
}

// Made on first use and then shared, because generating an RSA key is slow. Tests get a const
// reference and cannot change the pair for one another.
const CertificateAndKey& ClientPair() {
  static const CertificateAndKey pair = Make("client");
  return pair;
}
const CertificateAndKey& ServerPair() {
  static const CertificateAndKey pair = Make("server");
  return pair;
}
// Larger than 2048 bits: its chunks carry ExtraPaddingSize.
const CertificateAndKey& LargeServerPair() {
  // A 3072-bit key makes RSA blocks of 384 bytes, so the padding can be longer than the 255 that a
  // single size byte can hold.
  static const CertificateAndKey pair = Make("large", 3072);
  return pair;
}

// Neither length is a whole number of digests: 80 is two SHA-256 outputs of 32 bytes and 16 more,
// 52 is two SHA-1 outputs of 20 and 12 more. The cut of the last block is therefore tested too.
TEST(Crypto, PHashIsTheTlsPHashOfBothDigests) {
  // Computed with Python's hmac module.
  EXPECT_EQ(Hex(crypto::PHash(crypto::Digest::Sha256, "server nonce", "client nonce", 80)),
            "478b5bec57beffcebb545f294e9a7ffd94a6ede467b21319c6033504782e1d58e689adc3cd9eb4192021"
            "a7619adc763aebec5332182693e2c6bda3a67f99113a29f497e939ac350ac01ef2e7a44c06ec");
  EXPECT_EQ(Hex(crypto::PHash(crypto::Digest::Sha1, "server nonce", "client nonce", 52)),
            "ac5e9f8effd2c8ee64d1b2ee0b7bb9077e9350074a90ac7cab45a0996bc64c47ca8c21880279c2c14c6"
            "7de45588a44cb016f58ab");
}

TEST(Crypto, RsaEncryptsBlockByBlockWithEveryPadding) {
  const crypto::RsaKey publicKey = ServerPair().certificate.publicKey();
  // Too long for one block of a 2048-bit key, which takes 245 bytes with PKCS #1 padding, 214 with
  // OAEP-SHA1 and 190 with OAEP-SHA256. The text thus needs 5, 5 and 6 blocks.
  const std::string plain(1000, 'p');
  for (auto padding : {crypto::EncryptPadding::Pkcs1, crypto::EncryptPadding::OaepSha1,
                       crypto::EncryptPadding::OaepSha256}) {
    const ByteString cipher = publicKey.Encrypt(padding, plain);
    // Each block encrypts to the size of the key, 256 bytes, so the total must be a multiple of
    // it.
    EXPECT_EQ(cipher.size() % 256, 0u);
    EXPECT_EQ(ServerPair().key.Decrypt(padding, cipher), plain);
  }
  // Five bytes are not a whole block, and that has to be an error instead of an empty or partial
  // result.
  EXPECT_THROW(ServerPair().key.Decrypt(crypto::EncryptPadding::OaepSha1, "short"),
               platform::ComError);
}

// Both ends of a channel with keys for token 7.
struct Ends {
  std::unique_ptr<SecurityPolicy> client;
  std::unique_ptr<SecurityPolicy> server;
};

// Each end gets its own certificate and key and the other's certificate. The server pair is a
// parameter so that a test can give the receiving end a larger key.
Ends MakeEnds(const PolicySuite& suite, MessageSecurityMode mode, const CertificateAndKey& server) {
  const CertificateAndKey& client = ClientPair();
  Ends ends{MakeSecurityPolicy(suite, mode, {client.certificate, client.key, server.certificate}),
            MakeSecurityPolicy(suite, mode, {server.certificate, server.key, client.certificate})};
  // Both nonces are made before either end accepts the token: keys come from the two nonces
  // together, and AcceptToken is handed only the other end's, so each end must already hold its
  // own.
  const ByteString clientNonce = ends.client->CreateNonce();
  const ByteString serverNonce = ends.server->CreateNonce();
  // Token 7 is the only one with keys, so MSG chunks in these tests carry 7 as the second number
  // of their header.
  ends.client->AcceptToken(7, serverNonce);
  ends.server->AcceptToken(7, clientNonce);
  return ends;
}

TEST(SecurityPolicies, ChunksSecuredByOneEndAreReadByTheOtherAndRefusedWhenChanged) {
  for (const PolicySuite& suite : PolicySuites()) {
    for (MessageSecurityMode mode :
         {MessageSecurityMode::Sign, MessageSecurityMode::SignAndEncrypt}) {
      for (const char* type : {"OPN", "MSG"}) {
        SCOPED_TRACE(std::string(suite.name) + " " + type + " mode " +
                     std::to_string(static_cast<int>(mode)));
        Ends ends = MakeEnds(suite, mode, ServerPair());
        // The different tail makes a body that was cut short or joined in the wrong order show up
        // in the comparison.
        const std::string body = std::string(3000, 'b') + "end";
        uint32_t sequence = 41;
        const auto chunks = BuildChunks(type, {9, 7, 3}, body, 8192, sequence, *ends.client);
        std::string received;
        for (const std::string& chunk : chunks) {
          // The limit holds for the finished chunk, with headers, padding and signature included.
          EXPECT_LE(chunk.size(), 8192u);
          received += ParseSecureChunk(chunk, *ends.server).body;
        }
        EXPECT_EQ(received, body);
        // Every byte is covered by the signature.
        const std::string& last = chunks.back();
        // Checking an OPN chunk takes slow RSA operations, so only every 37th byte of it is tried;
        // a MSG chunk is cheap enough to try each one. The loop starts at 0 and so changes header
        // bytes as well.
        for (size_t i = 0; i < last.size(); i += (std::string_view(type) == "OPN" ? 37 : 1)) {
          std::string changed = last;
          changed[i] = static_cast<char>(changed[i] ^ 0x01);
          EXPECT_THROW(ParseSecureChunk(changed, *ends.server), platform::ComError) << i;
        }
      }
    }
  }
}

TEST(SecurityPolicies, KeysLargerThan2048BitsCarryExtraPadding) {
  const PolicySuite& suite = *FindPolicySuite("Aes256_Sha256_RsaPss");
  Ends ends = MakeEnds(suite, MessageSecurityMode::SignAndEncrypt, LargeServerPair());
  // The sizes give different amounts of padding, from an empty body to one of many RSA blocks. The
  // client sends because the extra size byte depends on the receiver's key, here the server's 3072
  // bits.
  for (size_t size : {0, 1, 200, 5000}) {
    uint32_t sequence = 1;
    const std::string body(size, 'x');
    std::string received;
    for (const std::string& chunk :
         BuildChunks("OPN", {1, 0, 1}, body, 8192, sequence, *ends.client)) {
      received += ParseSecureChunk(chunk, *ends.server).body;
    }
    EXPECT_EQ(received, body);
  }
}

TEST(SecurityPolicies, ATokenWithoutKeysAndAChannelOfAnotherPeerAreRefused) {
  const PolicySuite& suite = *FindPolicySuite("Basic256Sha256");
  Ends ends = MakeEnds(suite, MessageSecurityMode::SignAndEncrypt, ServerPair());
  uint32_t sequence = 1;
  const auto unknownToken = BuildChunks("MSG", {1, 7, 1}, "x", 8192, sequence, *ends.client);
  // A copy, because the chunks are const and the header is changed by hand.
  std::string chunk = unknownToken[0];
  // The token id follows the message type (3 bytes), the chunk type (1), the size (4) and the
  // channel id (4), so it starts at 12. It is little-endian, and changing its low byte turns 7
  // into 8.
  chunk[12] = 8;  // token 8
  EXPECT_THROW(ParseSecureChunk(chunk, *ends.server), platform::ComError);
  // An OPN from a client whose certificate is not the one the channel expects.
  const CertificateAndKey& other = LargeServerPair();
  // This peer signs correctly with its own key and encrypts for the right server, so only the
  // comparison with the expected client certificate can refuse it. It needs no token, since an OPN
  // chunk is secured with the RSA keys.
  auto impostor = MakeSecurityPolicy(suite, MessageSecurityMode::SignAndEncrypt,
                                     {other.certificate, other.key, ServerPair().certificate});
  const auto opn = BuildChunks("OPN", {1, 0, 1}, "x", 8192, sequence, *impostor);
  try {
    ParseSecureChunk(opn[0], *ends.server);
    // FAIL() returns from the test and throws nothing, so the handler below does not swallow it.
    FAIL() << "accepted";
  } catch (const platform::ComError& e) {
    EXPECT_EQ(platform::ToUtf8(e.description()),
              "the peer signed with another certificate than its endpoint's");
  }
}

TEST(SecurityPolicies, AKeyOutsideThePolicysSizesIsRefused) {
  const CertificateAndKey& client = ClientPair();
  try {
    // The size is checked when the policy is made, before any chunk exists, and in Sign mode too.
    // Basic256 stops at 2048 bits and the peer's key has 3072.
    MakeSecurityPolicy(*FindPolicySuite("Basic256"), MessageSecurityMode::Sign,
                       {client.certificate, client.key, LargeServerPair().certificate});
    FAIL() << "made";
  } catch (const platform::ComError& e) {
    EXPECT_EQ(platform::ToUtf8(e.description()),
              "the peer's key of 3072 bits does not suit Basic256 (1024 to 2048 bits)");
  }
}

// A number must be one more than the last. The exception is a wrap: from above 4294966271, which
// is the maximum less 1024, to a number below 1024. The last four rows stand on either side of
// both limits.
TEST(SequenceCheck, NumbersFollowOneAnotherAndWrapOnlyNearTheTop) {
  struct Case {
    std::vector<uint32_t> numbers;
    bool lastAccepted;
  } cases[] = {
      {{1, 2, 3}, true},
      {{1, 3}, false},
      {{5, 5}, false},
      {{5, 4}, false},
      {{4294966272u, 0}, true},
      {{4294967295u, 1023}, true},
      {{4294967295u, 1024}, false},
      {{4294966271u, 0}, false},
  };
  for (const Case& c : cases) {
    // A new check for each row, because it remembers the last number it saw.
    SequenceCheck check;
    bool accepted = true;
    // Only the verdict on the last number is kept; the ones before it bring the check to its
    // starting point.
    for (uint32_t n : c.numbers) accepted = check.Accept(n);
    EXPECT_EQ(accepted, c.lastAccepted) << c.numbers.front() << " " << c.numbers.back();
  }
}

TEST(Pki, TheOwnCertificateIsMadeOnceWithTheUsagesOfAClient) {
  uapeer::UaCatalog folder;
  const Pki pki(folder.folder() / "pki");
  const CertificateAndKey own = pki.OwnCertificate();
  // The size is in bytes: 256 of them are 2048 bits.
  EXPECT_EQ(own.key.size(), 256u);
  EXPECT_EQ(own.certificate.uris(), std::vector<std::string>{DefaultApplicationUri()});
  EXPECT_EQ(own.certificate.dnsNames(), std::vector<std::string>{HostName()});
  const auto years =
      std::chrono::duration_cast<hours>(own.certificate.notAfter() - own.certificate.notBefore());
  // Despite its name the variable counts hours. Five years of 365 days are 43800 hours, and the 72
  // above that leave room for one or two leap days and a start set slightly back.
  EXPECT_GE(years, hours(24 * 365 * 5));
  EXPECT_LT(years, hours(24 * 365 * 5 + 72));
  EXPECT_TRUE(own.certificate.selfSigned());
  // Equal DER means that the second call read the stored certificate; a new one would differ in
  // its key.
  EXPECT_EQ(pki.OwnCertificate().certificate.der(), own.certificate.der());
  struct stat st {};
  ASSERT_EQ(stat((folder.folder() / "pki/own/private").c_str(), &st), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits. The folder and
  // the key file must be open to their owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((folder.folder() / "pki/own/private/opc-item-browser.pem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const char* sub : {"trusted/certs", "trusted/crl", "issuers/certs", "issuers/crl",
                          "rejected/certs", "own/certs"}) {
    EXPECT_TRUE(fs::is_directory(folder.folder() / "pki" / sub)) << sub;
  }
}

TEST(Pki, AUsersOwnCertificateIsUsedInsteadOfTheMadeOne) {
  uapeer::UaCatalog folder;
  const Pki pki(folder.folder());
  // Makes the default pair first, so that two pairs are present and the user's has to win over it.
  pki.OwnCertificate();
  const CertificateAndKey mine = Make("mine");
  // The temporary streams close at the end of their statements, so both files are complete before
  // they are read. Certificate and key share the name "mine" in their two folders.
  std::ofstream(folder.folder() / "own/certs/mine.der", std::ios::binary) << mine.certificate.der();
  std::ofstream(folder.folder() / "own/private/mine.pem") << mine.key.PrivatePem();
  // The same Pki object already returned the made certificate, so this also shows that the folder
  // is looked at again on each call.
  EXPECT_EQ(pki.OwnCertificate().certificate.der(), mine.certificate.der());
  EXPECT_EQ(pki.OwnCertificateFile(), folder.folder() / "own/certs/mine.der");
}

TEST(Pki, DefaultFolderFollowsXdgConfigHome) {
  const char* saved = getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned. From here on the
  // pointer serves only to tell whether the variable was set.
  const std::string restore = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", "/somewhere", 1);
  EXPECT_EQ(DefaultPkiFolder(), fs::path("/somewhere/opc-item-browser/pki"));
  // The environment belongs to the whole process, so later tests need it back. An unset variable
  // is removed again, which is not the same as setting it to an empty string.
  saved ? setenv("XDG_CONFIG_HOME", restore.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// The failures of the checks of a server certificate, each with its own description.
TEST(ServerTrust, EachFaultOfAServerCertificateHasItsOwnMessage) {
  uapeer::UaCatalog folder;
  const Pki pki(folder.folder());
  // The URI is passed apart from the certificate so that a case can make the two disagree.
  const auto endpointWith = [](const CertificateAndKey& pair, std::string uri) {
    EndpointDescription e;
    e.serverCertificate = pair.certificate.der();
    e.server.applicationUri = std::move(uri);
    return e;
  };
  CertificateRequest expiredRequest;
  expiredRequest.commonName = "expired";
  expiredRequest.applicationUri = "urn:test:expired";
  expiredRequest.dnsNames = {"localhost"};
  // Ten days back with a validity of 48 hours, counted from that start, puts the end about eight
  // days in the past.
  expiredRequest.backdate = minutes(10 * 24 * 60);
  expiredRequest.validity = hours(48);
  const CertificateAndKey expired = CreateSelfSignedCertificate(expiredRequest);
  const CertificateAndKey good = Make("good");
  const CertificateAndKey elsewhere = Make("elsewhere", 2048, {"elsewhere.invalid"});
  // These three are trusted so that the check gets past trust and reports the fault each case is
  // about. "unknown" is made afterwards and left out on purpose.
  for (const auto* pair : {&expired, &good, &elsewhere}) pki.Trust(pair->certificate);
  const CertificateAndKey unknown = Make("unknown");

  // Gives the text of the failure, or "trusted" when the check throws nothing. "EP" stands at the
  // head of each message, and localhost is the host the certificate must be issued for.
  const auto failure = [&](const EndpointDescription& e, const SecurityOptions& options) {
    try {
      CheckServerCertificate(pki, e, "EP", "localhost", options);
    } catch (const platform::ComError& error) {
      return platform::ToUtf8(error.description());
    }
    return std::string("trusted");
  };
  SecurityOptions none;
  EXPECT_EQ(failure(endpointWith(good, "urn:test:good"), none), "trusted");
  EXPECT_EQ(failure(endpointWith(expired, "urn:test:expired"), none),
            "EP: the server's certificate expired on " + FormatUtc(expired.certificate.notAfter()) +
                ": BadCertificateTimeInvalid (0x80140000)");
  EXPECT_EQ(failure(endpointWith(elsewhere, "urn:test:elsewhere"), none),
            "EP: the server's certificate was issued for another host (elsewhere.invalid), not for "
            "localhost: BadCertificateHostNameInvalid (0x80160000)");
  // The certificate is the one that passed above; only the URI the endpoint claims is different.
  EXPECT_EQ(failure(endpointWith(good, "urn:test:other"), none),
            "EP: the server's certificate was issued for application urn:test:good, not for the "
            "server's urn:test:other: BadCertificateUriInvalid (0x80170000)");
  // Only the start is compared, because the rest holds paths of the temporary folder.
  EXPECT_TRUE(failure(endpointWith(unknown, "urn:test:unknown"), none)
                  .starts_with("EP: the server's certificate is not trusted (SHA-256 " +
                               unknown.certificate.Fingerprint() + "); it was copied to "));
  EndpointDescription garbage;
  garbage.serverCertificate = "not a certificate";
  EXPECT_EQ(failure(garbage, none),
            "EP: the server's certificate does not parse: BadCertificateInvalid (0x80120000)");

  // An interactive host accepts another host or cancels.
  SecurityOptions asking;
  std::vector<TrustQuestion::Reason> asked;
  // The callback captures this by reference, so the answer can change between two checks without a
  // new callback.
  TrustAnswer answer = TrustAnswer::ThisTime;
  asking.trustServer = [&](const TrustQuestion& q) {
    asked.push_back(q.reason);
    return answer;
  };
  EXPECT_EQ(failure(endpointWith(elsewhere, "urn:test:elsewhere"), asking), "trusted");
  answer = TrustAnswer::Cancel;
  // With a callback that cancels, the message is short: the advice on moving the file or giving a
  // fingerprint is for when there was nobody to ask.
  EXPECT_EQ(failure(endpointWith(unknown, "urn:test:unknown"), asking),
            "EP: the server's certificate is not trusted: BadCertificateUntrusted (0x801A0000)");
  // One question for each check, in the order of the calls. The extra parentheses keep the commas
  // in the braces from splitting the macro's arguments.
  EXPECT_EQ(asked, (std::vector{TrustQuestion::Reason::OtherHost, TrustQuestion::Reason::Unknown}));
  EXPECT_TRUE(fs::exists(folder.folder() / "rejected/certs" /
                         (unknown.certificate.FingerprintHex() + ".der")));
}

// A CA and the certificates it issues and revokes, made with OpenSSL directly: what a plant's
// PKI hands out.
class TestCa {
 public:
  // The CA certificate is made in the body and not in the initialiser list: ca_ is declared before
  // serial_, so there Issue would count with a serial_ that is not yet set.
  TestCa() : key_(crypto::RsaKey::Generate(2048)) { ca_ = Issue("test ca", key_, true); }
  const Certificate& certificate() const { return ca_; }

  // A server certificate for localhost signed by the CA.
  Certificate IssueServer(const std::string& name) {
    // The key is dropped after signing, as these certificates are only checked and never used to
    // secure a channel.
    return Issue(name, crypto::RsaKey::Generate(2048), false);
  }
  // A CRL of the CA that revokes the certificates given, in DER.
  std::string Crl(const std::vector<Certificate>& revoked) const {
    X509_CRL* crl = X509_CRL_new();
    // X.509 versions are encoded one lower, so 1 means a version 2 CRL.
    X509_CRL_set_version(crl, 1);
    // The CRL is matched to its CA by this name, so it has to be the CA's subject.
    X509_CRL_set_issuer_name(crl, X509_get_subject_name(ca_.get()));
    // A minute back, so that the list already counts as valid when it is read right after being
    // made.
    ASN1_TIME* now = X509_gmtime_adj(nullptr, -60);
    ASN1_TIME* next = X509_gmtime_adj(nullptr, 86400);
    // The set1 calls copy the times, which is why both are still freed at the end.
    X509_CRL_set1_lastUpdate(crl, now);
    X509_CRL_set1_nextUpdate(crl, next);
    for (const Certificate& c : revoked) {
      X509_REVOKED* r = X509_REVOKED_new();
      // A revoked certificate is named by its serial number alone, so the serials Issue hands out
      // must differ.
      X509_REVOKED_set_serialNumber(r, X509_get_serialNumber(c.get()));
      X509_REVOKED_set_revocationDate(r, now);
      // add0 hands the entry over to the CRL, so it is not freed here; X509_CRL_free takes it
      // along.
      X509_CRL_add0_revoked(crl, r);
    }
    X509_CRL_sort(crl);
    // Signed last, because the signature covers the entries and their order.
    X509_CRL_sign(crl, key_.get(), EVP_sha256());
    // With a null pointer i2d allocates the buffer itself, and it must go back through
    // OPENSSL_free. The length is used for the copy because DER can contain zero bytes.
    unsigned char* der = nullptr;
    const int size = i2d_X509_CRL(crl, &der);
    std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(size));
    OPENSSL_free(der);
    ASN1_TIME_free(now);
    ASN1_TIME_free(next);
    X509_CRL_free(crl);
    return bytes;
  }

 private:
  // Makes a self-signed CA certificate when ca is true, otherwise a server certificate issued by
  // ca_, which must then already be set.
  Certificate Issue(const std::string& name, const crypto::RsaKey& key, bool ca) {
    X509* x = X509_new();
    X509_set_version(x, X509_VERSION_3);
    // Counted up before use: the CA gets 1 and the servers 2, 3 and so on.
    ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial_);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    // For the CA this is its own subject, so the subject has to be filled in first.
    X509_set_issuer_name(x, ca ? X509_get_subject_name(x) : X509_get_subject_name(ca_.get()));
    X509_set_pubkey(x, key.get());
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The extensions are built against the issuer and the subject; for the CA both are the
    // certificate itself.
    X509V3_set_ctx(&ctx, ca ? x : ca_.get(), x, nullptr, nullptr, 0);
    const std::vector<std::pair<int, std::string>> extensions =
        ca ? std::vector<std::pair<int, std::string>>{{NID_basic_constraints, "critical,CA:TRUE"},
                                                      {NID_key_usage,
                                                       "critical,keyCertSign,cRLSign"}}
           : std::vector<std::pair<int, std::string>>{
                 {NID_basic_constraints, "critical,CA:FALSE"},
                 {NID_subject_alt_name, "URI:urn:test:" + name + ",DNS:localhost"}};
    for (const auto& [nid, value] : extensions) {
      X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
      // X509_add_ext stores a copy, so the extension is freed in each round.
      X509_add_ext(x, e, -1);
      X509_EXTENSION_free(e);
    }
    // Signed after everything else is set, since a later change would break the signature. A
    // server certificate carries its own public key but is signed with the CA's key.
    X509_sign(x, (ca ? key : key_).get(), EVP_sha256());
    unsigned char* der = nullptr;
    const int size = i2d_X509(x, &der);
    // Going through DER gives a Certificate that does not depend on x, which can then be freed.
    Certificate c = Certificate::FromDer(std::string(reinterpret_cast<char*>(der), size));
    OPENSSL_free(der);
    X509_free(x);
    return c;
  }

  crypto::RsaKey key_;
  Certificate ca_;
  long serial_ = 0;
};

TEST(ServerTrust, ACaChainIsTrustedThroughItsCaAndARevokedCertificateIsRefused) {
  TestCa ca;
  const Certificate good = ca.IssueServer("good");
  const Certificate revoked = ca.IssueServer("revoked");
  uapeer::UaCatalog folder;
  const Pki pki(folder.folder());
  // Each call checks again through the same Pki, so the files added and removed between the calls
  // have to take effect at once.
  const auto verdict = [&](const Certificate& c) { return pki.Check({c}).verdict; };
  EXPECT_EQ(verdict(good), TrustCheck::Verdict::Untrusted);
  // A CA in issuers/ completes the chain but trusts nothing; a trusted server certificate is
  // trusted with its issuer there.
  std::ofstream(folder.folder() / "issuers/certs/ca.der", std::ios::binary)
      << ca.certificate().der();
  EXPECT_EQ(verdict(good), TrustCheck::Verdict::Untrusted);
  pki.Trust(good);
  EXPECT_EQ(verdict(good), TrustCheck::Verdict::Trusted);
  // A trusted CA trusts what it issued, until its CRL revokes it.
  fs::remove(folder.folder() / "issuers/certs/ca.der");
  // The CA is now in the trusted folder itself. "revoked" was never trusted by name, so its
  // acceptance below can come only through the CA.
  pki.Trust(ca.certificate());
  // Without a CRL for the CA nothing counts as revoked, and a missing list is not an error.
  EXPECT_EQ(verdict(revoked), TrustCheck::Verdict::Trusted);
  std::ofstream(folder.folder() / "trusted/crl/ca.crl", std::ios::binary) << ca.Crl({revoked});
  EXPECT_EQ(verdict(revoked), TrustCheck::Verdict::Revoked);
  // The list names only the other serial number, so a certificate from the same CA stays accepted.
  EXPECT_EQ(verdict(good), TrustCheck::Verdict::Trusted);
  // The same verdict once more through the endpoint check, to see it become a message and a status
  // code. The URI matches the certificate, which leaves revocation as the only fault.
  EndpointDescription e;
  e.serverCertificate = revoked.der();
  e.server.applicationUri = "urn:test:revoked";
  try {
    CheckServerCertificate(pki, e, "EP", "localhost", {});
    FAIL() << "trusted";
  } catch (const platform::ComError& error) {
    EXPECT_EQ(platform::ToUtf8(error.description()),
              "EP: the server's certificate has been revoked: BadCertificateRevoked (0x801D0000)");
  }
}

TEST(EndpointChoice, BestIsTheHighestLevelThatSuitsModePolicyAndUser) {
  const auto endpoint = [](std::string policy, MessageSecurityMode mode, uint8_t level,
                           std::vector<UserTokenType> users) {
    EndpointDescription e;
    e.securityPolicyUri = "http://opcfoundation.org/UA/SecurityPolicy#" + policy;
    e.securityMode = mode;
    e.securityLevel = level;
    for (UserTokenType type : users) e.userIdentityTokens.push_back({"p", type, {}, {}, {}});
    return e;
  };
  using M = MessageSecurityMode;
  using U = UserTokenType;
  // The levels are set as traps. The highest, 99, has a policy the client does not support, and 90
  // a deprecated one that must be named. Of the rest, 30 takes only certificates, 20 only
  // anonymous users, and 10 is left for user names.
  const std::vector<EndpointDescription> offered = {
      endpoint("None", M::None, 0, {U::Anonymous}),
      endpoint("Basic128Rsa15", M::SignAndEncrypt, 90, {U::Anonymous, U::UserName}),
      endpoint("Basic256Sha256", M::Sign, 10, {U::Anonymous, U::UserName}),
      endpoint("Basic256Sha256", M::SignAndEncrypt, 20, {U::Anonymous}),
      endpoint("Aes256_Sha256_RsaPss", M::SignAndEncrypt, 30, {U::Certificate}),
      endpoint("Basic512", M::SignAndEncrypt, 99, {U::Anonymous}),
  };
  // An empty "chosen" means that the choice must fail. In the last row only Basic128Rsa15 has the
  // mode and the user type, and it is passed over because the row does not name it.
  struct Case {
    SecurityChoice choice;
    std::string policy;
    UserIdentity::Kind user;
    std::string chosen;  // policy/mode
  } cases[] = {
      {SecurityChoice::Best, "", UserIdentity::Kind::Anonymous, "Basic256Sha256/SignAndEncrypt"},
      {SecurityChoice::Best, "", UserIdentity::Kind::UserName, "Basic256Sha256/Sign"},
      {SecurityChoice::Best, "", UserIdentity::Kind::Certificate,
       "Aes256_Sha256_RsaPss/SignAndEncrypt"},
      {SecurityChoice::None, "", UserIdentity::Kind::Anonymous, "None/None"},
      {SecurityChoice::Sign, "", UserIdentity::Kind::Anonymous, "Basic256Sha256/Sign"},
      {SecurityChoice::Best, "Basic128Rsa15", UserIdentity::Kind::UserName,
       "Basic128Rsa15/SignAndEncrypt"},
      {SecurityChoice::SignAndEncrypt, "", UserIdentity::Kind::UserName, ""},
  };
  for (const Case& c : cases) {
    SecurityOptions options;
    options.choice = c.choice;
    options.policy = c.policy;
    options.user.kind = c.user;
    try {
      const EndpointDescription e = ChooseEndpoint("EP", offered, options);
      // Policy and mode are joined by a slash and so never give an empty text: a choice made where
      // none is expected fails here.
      EXPECT_EQ(PolicyName(e.securityPolicyUri) + "/" + SecurityModeName(e.securityMode), c.chosen);
    } catch (const platform::ComError& error) {
      // The opposite case: a refusal in a row that expects an endpoint fails and prints the
      // reason.
      EXPECT_EQ(c.chosen, "") << platform::ToUtf8(error.description());
      EXPECT_TRUE(platform::ToUtf8(error.description())
                      .starts_with("EP: the server has no endpoint with a security policy this "
                                   "client supports, mode SignAndEncrypt and user name users; it "
                                   "offers None/None (anonymous), Basic128Rsa15/SignAndEncrypt"));
    }
  }
}

}  // namespace
}  // namespace opcua
