// This file implements the catalog that finds the namespace a ProgID names.
#include "automation/Catalog.h"

#include <cstdlib>

#include "automation/GeneratedNamespace.h"
#include "automation/NamespaceFile.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace automation {
namespace {

std::u16string AsciiLower(std::u16string_view s) {
  std::u16string lower(s);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
  return lower;
}

[[noreturn]] void NotFound() {
  throw platform::ComError::FromHResult(platform::hr::kServerNotFound);
}

// The file in the folder whose name is the ProgID followed by ".json", found by listing the
// folder so that the ProgID itself never forms a path.
std::optional<std::filesystem::path> FindFile(const std::filesystem::path& folder,
                                              std::u16string_view progID) {
  std::u16string wanted = AsciiLower(progID) + u".json";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::u16string name = platform::FromUtf8(it->path().filename().string());
    if (AsciiLower(name) == wanted && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

bool IsValidProgID(std::u16string_view progID) {
  if (progID.empty() || progID.front() == u'.') return false;
  for (char16_t c : progID) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
              c == u'.' || c == u'_' || c == u'-';
    if (!ok) return false;
  }
  return true;
}

std::filesystem::path DefaultServerFolder() {
  const char* env = std::getenv("OIB_SERVER_DIR");
  if (env && *env) return env;
  return OIB_SERVER_DIR;
}

Catalog::Catalog(std::filesystem::path folder) : folder_(std::move(folder)) {}

void Catalog::add(std::u16string progID, std::shared_ptr<const Namespace> ns) {
  added_[AsciiLower(progID)] = std::move(ns);
}

std::shared_ptr<const Namespace> Catalog::open(std::u16string_view progID) const {
  if (!IsValidProgID(progID)) NotFound();
  auto it = added_.find(AsciiLower(progID));
  if (it != added_.end()) return it->second;
  if (auto params = ParseGeneratedProgID(progID)) return GeneratedNamespace(*params);
  if (auto file = FindFile(folder_, progID)) return LoadNamespaceFile(*file);
  NotFound();
}

}  // namespace automation
