// This file implements the signing and encrypting security policies: asymmetric security of the
// OPN chunks, symmetric security with the keys derived per token (OPC 10000-6 §6.7.2, §6.7.5).
#include "opcua/SecurityPolicies.h"

#include <map>
#include <mutex>

#include "opcua/BinaryReader.h"
#include "opcua/Types.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcua {

namespace {

using crypto::Digest;
using crypto::EncryptPadding;
using crypto::SignPadding;

// Secures and checks the chunks of a channel according to a table of algorithm suites. One policy
// object serves a channel: OPN chunks use the RSA keys of the two certificates, all others use
// symmetric keys looked up by the token id in the chunk. Those keys exist only after CreateNonce
// and then AcceptToken have run, and both the nonce and the tokens are shared between threads
// under a mutex. Sending pads, writes the final size, signs and then encrypts; receiving undoes
// this in reverse and throws on the first mismatch.
constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr std::string_view kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
constexpr std::string_view kRsaPssSha256 = "http://opcfoundation.org/UA/security/rsa-pss-sha2-256";
constexpr std::string_view kRsa15 = "http://www.w3.org/2001/04/xmlenc#rsa-1_5";
constexpr std::string_view kRsaOaep = "http://www.w3.org/2001/04/xmlenc#rsa-oaep";
constexpr std::string_view kRsaOaepSha256 =
    "http://opcfoundation.org/UA/security/rsa-oaep-sha2-256";

// The rows are filled by position, and neighbouring fields share types: swapping the signing and
// encrypting key lengths, or two digests, would still compile. Row order matters too, since
// PolicySuites hands it out as the order of preference.
constexpr PolicySuite kSuites[] = {
    {"Aes256_Sha256_RsaPss", "http://opcfoundation.org/UA/SecurityPolicy#Aes256_Sha256_RsaPss",
     false, Digest::Sha256, 32, 32, Digest::Sha256, SignPadding::Pss, kRsaPssSha256,
     EncryptPadding::OaepSha256, kRsaOaepSha256, Digest::Sha256, 32, 2048, 4096},
    {"Basic256Sha256", "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256", false,
     Digest::Sha256, 32, 32, Digest::Sha256, SignPadding::Pkcs1, kRsaSha256,
     EncryptPadding::OaepSha1, kRsaOaep, Digest::Sha256, 32, 2048, 4096},
    {"Aes128_Sha256_RsaOaep", "http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep",
     false, Digest::Sha256, 32, 16, Digest::Sha256, SignPadding::Pkcs1, kRsaSha256,
     EncryptPadding::OaepSha1, kRsaOaep, Digest::Sha256, 32, 2048, 4096},
    {"Basic256", "http://opcfoundation.org/UA/SecurityPolicy#Basic256", true, Digest::Sha1, 24, 32,
     Digest::Sha1, SignPadding::Pkcs1, kRsaSha1, EncryptPadding::OaepSha1, kRsaOaep, Digest::Sha1,
     32, 1024, 2048},
    {"Basic128Rsa15", "http://opcfoundation.org/UA/SecurityPolicy#Basic128Rsa15", true,
     Digest::Sha1, 16, 16, Digest::Sha1, SignPadding::Pkcs1, kRsaSha1, EncryptPadding::Pkcs1,
     kRsa15, Digest::Sha1, 16, 1024, 2048},
};

constexpr size_t kAsymmetricHeaderFrom = 12;  // message header and channel id
// The same offset as above: after the first 12 bytes an OPN chunk has its policy URI, a symmetric
// chunk its token id.
constexpr size_t kTokenIdAt = 12;

[[noreturn]] void Refuse(const std::string& what) {
  throw platform::ComError(static_cast<int32_t>(status::kBadSecurityChecksFailed),
                           platform::FromUtf8(what));
}

// Reads little-endian; the caller makes sure that four bytes are there. The top byte is widened
// before the shift because a value from 0x80 up would overflow a signed int.
uint32_t ReadUInt32At(std::string_view chunk, size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(chunk.data() + at);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// The chunk's size field, written before the signature that covers it is appended.
void WriteSize(std::string& chunk, size_t finalSize) {
  const auto size = static_cast<uint32_t>(finalSize);
  // Little-endian into bytes 4 to 7: a size of 300 (0x12C) becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) chunk[4 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
}

// Appends PaddingSize, the padding and, for large keys, ExtraPaddingSize so that `plain` bytes
// plus the padding plus `signatureSize` fill whole blocks (OPC 10000-6 §6.7.2.2).
void AppendPadding(std::string& chunk, size_t plain, size_t signatureSize, size_t block,
                   bool extra) {
  const size_t used = plain + 1 + (extra ? 1 : 0) + signatureSize;
  // With 20 plain bytes, a 32-byte signature and 16-byte blocks, used is 53 and padding 11, so 20
  // + 12 + 32 fills four blocks. The outer remainder turns a full block of padding into 0 when
  // used already fits.
  const size_t padding = (block - used % block) % block;
  // PaddingSize and the padding bytes all have the same value, so one append writes both; a
  // padding of 0 still leaves the size byte.
  chunk.append(padding + 1, static_cast<char>(padding & 0xff));
  // For a padding of 300 (0x12C) the bytes above are 0x2C and this one is 0x01.
  if (extra) chunk.push_back(static_cast<char>(padding >> 8));
}

// Where the body ends before the padding that ends at `end`; fails when the padding is not
// what the sender must write.
size_t StripPadding(std::string_view chunk, size_t bodyFrom, size_t end, bool extra) {
  if (end < bodyFrom + (extra ? 2 : 1)) Refuse("a chunk has no room for its padding");
  // Read from the back: the last padding byte repeats PaddingSize, so the length is known without
  // knowing where the body ends. With extra, the last byte is the high half and the one before it
  // the low half.
  size_t padding = static_cast<unsigned char>(chunk[end - 1]);
  size_t last = end - 1;
  if (extra) {
    padding = (padding << 8) | static_cast<unsigned char>(chunk[end - 2]);
    last = end - 2;
  }
  // Keeps start from falling before bodyFrom; the 1 is for the PaddingSize byte itself.
  if (padding + 1 > last + 1 - bodyFrom) Refuse("a chunk's padding is longer than the chunk");
  // With end at 48 and a last byte of 11, last is 47 and start is 36, the index of PaddingSize and
  // so the end of the body.
  const size_t start = last - padding;
  for (size_t i = start; i < last; ++i) {
    if (static_cast<unsigned char>(chunk[i]) != (padding & 0xff)) {
      Refuse("a chunk's padding bytes are wrong");
    }
  }
  if (!extra && static_cast<unsigned char>(chunk[last]) != padding) {
    Refuse("a chunk's padding bytes are wrong");
  }
  return start;
}

struct DerivedKeys {
  ByteString signing;
  ByteString encrypting;
  ByteString iv;
};

DerivedKeys Derive(const PolicySuite& suite, const ByteString& secret, const ByteString& seed) {
  // One run of the derivation is cut into signing key, encrypting key and IV, in that order, which
  // both sides must share. Aes128_Sha256_RsaOaep takes 32 + 16 + 16 = 64 bytes.
  const size_t n = suite.signingKeyLength + suite.encryptingKeyLength + crypto::kAesBlockSize;
  const ByteString bytes = crypto::PHash(suite.keyDerivation, secret, seed, n);
  return DerivedKeys{bytes.substr(0, suite.signingKeyLength),
                     bytes.substr(suite.signingKeyLength, suite.encryptingKeyLength),
                     bytes.substr(suite.signingKeyLength + suite.encryptingKeyLength)};
}

// Holds the credentials for the life of the channel and up to two tokens. Its constructor throws
// when either RSA key is outside the suite's range, so no object exists with an unsuitable key.
// The thumbprint is computed from c_, which therefore has to stay declared before it.
class SigningPolicy final : public SecurityPolicy {
 public:
  SigningPolicy(const PolicySuite& suite, MessageSecurityMode mode, ChannelCredentials c)
      : suite_(suite), mode_(mode), c_(std::move(c)), thumbprint_(c_.remote.Thumbprint()) {
    CheckKeySize(c_.localKey.size(), "this client's");
    remoteKey_ = c_.remote.publicKey();
    CheckKeySize(remoteKey_.size(), "the peer's");
  }

  std::string_view uri() const override { return suite_.uri; }
  MessageSecurityMode mode() const override { return mode_; }
  ByteString localCertificate() const override { return c_.local.der(); }
  ByteString remoteCertificateThumbprint() const override { return thumbprint_; }

  ByteString CreateNonce() override {
    ByteString nonce = crypto::RandomBytes(suite_.nonceLength);
    std::lock_guard lock(mutex_);
    // Replaces the previous nonce, so AcceptToken has to follow the request that carried this one
    // before another is created.
    localNonce_ = nonce;
    return nonce;
  }

  void AcceptToken(uint32_t tokenId, const ByteString& remoteNonce) override {
    if (remoteNonce.size() != suite_.nonceLength) {
      Refuse("the peer's nonce has " + std::to_string(remoteNonce.size()) + " bytes instead of " +
             std::to_string(suite_.nonceLength));
    }
    std::lock_guard lock(mutex_);
    // The first set is for sending, the second for receiving. The peer holds the nonces the other
    // way round, so its receiving keys equal these sending keys.
    Token token{Derive(suite_, remoteNonce, localNonce_), Derive(suite_, localNonce_, remoteNonce)};
    // The token before the new one stays valid for what the peer sent before it switched.
    if (tokens_.size() >= 2) tokens_.erase(tokens_.begin());
    // The map is sorted by id, so the entry dropped above is the lowest: with 7 and 8 held,
    // accepting 9 leaves 8 and 9. This relies on ids that rise.
    tokens_[tokenId] = std::move(token);
  }

  size_t MaxBodySize(size_t chunkSize, size_t headerSize, bool asymmetric) const override {
    constexpr size_t kSequenceHeader = 8;
    const size_t signature = asymmetric ? c_.localKey.size() : crypto::DigestSize(suite_.hmac);
    if (!asymmetric && mode_ == MessageSecurityMode::Sign) {
      // Without encryption there is no padding, so only the signature is taken off: 8192 - 24 - 32
      // = 8136 for an HMAC with SHA-256.
      return chunkSize > headerSize + signature ? chunkSize - headerSize - signature : 0;
    }
    // headerSize includes the sequence header, but that part is encrypted, so it counts as plain
    // text rather than as header.
    const size_t securedFrom = headerSize - kSequenceHeader;
    const size_t cipherBlock = asymmetric ? remoteKey_.size() : crypto::kAesBlockSize;
    const size_t plainBlock =
        asymmetric ? cipherBlock - crypto::EncryptOverhead(suite_.encryption) : cipherBlock;
    if (chunkSize <= securedFrom) return 0;
    // Only whole blocks count. For a symmetric chunk of 8192 with 24 header bytes, 8176 / 16 gives
    // 511 blocks, hence 8176 plain bytes; less 8 + 32 + 1 overhead, 8135 remain for the body.
    const size_t plain = (chunkSize - securedFrom) / cipherBlock * plainBlock;
    const size_t overhead = kSequenceHeader + signature + 1 + (ExtraPadding(asymmetric) ? 1 : 0);
    return plain > overhead ? plain - overhead : 0;
  }

  void Secure(std::string& chunk, size_t securedFrom, bool asymmetric) override {
    if (asymmetric) return SecureAsymmetric(chunk, securedFrom);
    const DerivedKeys keys = TokenKeys(ReadUInt32At(chunk, kTokenIdAt)).sending;
    const size_t signature = crypto::DigestSize(suite_.hmac);
    const bool encrypt = mode_ == MessageSecurityMode::SignAndEncrypt;
    if (encrypt) {
      AppendPadding(chunk, chunk.size() - securedFrom, signature, crypto::kAesBlockSize, false);
    }
    // The signature covers the size field, so the final size must be in place first. CBC keeps the
    // length, so adding the signature is enough.
    WriteSize(chunk, chunk.size() + signature);
    chunk += crypto::Hmac(suite_.hmac, keys.signing, chunk);
    if (encrypt) {
      // The signature is encrypted too, while the token id before securedFrom stays readable, as
      // the receiver needs it to find the keys.
      crypto::AesCbc(true, keys.encrypting, keys.iv, chunk.data() + securedFrom,
                     chunk.size() - securedFrom);
    }
  }

  size_t Unsecure(std::string& chunk, size_t securedFrom, bool asymmetric) override {
    if (asymmetric) return UnsecureAsymmetric(chunk, securedFrom);
    if (chunk.size() < kTokenIdAt + 4) Refuse("a chunk is too short for its token id");
    const DerivedKeys keys = TokenKeys(ReadUInt32At(chunk, kTokenIdAt)).receiving;
    const bool encrypted = mode_ == MessageSecurityMode::SignAndEncrypt;
    if (encrypted) {
      if ((chunk.size() - securedFrom) % crypto::kAesBlockSize != 0) {
        Refuse("an encrypted chunk is not made of whole blocks");
      }
      crypto::AesCbc(false, keys.encrypting, keys.iv, chunk.data() + securedFrom,
                     chunk.size() - securedFrom);
    }
    const size_t signature = crypto::DigestSize(suite_.hmac);
    if (chunk.size() < securedFrom + signature) Refuse("a chunk is too short for its signature");
    // Decryption kept the length, so the signature is the tail of the chunk in both modes.
    const size_t signedEnd = chunk.size() - signature;
    const std::string_view view(chunk);
    // Compared in constant time, so that the duration does not tell how many bytes matched.
    // Padding is examined only after this succeeds.
    if (!crypto::ConstantTimeEqual(
            crypto::Hmac(suite_.hmac, keys.signing, view.substr(0, signedEnd)),
            view.substr(signedEnd))) {
      Refuse("a chunk's signature does not verify");
    }
    return encrypted ? StripPadding(chunk, securedFrom, signedEnd, false) : signedEnd;
  }

 private:
  struct Token {
    DerivedKeys sending;
    DerivedKeys receiving;
  };

  void CheckKeySize(size_t bytes, const char* whose) const {
    const int bits = static_cast<int>(bytes * 8);
    // Both bounds are inclusive: a key of 256 bytes is 2048 bits and suits every suite, one of 128
    // bytes suits only the two that start at 1024.
    if (bits < suite_.minKeyBits || bits > suite_.maxKeyBits) {
      Refuse(std::string(whose) + " key of " + std::to_string(bits) + " bits does not suit " +
             std::string(suite_.name) + " (" + std::to_string(suite_.minKeyBits) + " to " +
             std::to_string(suite_.maxKeyBits) + " bits)");
    }
  }

  // ExtraPaddingSize is there when the key that encrypts is larger than 2048 bits.
  bool ExtraPadding(bool asymmetric) const { return asymmetric && remoteKey_.size() > 256; }

  // A copy: the reader thread may accept a new token meanwhile.
  Token TokenKeys(uint32_t tokenId) const {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(tokenId);
    // Either the token was never accepted or newer ones have pushed it out.
    if (it == tokens_.end()) {
      Refuse("a chunk uses the unknown security token " + std::to_string(tokenId));
    }
    return it->second;
  }

  void SecureAsymmetric(std::string& chunk, size_t securedFrom) {
    const size_t cipherBlock = remoteKey_.size();
    const size_t plainBlock = cipherBlock - crypto::EncryptOverhead(suite_.encryption);
    const size_t signature = c_.localKey.size();
    AppendPadding(chunk, chunk.size() - securedFrom, signature, plainBlock, ExtraPadding(true));
    // RSA output is longer than its input, so the size has to be worked out before signing. With
    // 2048-bit keys, OAEP with SHA-1 and 140 plain bytes, padding to 214-byte blocks gives 140 +
    // 32 + 256 = 428, two blocks, which become 512 bytes.
    const size_t blocks = (chunk.size() - securedFrom + signature) / plainBlock;
    WriteSize(chunk, securedFrom + blocks * cipherBlock);
    chunk += c_.localKey.Sign(suite_.signatureDigest, suite_.signaturePadding, chunk);
    const ByteString encrypted =
        remoteKey_.Encrypt(suite_.encryption, std::string_view(chunk).substr(securedFrom));
    chunk.resize(securedFrom);
    chunk += encrypted;
  }

  size_t UnsecureAsymmetric(std::string& chunk, size_t securedFrom) {
    {
      // These header fields are plain, so a wrong policy or certificate is reported by name before
      // any decryption is tried.
      BinaryReader r(std::string_view(chunk).substr(0, securedFrom));
      r.ReadRaw(kAsymmetricHeaderFrom);
      const std::string policy = r.ReadString();
      const ByteString sender = r.ReadString();
      const ByteString receiver = r.ReadString();
      if (policy != suite_.uri) Refuse("the peer answered with security policy " + policy);
      if (sender.empty() || Certificate::FromDer(sender).der() != c_.remote.der()) {
        Refuse("the peer signed with another certificate than its endpoint's");
      }
      if (receiver != c_.local.Thumbprint()) {
        Refuse("the peer encrypted for another certificate than this client's");
      }
    }
    const ByteString plain =
        c_.localKey.Decrypt(suite_.encryption, std::string_view(chunk).substr(securedFrom));
    chunk.resize(securedFrom);
    chunk += plain;
    // The peer signed with its own key, so that key's size gives the signature's length.
    const size_t signature = remoteKey_.size();
    if (chunk.size() < securedFrom + signature) Refuse("a chunk is too short for its signature");
    const size_t signedEnd = chunk.size() - signature;
    const std::string_view view(chunk);
    if (!remoteKey_.Verify(suite_.signatureDigest, suite_.signaturePadding,
                           view.substr(0, signedEnd), view.substr(signedEnd))) {
      Refuse("a chunk's signature does not verify");
    }
    // The peer encrypted with this side's public key, so the local key decides on ExtraPaddingSize
    // here, the reverse of ExtraPadding when sending.
    return StripPadding(chunk, securedFrom, signedEnd, c_.localKey.size() > 256);
  }

  // A reference: the suite must outlive the policy, as the entries of the static table do.
  const PolicySuite& suite_;
  const MessageSecurityMode mode_;
  const ChannelCredentials c_;
  const ByteString thumbprint_;
  crypto::RsaKey remoteKey_;
  mutable std::mutex mutex_;  // guards the nonce and the tokens
  ByteString localNonce_;
  std::map<uint32_t, Token> tokens_;
};

}  // namespace

std::span<const PolicySuite> PolicySuites() { return kSuites; }

const PolicySuite* FindPolicySuite(std::string_view uriOrName) {
  for (const PolicySuite& suite : kSuites) {
    // The comparison is exact, including case. The pointer stays valid because the table is
    // static.
    if (suite.uri == uriOrName || suite.name == uriOrName) return &suite;
  }
  return nullptr;
}

std::unique_ptr<SecurityPolicy> MakeSecurityPolicy(const PolicySuite& suite,
                                                   MessageSecurityMode mode,
                                                   ChannelCredentials credentials) {
  return std::make_unique<SigningPolicy>(suite, mode, std::move(credentials));
}

}  // namespace opcua
