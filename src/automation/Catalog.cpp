// This file implements the catalog that finds the namespace a ProgID names.
#include "automation/Catalog.h"

#include "automation/GeneratedNamespace.h"
#include "automation/NamespaceFile.h"
#include "platform/AsciiCase.h"
#include "platform/ComError.h"

namespace automation {
namespace {

[[noreturn]] void NotFound() {
  throw platform::ComError::FromHResult(platform::hr::kServerNotFound);
}

}  // namespace

bool IsValidProgID(std::u16string_view progID) {
  // A leading dot is refused separately because dots are otherwise allowed. Slashes and
  // backslashes fail the loop below, so a valid ProgID holds no path separator.
  if (progID.empty() || progID.front() == u'.') return false;
  for (char16_t c : progID) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
              c == u'.' || c == u'_' || c == u'-';
    if (!ok) return false;
  }
  return true;
}

Catalog::Catalog(std::vector<ServerFolder> folders) : folders_(std::move(folders)) {}

Catalog::Catalog(std::filesystem::path folder)
    : folders_{{std::move(folder), ServerFolderOrigin::kGiven}} {}

void Catalog::add(std::u16string progID, std::shared_ptr<const Namespace> ns) {
  // A later add under the same ProgID in another case replaces the earlier namespace, because both
  // give the same lower-case key.
  added_[platform::AsciiLowered(progID)] = std::move(ns);
}

std::shared_ptr<const Namespace> Catalog::open(std::u16string_view progID) const {
  if (!IsValidProgID(progID)) NotFound();
  auto it = added_.find(platform::AsciiLowered(progID));
  if (it != added_.end()) return it->second;
  // A text such as "Sim.Gen.2.3" lacks a number, gives nullopt and is still looked up as a file.
  // One that parses but asks for too much throws here instead.
  if (auto params = ParseGeneratedProgID(progID)) return GeneratedNamespace(*params);
  if (auto file = FindServerFile(folders_, progID)) return LoadNamespaceFile(file->path);
  NotFound();
}

}  // namespace automation
