// This file implements the in-memory namespace and its lookups.
#include "automation/FileNamespace.h"

#include <utility>

namespace automation {
namespace {

template <class Map, class Key>
std::optional<Namespace::Handle> Find(const Map& map, const Key& key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace

// The index keys are views into the names and IDs held by c_, so the contents are moved in first
// and must not change afterwards. Branch 0 must exist, and the branches must form a tree: a cycle
// would keep this walk from ending.
FileNamespace::FileNamespace(Contents contents) : c_(std::move(contents)) {
  flatOrder_.reserve(c_.items.size());
  std::vector<uint32_t> stack{0};
  while (!stack.empty()) {
    uint32_t b = stack.back();
    stack.pop_back();
    const BranchNode& n = c_.branches.at(b);
    for (uint32_t leaf : n.leaves) {
      // Leaves are recorded when their branch is taken off the stack, which puts them before those
      // of its sub-branches.
      flatOrder_.push_back(leaf);
      leafIndex_.try_emplace(ChildKey{b, c_.items[leaf].name}, leaf);
    }
    for (uint32_t child : n.branches)
      branchIndex_.try_emplace(ChildKey{b, c_.branches.at(child).attributes.name}, child);
    // Pushed in reverse so that the first child is taken next. With children 1 and 2 the stack
    // gets 2, then 1, and all of branch 1 is walked before branch 2.
    for (auto it = n.branches.rbegin(); it != n.branches.rend(); ++it) stack.push_back(*it);
  }
  for (uint32_t leaf : flatOrder_) {
    // Filled in flat-list order, and try_emplace keeps an existing entry, so a repeated name leads
    // to its earliest leaf in that list.
    leafNames_.try_emplace(c_.items[leaf].name, leaf);
    itemIDs_.try_emplace(c_.items[leaf].itemID, leaf);
  }
}

uint64_t FileNamespace::branchCount(Handle branch) const { return node(branch).branches.size(); }

Namespace::Handle FileNamespace::branchAt(Handle branch, uint64_t i) const {
  return node(branch).branches.at(i);
}

Branch FileNamespace::branch(Handle branch) const { return node(branch).attributes; }

std::optional<Namespace::Handle> FileNamespace::findBranch(Handle parent,
                                                           std::u16string_view name) const {
  // Handles of this namespace are 32-bit indexes widened to Handle, so narrowing one back loses
  // nothing.
  return Find(branchIndex_, ChildKey{static_cast<uint32_t>(parent), name});
}

uint64_t FileNamespace::leafCount(Handle branch) const { return node(branch).leaves.size(); }

Namespace::Handle FileNamespace::leafAt(Handle branch, uint64_t i) const {
  return node(branch).leaves.at(i);
}

platform::Variant FileNamespace::listedName(Handle leaf) const {
  const Item& item = c_.items.at(leaf);
  return item.listedAs ? *item.listedAs : platform::Variant(item.name);
}

std::optional<Namespace::Handle> FileNamespace::findLeaf(Handle branch,
                                                         std::u16string_view name) const {
  return Find(leafIndex_, ChildKey{static_cast<uint32_t>(branch), name});
}

std::optional<Namespace::Handle> FileNamespace::findLeafAnywhere(std::u16string_view name) const {
  return Find(leafNames_, name);
}

std::optional<Namespace::Handle> FileNamespace::findItem(std::u16string_view itemID) const {
  return Find(itemIDs_, itemID);
}

}  // namespace automation
