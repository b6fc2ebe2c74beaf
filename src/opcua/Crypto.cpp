// This file implements the cryptography wrapper over OpenSSL 3's EVP interfaces.
#include "opcua/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include "opcua/Types.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcua::crypto {

namespace {

// Free is a template argument, so the deleter is an empty type and the handles below stay the size
// of a plain pointer. They release their OpenSSL objects on each way out of a scope, which matters
// because Check leaves by exception.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// OpenSSL works on unsigned char while the strings here hold char. The pointer carries no length,
// so callers pass the size beside it; the overload for a mutable string gives the output buffers.
const unsigned char* Bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Md, MdName and DigestSize must agree on each digest: some OpenSSL calls take the object, others
// the name, and the output buffers are sized by the third.
const EVP_MD* Md(Digest digest) { return digest == Digest::Sha1 ? EVP_sha1() : EVP_sha256(); }
const char* MdName(Digest digest) { return digest == Digest::Sha1 ? "SHA1" : "SHA256"; }

// Call it straight after the OpenSSL call it judges, since Fail takes the reason from OpenSSL's
// error queue.
void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// Takes over the caller's reference to the key; the last RsaKey copy to go frees it.
std::shared_ptr<EVP_PKEY> Share(EVP_PKEY* key) {
  return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// The context must already be initialised for encryption or decryption, because the padding
// belongs to the operation; Encrypt and Decrypt therefore call this after their init.
void SetPadding(EVP_PKEY_CTX* ctx, EncryptPadding padding) {
  if (padding == EncryptPadding::Pkcs1) {
    Check(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0, "RSA padding");
    return;
  }
  // One digest serves both the OAEP label and MGF1. The two ends must use the same pair, or
  // decryption fails.
  const EVP_MD* md = padding == EncryptPadding::OaepSha1 ? EVP_sha1() : EVP_sha256();
  Check(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
            EVP_PKEY_CTX_set_rsa_oaep_md(ctx, md) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, md) > 0,
        "RSA-OAEP padding");
}

// PKCS #1 v1.5 needs no digest here, as the DigestSign or DigestVerify init has already been given
// it; PSS also needs it for its mask.
void SetPadding(EVP_PKEY_CTX* ctx, Digest digest, SignPadding padding) {
  if (padding == SignPadding::Pkcs1) {
    Check(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0, "RSA padding");
    return;
  }
  // The salt is as long as the digest, 20 bytes for SHA-1 and 32 for SHA-256.
  Check(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING) > 0 &&
            EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, RSA_PSS_SALTLEN_DIGEST) > 0 &&
            EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, Md(digest)) > 0,
        "RSA-PSS padding");
}

}  // namespace

void Fail(const std::string& what) {
  std::string reason;
  // Reading until the queue is empty also keeps these errors out of the next failure's text. With
  // nothing queued the description is just `what`.
  while (const unsigned long code = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    reason = text;  // the last is the innermost cause
  }
  throw platform::ComError(static_cast<int32_t>(status::kBadSecurityChecksFailed),
                           platform::FromUtf8(what + (reason.empty() ? "" : ": " + reason)));
}

size_t DigestSize(Digest digest) { return digest == Digest::Sha1 ? 20 : 32; }

ByteString Hash(Digest digest, std::string_view data) {
  ByteString out(DigestSize(digest), '\0');
  unsigned int size = 0;
  // EVP_Digest is not told how large the buffer is, so DigestSize must never be smaller than what
  // Md's digest writes.
  Check(EVP_Digest(data.data(), data.size(), Bytes(out), &size, Md(digest), nullptr) == 1,
        "digest");
  return out;
}

ByteString Hmac(Digest digest, std::string_view key, std::string_view data) {
  ByteString out(DigestSize(digest), '\0');
  size_t size = 0;
  // Success is a non-null pointer here, not 1 as in most of the other calls.
  Check(EVP_Q_mac(nullptr, "HMAC", nullptr, MdName(digest), nullptr, key.data(), key.size(),
                  Bytes(data), data.size(), Bytes(out), out.size(), &size) != nullptr,
        "HMAC");
  return out;
}

ByteString PHash(Digest digest, std::string_view secret, std::string_view seed, size_t length) {
  // TLS1-PRF with a digest other than MD5-SHA1 is exactly P_hash(secret, seed).
  std::unique_ptr<EVP_KDF, Deleter<EVP_KDF, EVP_KDF_free>> kdf(
      EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr));
  Check(kdf != nullptr, "P_hash");
  std::unique_ptr<EVP_KDF_CTX, Deleter<EVP_KDF_CTX, EVP_KDF_CTX_free>> ctx(
      EVP_KDF_CTX_new(kdf.get()));
  Check(ctx != nullptr, "P_hash");
  // The parameters below keep pointers, not bytes, and want them non-const, hence these copies,
  // which must live until EVP_KDF_derive returns. The length 0 for the digest name means it is
  // measured up to its terminator.
  std::string digestName = MdName(digest);
  std::string secretCopy(secret), seedCopy(seed);
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digestName.data(), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET, secretCopy.data(),
                                        secretCopy.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SEED, seedCopy.data(), seedCopy.size()),
      OSSL_PARAM_construct_end()};
  // The size of this buffer decides how much is derived: 80 bytes with SHA-256 take three 32-byte
  // HMAC outputs, the last cut to 16.
  ByteString out(length, '\0');
  Check(EVP_KDF_derive(ctx.get(), Bytes(out), out.size(), params) == 1, "P_hash");
  OPENSSL_cleanse(secretCopy.data(), secretCopy.size());
  return out;
}

ByteString RandomBytes(size_t length) {
  ByteString out(length, '\0');
  Check(RAND_bytes(Bytes(out), static_cast<int>(length)) == 1, "random bytes");
  return out;
}

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both;
// only a difference in length ends the comparison early.
bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void AesCbc(bool encrypt, std::string_view key, std::string_view iv, char* data, size_t size) {
  if (size % kAesBlockSize != 0 || iv.size() != kAesBlockSize ||
      (key.size() != 16 && key.size() != 32)) {
    Fail("AES-CBC: " + std::to_string(size) + " bytes are not whole blocks");
  }
  // The check above leaves just two key lengths, so 16 bytes mean AES-128 and otherwise it is
  // AES-256.
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  // With padding off, EVP_CipherUpdate puts out every whole block at once, so no final call is
  // needed. With it on, decryption would hold back the last block and the size check below would
  // fail.
  Check(ctx &&
            EVP_CipherInit_ex(ctx.get(), cipher, nullptr, Bytes(key), Bytes(iv), encrypt ? 1 : 0) ==
                1 &&
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1,
        "AES-CBC");
  auto* bytes = reinterpret_cast<unsigned char*>(data);
  int written = 0;
  Check(EVP_CipherUpdate(ctx.get(), bytes, &written, bytes, static_cast<int>(size)) == 1 &&
            static_cast<size_t>(written) == size,
        "AES-CBC");
}

// What is left for plain text with a 2048-bit key, whose blocks are 256 bytes: 245 bytes for
// Pkcs1, 214 for OaepSha1 and 190 for OaepSha256.
size_t EncryptOverhead(EncryptPadding padding) {
  switch (padding) {
    case EncryptPadding::Pkcs1:
      return 11;
    case EncryptPadding::OaepSha1:
      return 2 + 2 * 20;
    case EncryptPadding::OaepSha256:
      return 2 + 2 * 32;
  }
  return 0;
}

// Other key types are refused here, so the methods can set RSA paddings without asking again. A
// null pointer is let through and makes an empty key.
RsaKey::RsaKey(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {
  if (key_ && EVP_PKEY_get_base_id(key_.get()) != EVP_PKEY_RSA) Fail("the key is not an RSA key");
}

RsaKey RsaKey::Generate(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned int>(bits));
  Check(key != nullptr, "RSA key generation");
  return RsaKey(Share(key));
}

RsaKey RsaKey::FromPrivate(std::string_view encoded) {
  Bio bio(BIO_new_mem_buf(encoded.data(), static_cast<int>(encoded.size())));
  Check(bio != nullptr, "reading a private key");
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (!key) {
    // Not being PEM is no failure yet; its errors are dropped so that a failure below reports the
    // DER attempt alone.
    ERR_clear_error();
    // d2i_AutoPrivateKey advances the pointer it is given, hence a separate variable.
    const unsigned char* p = Bytes(encoded);
    key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(encoded.size()));
  }
  Check(key != nullptr, "reading a private key");
  return RsaKey(Share(key));
}

size_t RsaKey::size() const {
  return key_ ? static_cast<size_t>(EVP_PKEY_get_size(key_.get())) : 0;
}

std::string RsaKey::PrivatePem() const {
  Bio bio(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase are given, so the text is unencrypted and as secret as the key
  // itself.
  Check(bio && PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr,
                                        nullptr) == 1,
        "writing a private key");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  std::string pem(data, static_cast<size_t>(size));
  // The buffer belongs to the BIO, which frees it on return, so it is wiped after the copy into
  // pem and before that.
  OPENSSL_cleanse(data, static_cast<size_t>(size));
  return pem;
}

ByteString RsaKey::Sign(Digest digest, SignPadding padding, std::string_view data) const {
  MdCtx ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  // pctx belongs to ctx: it must not be freed here and is valid only while ctx lives.
  Check(ctx && EVP_DigestSignInit(ctx.get(), &pctx, Md(digest), nullptr, key_.get()) == 1,
        "RSA signing");
  SetPadding(pctx, digest, padding);
  size_t size = 0;
  // Without a buffer this call only reports the largest signature size; the second one signs and
  // sets the size actually used.
  Check(EVP_DigestSign(ctx.get(), nullptr, &size, Bytes(data), data.size()) == 1, "RSA signing");
  ByteString out(size, '\0');
  Check(EVP_DigestSign(ctx.get(), Bytes(out), &size, Bytes(data), data.size()) == 1, "RSA signing");
  out.resize(size);
  return out;
}

bool RsaKey::Verify(Digest digest, SignPadding padding, std::string_view data,
                    std::string_view signature) const {
  MdCtx ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  Check(ctx && EVP_DigestVerifyInit(ctx.get(), &pctx, Md(digest), nullptr, key_.get()) == 1,
        "RSA verification");
  SetPadding(pctx, digest, padding);
  // A wrong signature and an error while checking it both give false; only the setup above throws.
  const bool ok = EVP_DigestVerify(ctx.get(), Bytes(signature), signature.size(), Bytes(data),
                                   data.size()) == 1;
  // A mismatch can leave errors queued, which a later Fail would otherwise report as its own
  // reason.
  ERR_clear_error();
  return ok;
}

ByteString RsaKey::Encrypt(EncryptPadding padding, std::string_view data) const {
  const size_t block = size() - EncryptOverhead(padding);
  PkeyCtx ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
  Check(ctx && EVP_PKEY_encrypt_init(ctx.get()) == 1, "RSA encryption");
  SetPadding(ctx.get(), padding);
  ByteString out;
  // Rounds up to whole blocks: with a 256-byte key and OaepSha1, 300 bytes make (300 + 213) / 214
  // = 2 blocks, so 512 bytes. Empty data gives an empty result.
  out.reserve((data.size() + block - 1) / block * size());
  for (size_t at = 0; at < data.size(); at += block) {
    const std::string_view part = data.substr(at, block);
    // Holds the buffer's capacity going in and the bytes written coming out, so it is set afresh
    // for each block.
    size_t written = size();
    ByteString cipher(written, '\0');
    Check(EVP_PKEY_encrypt(ctx.get(), Bytes(cipher), &written, Bytes(part), part.size()) == 1,
          "RSA encryption");
    out.append(cipher, 0, written);
  }
  return out;
}

ByteString RsaKey::Decrypt(EncryptPadding padding, std::string_view data) const {
  const size_t block = size();
  // An empty key has size 0, and testing that first keeps the remainder from dividing by zero.
  if (block == 0 || data.size() % block != 0) {
    Fail("RSA decryption: " + std::to_string(data.size()) + " bytes are not whole blocks of " +
         std::to_string(block));
  }
  PkeyCtx ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
  Check(ctx && EVP_PKEY_decrypt_init(ctx.get()) == 1, "RSA decryption");
  SetPadding(ctx.get(), padding);
  ByteString out;
  out.reserve(data.size());
  for (size_t at = 0; at < data.size(); at += block) {
    size_t written = block;
    ByteString plain(written, '\0');
    Check(EVP_PKEY_decrypt(ctx.get(), Bytes(plain), &written, Bytes(data.substr(at, block)),
                           block) == 1,
          "RSA decryption");
    // A block yields less plain text than its own size, so only the written part is kept: the 512
    // bytes of Encrypt's example give 214 and then 86.
    out.append(plain, 0, written);
  }
  return out;
}

}  // namespace opcua::crypto
