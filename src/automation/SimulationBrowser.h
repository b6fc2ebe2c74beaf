// The browser of a simulation server: a position in its namespace and the current list.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "automation/ItemLookup.h"
#include "automation/Namespace.h"
#include "automation/OPCServer.h"
#include "automation/SimulationServer.h"

namespace automation {

class SimulationBrowser : public OPCBrowser {
 public:
  // items finds the items of ns and is shared with the server.
  SimulationBrowser(std::shared_ptr<const Namespace> ns, std::shared_ptr<ItemLookup> items,
                    std::shared_ptr<SimulationLog> log);

  int32_t organization() override;
  void putAccessRights(int32_t rights) override;
  void showBranches() override;
  void showLeafs(bool flat) override;
  int32_t count() override;
  std::shared_ptr<const std::vector<platform::Variant>> names() override;
  void moveDown(const std::u16string& branch) override;
  void moveUp() override;
  std::u16string getItemID(const std::u16string& leaf) override;
  platform::Variant getAccessPaths(const std::u16string& itemID) override;

 private:
  using Handle = Namespace::Handle;
  // Records the call as "<entry>" or "<entry>(<argument>)" and raises the fault injected for
  // every call of op.
  void enter(Operation op, std::string_view entry,
             std::optional<std::u16string_view> argument = std::nullopt);
  void raiseBranchFault(Handle branch, Operation op) const;
  Handle position() const { return path_.empty() ? Namespace::kRoot : path_.back(); }
  bool passesFilter(Handle leaf) const;

  std::shared_ptr<const Namespace> ns_;
  std::shared_ptr<ItemLookup> items_;
  std::shared_ptr<SimulationLog> log_;
  std::vector<Handle> path_;  // branches from below the root down to the position
  int32_t rightsFilter_ = 0;
  std::shared_ptr<const std::vector<platform::Variant>> list_;
  Handle listed_ = Namespace::kRoot;  // the branch whose list is current
  bool flatList_ = false;
};

}  // namespace automation
