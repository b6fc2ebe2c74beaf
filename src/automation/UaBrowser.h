// The browser of an OPC UA server object: a path from the start node and the current list, over
// the address space that is read ahead in the background.
//
// Branches are the Objects and Views below the position, and the Variables that have members,
// less those on the path from the start node (address spaces have reference cycles); leaves are
// its Variables; names are browse names. Of siblings with one name, MoveDown and GetItemID take
// the first. A list of all leaves is made only when it is counted or enumerated.
//
// A node on several paths is listed under each, while the lists handed out stay within
// kListedPerNode times the distinct nodes read and kMaxListed in all (a lattice of folders has
// 2^depth paths); past that, listing fails with hr::kOutOfMemory.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "automation/OPCServer.h"
#include "automation/UaAddressSpace.h"

namespace automation {

class UaBrowser : public OPCBrowser {
 public:
  // itemID: the item ID of a node.
  UaBrowser(std::shared_ptr<UaAddressSpace> space,
            std::function<std::u16string(const opcua::NodeId&)> itemID);

  static constexpr size_t kListedPerNode = 16;
  static constexpr size_t kMaxListed = 10'000'000;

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
  using Index = UaAddressSpace::Index;
  using Child = UaAddressSpace::Child;
  // One node of the path, with the first branch of each name below it once asked for.
  struct Level {
    Index node;
    std::optional<std::unordered_map<std::u16string, Index>> branches;
  };
  Index position() const { return path_.back().node; }
  std::vector<Child> branchesHere();
  std::vector<Child> leavesHere();
  bool passesFilter(const Child& leaf);
  // The list becomes `list`, counted against the budget of listed nodes.
  void setList(std::vector<Child> list);
  // The current list, made now if it was put off.
  const std::vector<Child>& list();
  // The first leaf of that name at the position, or among all leaves.
  std::optional<Index> findLeaf(const std::u16string& name, bool anywhere);

  std::shared_ptr<UaAddressSpace> space_;
  std::function<std::u16string(const opcua::NodeId&)> itemID_;
  std::vector<Level> path_;  // from the start node down to the position
  std::unordered_set<Index> onPath_;
  int32_t rightsFilter_ = 0;
  std::vector<Child> list_;
  size_t listed_ = 0;              // names handed out in lists so far
  bool allLeavesPending_ = false;  // ShowLeafs(True) made no list yet
  bool flatList_ = false;
  std::shared_ptr<const std::vector<platform::Variant>> names_;  // of list_, made on demand
  // First leaf of each name at the position and among all leaves, made on demand.
  std::unordered_map<std::u16string, Index> leafHere_, leafAnywhere_;
  bool leafHereMade_ = false, leafAnywhereMade_ = false;
};

}  // namespace automation
