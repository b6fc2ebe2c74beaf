// This file implements the PKI folder: the own certificate, the trust list and its checks.
#include "opcua/Pki.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "opcua/Types.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace opcua {

namespace fs = std::filesystem;

namespace {

// Paths below the root. The methods spell the same names out again, so renaming a folder means
// changing both places.
constexpr const char* kFolders[] = {"own/certs",     "own/private", "trusted/certs", "trusted/crl",
                                    "issuers/certs", "issuers/crl", "rejected/certs"};
// File name stem of the pair this program creates. FindOwn tells such a pair from one supplied by
// the user by this stem, so after a change an already created pair would count as the user's.
constexpr const char* kCreatedName = "opc-item-browser";

[[noreturn]] void Refuse(const std::string& what) {
  throw platform::ComError(static_cast<int32_t>(status::kBadSecurityChecksFailed),
                           platform::FromUtf8(what));
}

// A file that cannot be opened yields an empty string rather than an error; the parsers then find
// nothing in it.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder that cannot be opened yields an empty list. Sorting matters because directory order is
// unspecified, and FindOwn's choice among several pairs depends on the order.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Certificates of a folder; files that do not parse are left out (a folder users edit).
std::vector<Certificate> CertificatesIn(const fs::path& folder) {
  std::vector<Certificate> certificates;
  for (const fs::path& file : FilesIn(folder)) {
    try {
      certificates.push_back(Certificate::FromFile(file));
    } catch (const platform::ComError&) {
      // OpenSSL keeps failures in a queue per thread. Entries left here could be taken for the
      // cause of a later, unrelated failure.
      ERR_clear_error();
    }
  }
  return certificates;
}

// Sets any once a CRL has been added and never resets it, so one flag can gather the result of
// several folders.
void AddCrls(X509_STORE* store, const fs::path& folder, bool& any) {
  for (const fs::path& file : FilesIn(folder)) {
    const std::string bytes = ReadFile(file);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())), BIO_free);
    X509_CRL* crl = PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr);
    if (!crl) {
      // Not PEM, so DER is tried. d2i_X509_CRL moves the pointer it is given, hence the separate
      // variable.
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
      crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size()));
    }
    ERR_clear_error();
    if (!crl) continue;
    // The call stands left of ||, so it runs for each CRL even when any is already true.
    any = X509_STORE_add_crl(store, crl) == 1 || any;
    // The store holds its own reference, so this gives up only ours.
    X509_CRL_free(crl);
  }
}

// Writes a file only its owner can read, failing when it exists.
void WritePrivate(const fs::path& file, const std::string& bytes) {
  // O_EXCL refuses an existing name, even a symbolic link, so the key never goes into a file
  // somebody else prepared.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) Refuse(file.string() + ": cannot be created");
  // The umask can take bits away from the mode given to open; this sets exactly 0600 before any
  // byte of the key is written.
  const bool ok = fchmod(fd, 0600) == 0 &&
                  write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!ok) Refuse(file.string() + ": cannot be written");
}

// An existing file of that name is overwritten, so storing the same certificate twice leaves one
// file.
void WritePublic(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Refuse(file.string() + ": cannot be written");
}

// Lives on the stack of Check for one verification; Collect reaches it through the context.
struct VerifyErrors {
  std::vector<int> codes;
  std::string detail;
};

// The slot number is reserved once per process, on first use, and shared by all contexts; a new
// one per call would use up slots and Collect would look in the wrong place.
int ErrorsIndex() {
  static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// Notes every fault and goes on, so that all of them are known.
int Collect(int ok, X509_STORE_CTX* ctx) {
  if (ok) return 1;
  const int code = X509_STORE_CTX_get_error(ctx);
  if (code == X509_V_ERR_UNABLE_TO_GET_CRL) return 1;  // revocation only where a CRL is present
  auto* errors = static_cast<VerifyErrors*>(X509_STORE_CTX_get_ex_data(ctx, ErrorsIndex()));
  errors->codes.push_back(code);
  if (errors->detail.empty()) errors->detail = X509_verify_cert_error_string(code);
  // Returning 1 tells OpenSSL to carry on as though the fault were accepted, so the faults show in
  // the noted codes and not in the result of the verification.
  return 1;
}

// Codes without a case count as Invalid, the gravest verdict, so a fault not foreseen here is
// never played down. An expired CRL, for example, falls into that group.
TrustCheck::Verdict VerdictOf(int code) {
  switch (code) {
    case X509_V_ERR_CERT_REVOKED:
      return TrustCheck::Verdict::Revoked;
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return TrustCheck::Verdict::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return TrustCheck::Verdict::NotYetValid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return TrustCheck::Verdict::Untrusted;
    default:
      return TrustCheck::Verdict::Invalid;
  }
}

// Ranks verdicts for Check. A certificate both expired and unknown is reported as Expired (2 over
// 1), so that verdict does not imply that the certificate is in the trust list.
int Gravity(TrustCheck::Verdict v) {
  switch (v) {
    case TrustCheck::Verdict::Invalid:
      return 4;
    case TrustCheck::Verdict::Revoked:
      return 3;
    case TrustCheck::Verdict::Expired:
    case TrustCheck::Verdict::NotYetValid:
      return 2;
    case TrustCheck::Verdict::Untrusted:
      return 1;
    case TrustCheck::Verdict::Trusted:
      break;
  }
  return 0;
}

}  // namespace

// An empty variable counts as unset. With only HOME=/home/user the result is
// /home/user/.config/opc-item-browser/pki; without HOME it is relative to the working directory.
fs::path DefaultPkiFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (config && *config) {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = fs::path(home && *home ? home : ".") / ".config";
  }
  return base / "opc-item-browser" / "pki";
}

std::string HostName() {
  char name[256] = {};
  // The last byte of the zeroed buffer is held back, so the name is terminated even if it was cut
  // off.
  if (gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
  return name;
}

// Goes into the certificate when one is created. It follows the current host name, so a pair
// created before the host was renamed still carries the earlier URI.
std::string DefaultApplicationUri() { return "urn:" + HostName() + ":opc-item-browser"; }

Pki::Pki(fs::path root) : root_(std::move(root)) {
  for (const char* name : kFolders) {
    std::error_code ec;
    fs::create_directories(root_ / name, ec);
    if (ec) Refuse((root_ / name).string() + ": cannot be created (" + ec.message() + ")");
  }
  std::error_code ec;
  // Set on every construction, also for a folder that already existed, so that only the owner can
  // enter it.
  fs::permissions(root_ / "own/private", fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) Refuse((root_ / "own/private").string() + ": its permissions cannot be set");
}

// Pairs certificates with keys by comparing public keys, so file names need not match. Files that
// do not parse are passed over.
Pki::Own Pki::FindOwn() const {
  std::vector<std::pair<fs::path, crypto::RsaKey>> keys;
  for (const fs::path& file : FilesIn(root_ / "own/private")) {
    try {
      keys.emplace_back(file, crypto::RsaKey::FromPrivate(ReadFile(file)));
    } catch (const platform::ComError&) {
      ERR_clear_error();
    }
  }
  // A pair supplied by the user goes before the created one. Within each group a later file in
  // name order replaces an earlier one, so of a.der and b.der the second is used.
  std::optional<Own> created, users;
  for (const fs::path& file : FilesIn(root_ / "own/certs")) {
    Certificate certificate;
    try {
      certificate = Certificate::FromFile(file);
    } catch (const platform::ComError&) {
      ERR_clear_error();
      continue;
    }
    crypto::RsaKey publicKey = certificate.publicKey();
    for (const auto& [keyFile, key] : keys) {
      // Differing keys give 0 and keys of different types a negative value, so only 1 counts as a
      // match.
      if (EVP_PKEY_eq(publicKey.get(), key.get()) != 1) continue;
      Own own{file, {certificate, key}};
      (file.stem() == kCreatedName ? created : users) = own;
    }
  }
  if (users) return *users;
  if (created) return *created;
  // An empty Own means that no pair was found; callers test for the empty certificate or path.
  return {};
}

// Creates and stores a pair only when FindOwn finds none, so later calls return the same
// certificate, which servers may have been told to trust.
CertificateAndKey Pki::OwnCertificate(fs::path* file) const {
  Own own = FindOwn();
  if (!own.pair.certificate.empty()) {
    if (file) *file = own.certificateFile;
    return own.pair;
  }
  CertificateRequest request;
  request.commonName = "OPC Item Browser@" + HostName();
  request.applicationUri = DefaultApplicationUri();
  request.dnsNames = {HostName()};
  CertificateAndKey pair = CreateSelfSignedCertificate(request);
  const fs::path key = root_ / "own/private" / (std::string(kCreatedName) + ".pem");
  std::error_code ec;
  // WritePrivate refuses an existing file, so a leftover key would otherwise block every later
  // attempt.
  fs::remove(key, ec);  // a key without its certificate is of no use
  // The key goes first: if the certificate cannot be written afterwards, the lone key is ignored
  // by FindOwn and replaced on the next call.
  WritePrivate(key, pair.key.PrivatePem());
  const fs::path certificate = root_ / "own/certs" / (std::string(kCreatedName) + ".der");
  WritePublic(certificate, pair.certificate.der());
  if (file) *file = certificate;
  return pair;
}

// Creates nothing; without a pair it names the place where OwnCertificate would put the
// certificate.
fs::path Pki::OwnCertificateFile() const {
  const Own own = FindOwn();
  return own.certificateFile.empty() ? root_ / "own/certs" / (std::string(kCreatedName) + ".der")
                                     : own.certificateFile;
}

// chain[0] is the certificate to judge, and the others only help to build its path. The folders
// are read anew on each call, so changes to them take effect at the next check.
TrustCheck Pki::Check(const std::vector<Certificate>& chain) const {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  // The stack only borrows its certificates, so it is freed without them; they belong to chain and
  // issuers, which must live until the verification is done.
  std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
      sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_free(s); });
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                      X509_STORE_CTX_free);
  if (!store || !untrusted || !ctx || chain.empty()) crypto::Fail("checking a certificate");
  const std::vector<Certificate> trusted = CertificatesIn(root_ / "trusted/certs");
  const std::vector<Certificate> issuers = CertificatesIn(root_ / "issuers/certs");
  // These become trust anchors, while those from issuers/certs and the peer merely fill gaps in
  // the path and give no trust by themselves.
  for (const Certificate& c : trusted) X509_STORE_add_cert(store.get(), c.get());
  for (const Certificate& c : issuers) sk_X509_push(untrusted.get(), c.get());
  for (size_t i = 1; i < chain.size(); ++i) sk_X509_push(untrusted.get(), chain[i].get());
  bool crls = false;
  AddCrls(store.get(), root_ / "trusted/crl", crls);
  AddCrls(store.get(), root_ / "issuers/crl", crls);
  // Lets any certificate in the store end the path, not just a self-signed root, so trusting a
  // single server certificate is enough.
  unsigned long flags = X509_V_FLAG_PARTIAL_CHAIN;
  // The second flag extends the revocation check from the leaf to the whole path and has an effect
  // only together with the first.
  if (crls) flags |= X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
  X509_STORE_set_flags(store.get(), flags);
  // Set before the context is initialized, because the context takes its callback from the store
  // at that point.
  X509_STORE_set_verify_cb(store.get(), Collect);
  VerifyErrors errors;
  if (X509_STORE_CTX_init(ctx.get(), store.get(), chain[0].get(), untrusted.get()) != 1) {
    crypto::Fail("checking a certificate");
  }
  // Has to come after the initialization, which resets the context's extra data, and before the
  // verification, since Collect uses the pointer unchecked.
  X509_STORE_CTX_set_ex_data(ctx.get(), ErrorsIndex(), &errors);
  X509_verify_cert(ctx.get());
  ERR_clear_error();
  // The gravest fault decides: a forged or revoked certificate before an expired one, that
  // before one that is merely unknown.
  TrustCheck check{TrustCheck::Verdict::Trusted, {}};
  // The comparison is strict, so among equally grave faults the first one noted keeps its text.
  // Without codes the verdict stays Trusted.
  for (int code : errors.codes) {
    const TrustCheck::Verdict v = VerdictOf(code);
    if (Gravity(v) > Gravity(check.verdict)) check = {v, X509_verify_cert_error_string(code)};
  }
  return check;
}

// Named by fingerprint, so repeated rejections of one certificate share a file and Trust can find
// it under the same name.
fs::path Pki::Reject(const Certificate& certificate) const {
  const fs::path file = root_ / "rejected/certs" / (certificate.FingerprintHex() + ".der");
  WritePublic(file, certificate.der());
  return file;
}

fs::path Pki::Trust(const Certificate& certificate) const {
  const std::string name = certificate.FingerprintHex() + ".der";
  const fs::path file = root_ / "trusted/certs" / name;
  WritePublic(file, certificate.der());
  std::error_code ec;
  // Removed only after the trusted copy has been written. An error is ignored, since usually it
  // just means that the certificate was never rejected.
  fs::remove(root_ / "rejected/certs" / name, ec);
  return file;
}

}  // namespace opcua
