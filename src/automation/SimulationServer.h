// The simulation server: the default implementation of the automation component.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Catalog.h"
#include "automation/OPCServer.h"

namespace automation {

// Every call a server object and its browsers receive, in order, one UTF-8 entry per call, made
// when the call arrives (also when it then fails):
//   Connect(<ProgID>)  Connect(<ProgID>,<node>)  ServerState  CreateBrowser
//   GetItemProperties(<itemID>,[1,5,2])  Disconnect
//   Organization  AccessRights=<n>  ShowBranches  ShowLeafs(True)  ShowLeafs(False)  Count  Names
//   MoveDown(<branch>)  MoveUp  GetItemID(<leaf>)  GetAccessPaths(<itemID>)
class SimulationLog {
 public:
  void add(std::string entry) { entries_.push_back(std::move(entry)); }
  const std::vector<std::string>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

// True for a node that names this computer: empty, "localhost", "127.0.0.1", "::1", the host
// name or its first label, without regard to ASCII case.
bool IsLocalNode(std::u16string_view node);

// The default: simulation servers from the catalog of DefaultServerFolders().
ServerFactory SimulationServerFactory();
// Servers from the given catalog; with a log, every server records its calls there.
ServerFactory SimulationServerFactory(std::shared_ptr<Catalog> catalog,
                                      std::shared_ptr<SimulationLog> log = nullptr);

}  // namespace automation
