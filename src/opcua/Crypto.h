// The cryptography the security policies use, over OpenSSL 3's libcrypto: digests, HMAC, the
// P_SHA key derivation, AES-CBC, secure random bytes and RSA keys. Every failure is a ComError
// with BadSecurityChecksFailed that names the operation.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "opcua/NodeId.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace opcua::crypto {

enum class Digest { Sha1, Sha256 };
size_t DigestSize(Digest digest);

ByteString Hash(Digest digest, std::string_view data);
ByteString Hmac(Digest digest, std::string_view key, std::string_view data);
// P_SHA1 / P_SHA256 of OPC 10000-6 §6.7.5 (the TLS P_hash): `length` bytes from secret and seed.
ByteString PHash(Digest digest, std::string_view secret, std::string_view seed, size_t length);
ByteString RandomBytes(size_t length);
// Compares in a time that does not depend on where the texts differ.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

inline constexpr size_t kAesBlockSize = 16;
// AES-CBC without padding over data in place; size is a multiple of kAesBlockSize and the key
// 16 or 32 bytes long.
void AesCbc(bool encrypt, std::string_view key, std::string_view iv, char* data, size_t size);

enum class SignPadding { Pkcs1, Pss };
enum class EncryptPadding { Pkcs1, OaepSha1, OaepSha256 };
// The bytes of each RSA block that the padding takes.
size_t EncryptOverhead(EncryptPadding padding);

// An RSA key, private (it can sign and decrypt) or public only (verify and encrypt). Copies
// share the key.
class RsaKey {
 public:
  RsaKey() = default;
  static RsaKey Generate(int bits);
  // A private key in PEM (PKCS#8 or traditional) or DER.
  static RsaKey FromPrivate(std::string_view encoded);
  explicit RsaKey(std::shared_ptr<EVP_PKEY> key);

  bool empty() const { return !key_; }
  // The modulus in bytes: the size of a signature and of an encrypted block.
  size_t size() const;
  // PKCS#8 in PEM.
  std::string PrivatePem() const;
  EVP_PKEY* get() const { return key_.get(); }

  ByteString Sign(Digest digest, SignPadding padding, std::string_view data) const;
  bool Verify(Digest digest, SignPadding padding, std::string_view data,
              std::string_view signature) const;
  // Block by block: each (size() - overhead) bytes of plain text become size() bytes.
  ByteString Encrypt(EncryptPadding padding, std::string_view data) const;
  ByteString Decrypt(EncryptPadding padding, std::string_view data) const;

 private:
  std::shared_ptr<EVP_PKEY> key_;
};

// Fails with BadSecurityChecksFailed: "<what>: <OpenSSL's reason>".
[[noreturn]] void Fail(const std::string& what);

}  // namespace opcua::crypto
