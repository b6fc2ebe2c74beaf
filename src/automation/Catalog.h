// The catalog of simulation servers: which namespace a ProgID names.
//
// A ProgID names, in this order: a namespace added to the catalog, a generated namespace
// ("Sim.Gen.<depth>.<fanout>.<items>[.<systemPercent>]", "Sim.GenFlat.<items>[.<systemPercent>]")
// or the file "<ProgID>.json" in the first of the catalog's folders that has one (ProgIDs compare
// without regard to ASCII case; see ServerFolders.h). A ProgID is a checked name and never
// becomes a path by itself.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "automation/Namespace.h"
#include "automation/ServerFolders.h"

namespace automation {

// Letters, digits, '.', '_' and '-'; not empty; not beginning with '.'.
bool IsValidProgID(std::u16string_view progID);

class Catalog {
 public:
  // The folders of this process (DefaultServerFolders()), or the given ones in lookup order.
  explicit Catalog(std::vector<ServerFolder> folders = DefaultServerFolders());
  // One folder of the host's or test's own.
  explicit Catalog(std::filesystem::path folder);

  const std::vector<ServerFolder>& folders() const { return folders_; }
  // A namespace under a ProgID of its own; it takes precedence over generated ones and files.
  void add(std::u16string progID, std::shared_ptr<const Namespace> ns);

  // The namespace the ProgID names, loaded afresh from its file each time. An invalid or unknown
  // ProgID is hr::kServerNotFound; a broken file is E_FAIL naming the file and the fault.
  std::shared_ptr<const Namespace> open(std::u16string_view progID) const;

 private:
  std::vector<ServerFolder> folders_;
  std::map<std::u16string, std::shared_ptr<const Namespace>> added_;  // keys in ASCII lower case
};

}  // namespace automation
