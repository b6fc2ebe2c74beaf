// A namespace held in memory, as a namespace file describes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "automation/Namespace.h"

namespace automation {

class FileNamespace : public Namespace {
 public:
  struct BranchNode {
    Branch attributes;
    std::vector<uint32_t> branches;  // indexes into Contents::branches
    std::vector<uint32_t> leaves;    // indexes into Contents::items
  };
  struct Contents {
    int32_t organization = 1;
    ServerBehaviour behaviour;
    std::vector<BranchNode> branches;  // [0] is the root
    std::vector<Item> items;
  };

  explicit FileNamespace(Contents contents);

  int32_t organization() const override { return c_.organization; }
  const ServerBehaviour& behaviour() const override { return c_.behaviour; }
  uint64_t branchCount(Handle branch) const override;
  Handle branchAt(Handle branch, uint64_t i) const override;
  Branch branch(Handle branch) const override;
  std::optional<Handle> findBranch(Handle parent, std::u16string_view name) const override;
  uint64_t leafCount(Handle branch) const override;
  Handle leafAt(Handle branch, uint64_t i) const override;
  uint64_t allLeafCount() const override { return flatOrder_.size(); }
  Handle allLeafAt(uint64_t i) const override { return flatOrder_.at(i); }
  platform::Variant listedName(Handle leaf) const override;
  Item item(Handle leaf) const override { return c_.items.at(leaf); }
  std::optional<Handle> findLeaf(Handle branch, std::u16string_view name) const override;
  std::optional<Handle> findLeafAnywhere(std::u16string_view name) const override;
  std::optional<Handle> findItem(std::u16string_view itemID) const override;

 private:
  // A name within one branch.
  struct ChildKey {
    uint32_t parent;
    std::u16string_view name;
    bool operator==(const ChildKey&) const = default;
  };
  struct ChildKeyHash {
    size_t operator()(const ChildKey& k) const {
      return std::hash<std::u16string_view>()(k.name) * 31 + k.parent;
    }
  };
  using ChildIndex = std::unordered_map<ChildKey, uint32_t, ChildKeyHash>;
  using NameIndex = std::unordered_map<std::u16string_view, uint32_t>;

  const BranchNode& node(Handle branch) const { return c_.branches.at(branch); }

  Contents c_;
  std::vector<uint32_t> flatOrder_;  // every leaf: a branch's own leaves before its sub-branches
  // First occurrence wins everywhere, so duplicate names and IDs find the first one.
  ChildIndex branchIndex_, leafIndex_;
  NameIndex leafNames_, itemIDs_;
};

}  // namespace automation
