// This file implements the browser of an OPC UA server object.
#include "automation/UaBrowser.h"

#include <algorithm>

#include "platform/ComError.h"
#include "platform/Convert.h"

namespace automation {
namespace {

using platform::ComError;

[[noreturn]] void InvalidArgument(std::u16string description) {
  throw ComError::FromHResult(platform::hr::kInvalidArg, std::move(description));
}

std::unordered_map<std::u16string, UaAddressSpace::Index> FirstOfEachName(
    const std::vector<UaAddressSpace::Child>& children) {
  std::unordered_map<std::u16string, UaAddressSpace::Index> first;
  // try_emplace leaves an entry that is already there alone, so the child listed first keeps the
  // name: A=4, B=7, A=9 gives A=4 and B=7.
  for (const UaAddressSpace::Child& c : children) first.try_emplace(c.name, c.index);
  return first;
}

}  // namespace

// The path starts with the start node, index 0, and moveUp keeps that last level, so path_ is
// never empty and position() may call back() unchecked. onPath_ holds the same nodes as path_ and
// must change together with it.
UaBrowser::UaBrowser(std::shared_ptr<UaAddressSpace> space,
                     std::function<std::u16string(const opcua::NodeId&)> itemID)
    : space_(std::move(space)),
      itemID_(std::move(itemID)),
      path_{Level{0, std::nullopt}},
      onPath_{0} {}

int32_t UaBrowser::organization() { return OPCHierarchical; }

void UaBrowser::putAccessRights(int32_t rights) {
  if (rights < 0 || rights > 3) InvalidArgument(u"Access rights are 0 to 3");
  rightsFilter_ = rights;
}

std::vector<UaBrowser::Child> UaBrowser::branchesHere() {
  std::vector<Child> branches;
  // A variable with members is a branch here and also a leaf in leavesHere, so one node can show
  // up in both lists.
  for (Child& c : space_->children(position(), true))
    if ((!c.isVariable || c.hasMembers) && !onPath_.contains(c.index))
      branches.push_back(std::move(c));
  return branches;
}

void UaBrowser::setList(std::vector<Child> list) {
  // The total covers the browser's whole life and never goes down: showing the same folder twice
  // counts it twice. With 100 nodes read the budget is 1,600 names; from 625,000 nodes on,
  // kMaxListed is the limit. The budget grows as the background read finds more nodes.
  listed_ += list.size();
  const size_t budget =
      std::min(kMaxListed, kListedPerNode * std::max<size_t>(space_->nodeCount(), 1));
  if (listed_ > budget)
    throw ComError::FromHResult(
        hr::kOutOfMemory,
        u"The tree would list more than " + platform::NumberText(static_cast<int64_t>(budget)) +
            u" nodes for the " + platform::NumberText(static_cast<int64_t>(space_->nodeCount())) +
            u" nodes read (nodes on very many paths); the read stops there");
  list_ = std::move(list);
}

std::vector<UaBrowser::Child> UaBrowser::leavesHere() {
  std::vector<Child> leaves;
  for (Child& c : space_->children(position()))
    if (c.isVariable) leaves.push_back(std::move(c));
  return leaves;
}

bool UaBrowser::passesFilter(const Child& leaf) {
  // Without a filter no attributes are asked for, which spares the wait for them. With one, a leaf
  // whose access rights can't be read is left out; filter 3 takes a leaf that has either right.
  if (rightsFilter_ == 0) return true;
  UaAddressSpace::Attributes a = space_->attributes(leaf.index);
  return opcua::IsGood(a.accessStatus) && (a.accessRights & rightsFilter_) != 0;
}

void UaBrowser::showBranches() {
  // The list is made first: if that throws, the flags and the cached names still match the former
  // list.
  setList(branchesHere());
  allLeavesPending_ = flatList_ = false;
  names_.reset();
}

void UaBrowser::showLeafs(bool flat) {
  list_.clear();
  names_.reset();
  flatList_ = flat;
  allLeavesPending_ = flat;
  if (flat) return;
  std::vector<Child> leaves;
  for (Child& c : leavesHere())
    if (passesFilter(c)) leaves.push_back(std::move(c));
  setList(std::move(leaves));
}

const std::vector<UaBrowser::Child>& UaBrowser::list() {
  // The walk over all variables happens here, so the access rights filter that counts is the one
  // set now, not the one set at showLeafs.
  if (allLeavesPending_) {
    allLeavesPending_ = false;
    std::vector<Child> leaves;
    for (Child& c : space_->allVariables())
      if (passesFilter(c)) leaves.push_back(std::move(c));
    setList(std::move(leaves));
  }
  return list_;
}

int32_t UaBrowser::count() { return static_cast<int32_t>(list().size()); }

std::shared_ptr<const std::vector<platform::Variant>> UaBrowser::names() {
  if (!names_) {
    auto names = std::make_shared<std::vector<platform::Variant>>();
    // list() also makes a list that was put off, so names never come from a stale one.
    names->reserve(list().size());
    for (const Child& c : list()) names->emplace_back(c.name);
    names_ = std::move(names);
  }
  return names_;
}

void UaBrowser::moveDown(const std::u16string& branch) {
  // The map stays with its level, so going up and down again needs no second listing. It remains
  // right because the nodes above a level don't change while the level is on the path.
  std::optional<std::unordered_map<std::u16string, Index>>& branches = path_.back().branches;
  if (!branches) branches = FirstOfEachName(branchesHere());
  auto it = branches->find(branch);
  if (it == branches->end()) InvalidArgument(u"No branch \"" + branch + u"\" here");
  // The index is copied out before push_back, which may reallocate path_ and leave the reference
  // to this level's map dangling.
  Index child = it->second;
  path_.push_back(Level{child, std::nullopt});
  onPath_.insert(child);
  // Only the index of leaves at the position goes stale by a move; the one over all leaves doesn't
  // depend on the position. The current list stays as it is, too.
  leafHereMade_ = false;
}

void UaBrowser::moveUp() {
  if (path_.size() == 1) return;
  onPath_.erase(path_.back().node);
  path_.pop_back();
  leafHereMade_ = false;
}

std::optional<UaBrowser::Index> UaBrowser::findLeaf(const std::u16string& name, bool anywhere) {
  bool& made = anywhere ? leafAnywhereMade_ : leafHereMade_;
  auto& index = anywhere ? leafAnywhere_ : leafHere_;
  if (!made) {
    // The index is made from unfiltered leaves, so an item ID can be had for a leaf that the
    // access rights filter hides.
    index = FirstOfEachName(anywhere ? space_->allVariables() : leavesHere());
    made = true;
  }
  auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

std::u16string UaBrowser::getItemID(const std::u16string& leaf) {
  std::optional<Index> found = findLeaf(leaf, false);
  // The position is searched first; a leaf elsewhere counts only while the flat list is the one
  // shown.
  if (!found && flatList_) found = findLeaf(leaf, true);
  if (!found) InvalidArgument(u"No leaf \"" + leaf + u"\" here");
  return itemID_(space_->nodeId(*found));
}

platform::Variant UaBrowser::getAccessPaths(const std::u16string&) { return {}; }

}  // namespace automation
