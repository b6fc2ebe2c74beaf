// This file implements X.509 certificates over OpenSSL: parsing, fields, self-signed creation.
#include "opcua/Certificate.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <fstream>
#include <iterator>

namespace opcua {

namespace {

// Reads X.509 certificates through OpenSSL and creates self-signed ones. Each reader parses bytes
// into an X509, hands it to a shared_ptr that frees it, and encodes it again so that der_ holds
// exactly that certificate, without whatever followed it in the input. Hashes are taken from der_,
// the other fields from the X509. Creation fills a new X509, signs it last and passes the result
// through FromDer, so it ends up in the same state as one that was read.
std::shared_ptr<X509> Share(X509* x) { return std::shared_ptr<X509>(x, X509_free); }

ByteString Der(X509* x) {
  // A null pointer makes i2d_X509 allocate the buffer itself, which is why it is copied and then
  // released with OPENSSL_free.
  unsigned char* out = nullptr;
  const int size = i2d_X509(x, &out);
  if (size <= 0) crypto::Fail("encoding a certificate");
  ByteString der(reinterpret_cast<char*>(out), static_cast<size_t>(size));
  OPENSSL_free(out);
  return der;
}

std::string NameText(const X509_NAME* name) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // Without the ESC_MSB flag, non-ASCII characters appear as they are instead of as hex escapes.
  // The RFC 2253 form lists the last entry first: CN followed by O prints as "O=Plant,CN=Client".
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) {
    return {};
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The data belongs to the BIO and has no terminating zero, so it is copied by length before the
  // BIO goes.
  return std::string(data, static_cast<size_t>(size));
}

std::chrono::system_clock::time_point TimeOf(const ASN1_TIME* t) {
  std::tm tm{};
  // A missing or unreadable time becomes the epoch, not an error.
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  // timegm takes the fields as UTC; mktime would shift them by the local time zone.
  return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// The subjectAltName entries of one kind.
std::vector<std::string> AltNames(X509* x, int type) {
  std::vector<std::string> names;
  auto* all =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr));
  // Null means that the extension is absent or could not be decoded; both yield an empty list.
  if (!all) return names;
  for (int i = 0; i < sk_GENERAL_NAME_num(all); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(all, i);
    if (name->type != type) continue;
    const ASN1_STRING* s = name->d.ia5;  // the same member for URI, DNS and IP
    const auto* bytes = reinterpret_cast<const char*>(ASN1_STRING_get0_data(s));
    const std::string value(bytes, static_cast<size_t>(ASN1_STRING_length(s)));
    if (type != GEN_IPADD) {
      names.push_back(value);
    } else if (value.size() == 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(value.data());
      names.push_back(std::to_string(b[0]) + "." + std::to_string(b[1]) + "." +
                      std::to_string(b[2]) + "." + std::to_string(b[3]));
    }
  }
  GENERAL_NAMES_free(all);
  return names;
}

void AddExtension(X509* x, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is its own issuer and subject, so key identifiers are derived from x itself.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext || X509_add_ext(x, ext, -1) != 1) crypto::Fail("adding a certificate extension");
  X509_EXTENSION_free(ext);
}

std::string Hex(std::string_view bytes, const char* separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += separator;
    // Without the unsigned cast, a byte above 0x7F could shift to a negative index.
    const auto b = static_cast<unsigned char>(bytes[i]);
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace

Certificate Certificate::FromDer(std::string_view der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  // Parsing stops after the first certificate and ignores the bytes behind it.
  X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (!x) crypto::Fail("the certificate does not parse");
  Certificate c;
  // Ownership is taken before Der runs, so x is freed even if encoding fails.
  c.x509_ = Share(x);
  c.der_ = Der(x);
  return c;
}

std::vector<Certificate> Certificate::ChainFromDer(std::string_view der) {
  std::vector<Certificate> chain;
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  const auto* end = p + der.size();
  while (p < end) {
    // Each call moves p past the certificate it read. Trailing bytes that do not parse fail the
    // whole chain, not just the last entry.
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(end - p));
    if (!x) crypto::Fail("the certificate chain does not parse");
    Certificate c;
    c.x509_ = Share(x);
    c.der_ = Der(x);
    chain.push_back(std::move(c));
  }
  if (chain.empty()) crypto::Fail("the certificate is empty");
  return chain;
}

Certificate Certificate::FromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as empty and then fails in FromDer as unparsable.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.find("-----BEGIN") == std::string::npos) return FromDer(bytes);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), BIO_free);
  // Takes the first certificate block, skipping PEM blocks of other kinds. The BIO reads from
  // bytes without copying, so bytes must outlive it.
  X509* x = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
  if (!x) crypto::Fail(file.string() + ": the certificate does not parse");
  Certificate c;
  c.x509_ = Share(x);
  c.der_ = Der(x);
  return c;
}

ByteString Certificate::Thumbprint() const { return crypto::Hash(crypto::Digest::Sha1, der_); }

std::string Certificate::Fingerprint() const {
  return Hex(crypto::Hash(crypto::Digest::Sha256, der_), ":");
}

std::string Certificate::FingerprintHex() const {
  return Hex(crypto::Hash(crypto::Digest::Sha256, der_), "");
}

// This and the other field getters need a parsed certificate; a default-constructed one has no
// X509 to read.
std::string Certificate::subject() const { return NameText(X509_get_subject_name(get())); }
std::string Certificate::issuer() const { return NameText(X509_get_issuer_name(get())); }

std::chrono::system_clock::time_point Certificate::notBefore() const {
  return TimeOf(X509_get0_notBefore(get()));
}
std::chrono::system_clock::time_point Certificate::notAfter() const {
  return TimeOf(X509_get0_notAfter(get()));
}

std::vector<std::string> Certificate::uris() const { return AltNames(get(), GEN_URI); }
std::vector<std::string> Certificate::dnsNames() const { return AltNames(get(), GEN_DNS); }
std::vector<std::string> Certificate::ipAddresses() const { return AltNames(get(), GEN_IPADD); }

crypto::RsaKey Certificate::publicKey() const {
  // This returns a new reference, which the shared_ptr gives back.
  EVP_PKEY* key = X509_get_pubkey(get());
  if (!key) crypto::Fail("the certificate has no public key");
  return crypto::RsaKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

// Compares names and key identifiers and requires keyCertSign if key usages are present. It does
// not verify the signature.
bool Certificate::selfSigned() const { return X509_check_issued(get(), get()) == X509_V_OK; }

std::string FormatUtc(std::chrono::system_clock::time_point t) {
  const std::time_t time = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&time, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

CertificateAndKey CreateSelfSignedCertificate(const CertificateRequest& request) {
  CertificateAndKey result;
  result.key = crypto::RsaKey::Generate(request.keyBits);
  std::shared_ptr<X509> x = Share(X509_new());
  if (!x) crypto::Fail("creating a certificate");
  X509_set_version(x.get(), X509_VERSION_3);
  // A positive random serial number of 16 bytes.
  ByteString serial = crypto::RandomBytes(16);
  // Clearing the top bit (F3 becomes 73) keeps the encoded integer within 16 bytes, with no
  // leading zero added.
  serial[0] = static_cast<char>(serial[0] & 0x7f);
  BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), 16, nullptr);
  ASN1_INTEGER* number = bn ? BN_to_ASN1_INTEGER(bn, nullptr) : nullptr;
  BN_free(bn);
  if (!number || X509_set_serialNumber(x.get(), number) != 1) crypto::Fail("certificate serial");
  ASN1_INTEGER_free(number);
  const long from = -std::chrono::duration_cast<std::chrono::seconds>(request.backdate).count();
  const long to = std::chrono::duration_cast<std::chrono::seconds>(request.validity).count();
  X509_gmtime_adj(X509_getm_notBefore(x.get()), from);
  // Both times are relative to now, and the validity counts from the back-dated start. By default
  // notBefore is now - 3600 s and notAfter is now + 157762800 s, a span of 1826 days.
  X509_gmtime_adj(X509_getm_notAfter(x.get()), to + from);

  // The name is the certificate's own, so entries added to it take effect directly.
  X509_NAME* name = X509_get_subject_name(x.get());
  auto add = [name](const char* field, const std::string& value) {
    if (value.empty()) return;
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
  };
  add("CN", request.commonName);
  add("O", request.organization);
  // The issuer is a copy, so it must be set after the subject is complete or the two would differ.
  X509_set_issuer_name(x.get(), name);
  if (X509_set_pubkey(x.get(), result.key.get()) != 1) crypto::Fail("certificate key");

  std::string alt = "URI:" + request.applicationUri;
  for (const std::string& dns : request.dnsNames) alt += ",DNS:" + dns;
  // The order matters: this hash needs the public key set above, and the authority identifier in
  // the next step copies the subject identifier added here.
  AddExtension(x.get(), NID_subject_key_identifier, "hash");
  AddExtension(x.get(), NID_authority_key_identifier, "keyid:always");
  AddExtension(x.get(), NID_basic_constraints, "critical,CA:FALSE");
  // keyCertSign because the certificate signs itself.
  AddExtension(x.get(), NID_key_usage,
               "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment,"
               "keyCertSign");
  AddExtension(x.get(), NID_ext_key_usage, "serverAuth,clientAuth");
  AddExtension(x.get(), NID_subject_alt_name, alt);
  // The signature covers everything set before, so nothing may change afterwards. Success returns
  // the signature's size, hence the test for <= 0.
  if (X509_sign(x.get(), result.key.get(), EVP_sha256()) <= 0)
    crypto::Fail("signing a certificate");
  result.certificate = Certificate::FromDer(Der(x.get()));
  return result;
}

}  // namespace opcua
