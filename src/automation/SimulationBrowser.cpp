// This file implements the browser of the simulation server.
#include "automation/SimulationBrowser.h"

#include "platform/ComError.h"
#include "platform/Utf.h"

namespace automation {
namespace {

using platform::ComError;
using platform::ToUtf8;

// Being noreturn, it lets callers dereference an optional straight after the check that calls it.
[[noreturn]] void InvalidArgument(std::u16string description) {
  throw ComError::FromHResult(platform::hr::kInvalidArg, std::move(description));
}

}  // namespace

// Starts with an empty list of the root, so Count and Names have something to answer before any
// Show call.
SimulationBrowser::SimulationBrowser(std::shared_ptr<const Namespace> ns,
                                     std::shared_ptr<ItemLookup> items,
                                     std::shared_ptr<SimulationLog> log)
    : ns_(std::move(ns)),
      items_(std::move(items)),
      log_(std::move(log)),
      list_(std::make_shared<const std::vector<platform::Variant>>()) {}

// Each public method calls this first, before it checks arguments or changes state, so a refused
// call is still in the log and leaves the browser as it was. The log may be null.
void SimulationBrowser::enter(Operation op, std::string_view entry,
                              std::optional<std::u16string_view> argument) {
  if (log_) {
    log_->add(argument ? std::string(entry) + "(" + ToUtf8(*argument) + ")" : std::string(entry));
  }
  RaiseIfFaulty(ns_->behaviour().faults, op);
}

// The second layer of faults: enter() covers every call of an operation, this one only calls that
// touch the given branch.
void SimulationBrowser::raiseBranchFault(Handle branch, Operation op) const {
  RaiseIfFaulty(ns_->branch(branch).faults, op);
}

int32_t SimulationBrowser::organization() {
  enter(Operation::Organization, "Organization");
  return ns_->organization();
}

void SimulationBrowser::putAccessRights(int32_t rights) {
  enter(Operation::AccessRights, "AccessRights=" + std::to_string(rights));
  if (rights < 0 || rights > 3) InvalidArgument(u"Access rights are 0 to 3");
  // Applies from the next showLeafs(); the current list is not filtered again. 0 switches the
  // filter off.
  rightsFilter_ = rights;
}

void SimulationBrowser::showBranches() {
  enter(Operation::ShowBranches, "ShowBranches");
  Handle at = position();
  raiseBranchFault(at, Operation::ShowBranches);
  // Each Show call builds a new vector and then swaps the pointer, so a list that names() handed
  // out earlier never changes under its holder.
  auto list = std::make_shared<std::vector<platform::Variant>>();
  uint64_t n = ns_->branchCount(at);
  list->reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    Branch b = ns_->branch(ns_->branchAt(at, i));
    // listedAs replaces the name in the list only; moveDown() still looks the branch up through
    // the namespace.
    list->push_back(b.listedAs ? *b.listedAs : platform::Variant(std::move(b.name)));
  }
  list_ = std::move(list);
  listed_ = at;
  flatList_ = false;
}

// The rights are bits and one shared bit is enough: filter 1 passes an item with rights 3 (3 & 1 =
// 1), filter 2 drops one with rights 1.
bool SimulationBrowser::passesFilter(Handle leaf) const {
  return rightsFilter_ == 0 || (ns_->item(leaf).accessRights & rightsFilter_) != 0;
}

void SimulationBrowser::showLeafs(bool flat) {
  enter(Operation::ShowLeafs, flat ? "ShowLeafs(True)" : "ShowLeafs(False)");
  // A flat list belongs to the root wherever the position is, so count() and names() later consult
  // the root's faults.
  Handle at = flat ? Namespace::kRoot : position();
  if (!flat) raiseBranchFault(at, Operation::ShowLeafs);
  auto list = std::make_shared<std::vector<platform::Variant>>();
  uint64_t n = flat ? ns_->allLeafCount() : ns_->leafCount(at);
  list->reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    Handle leaf = flat ? ns_->allLeafAt(i) : ns_->leafAt(at, i);
    if (passesFilter(leaf)) list->push_back(ns_->listedName(leaf));
  }
  list_ = std::move(list);
  listed_ = at;
  flatList_ = flat;
}

int32_t SimulationBrowser::count() {
  enter(Operation::Count, "Count");
  // Uses the branch that was listed, not the position: after a move the old list stays current
  // until the next Show call. A branch may also report a count of its own that differs from the
  // list's size.
  Branch b = ns_->branch(listed_);
  RaiseIfFaulty(b.faults, Operation::Count);
  return b.count ? *b.count : static_cast<int32_t>(list_->size());
}

std::shared_ptr<const std::vector<platform::Variant>> SimulationBrowser::names() {
  enter(Operation::Names, "Names");
  raiseBranchFault(listed_, Operation::Names);
  return list_;
}

void SimulationBrowser::moveDown(const std::u16string& branch) {
  enter(Operation::MoveDown, "MoveDown", branch);
  std::optional<Handle> child = ns_->findBranch(position(), branch);
  if (!child) InvalidArgument(u"No branch \"" + branch + u"\" here");
  // The fault is that of the branch being entered, and it is raised before path_ changes, so a
  // failed move keeps the position.
  raiseBranchFault(*child, Operation::MoveDown);
  path_.push_back(*child);
}

void SimulationBrowser::moveUp() {
  enter(Operation::MoveUp, "MoveUp");
  // At the root there is nothing to leave, and the call succeeds without effect.
  if (path_.empty()) return;
  raiseBranchFault(path_.back(), Operation::MoveUp);
  path_.pop_back();
}

std::u16string SimulationBrowser::getItemID(const std::u16string& leaf) {
  enter(Operation::GetItemID, "GetItemID", leaf);
  std::optional<Handle> found = ns_->findLeaf(position(), leaf);
  // Only after a flat listing may the leaf lie outside the position; a leaf at the position still
  // wins over one of the same name elsewhere.
  if (!found && flatList_) found = ns_->findLeafAnywhere(leaf);
  if (!found) InvalidArgument(u"No leaf \"" + leaf + u"\" here");
  RaiseIfFaulty(ns_->itemFaults(*found), Operation::GetItemID);
  return ns_->itemID(*found);
}

platform::Variant SimulationBrowser::getAccessPaths(const std::u16string& itemID) {
  enter(Operation::GetAccessPaths, "GetAccessPaths", itemID);
  // Goes by item ID through the shared lookup, so neither the position nor the current list
  // matters.
  std::optional<Handle> found = items_->find(itemID);
  if (!found)
    throw ComError::FromHResult(hr::kUnknownItemID, u"Unknown item ID \"" + itemID + u"\"");
  RaiseIfFaulty(ns_->itemFaults(*found), Operation::GetAccessPaths);
  const std::vector<std::u16string> accessPaths = ns_->accessPaths(*found);
  // The shape of the answer depends on the number of paths: none gives an empty Variant, one a
  // plain string, two or more an array of Variants.
  if (accessPaths.empty()) return {};
  if (accessPaths.size() == 1) return platform::Variant(accessPaths.front());
  std::vector<platform::Variant> paths(accessPaths.begin(), accessPaths.end());
  return platform::Variant(platform::SafeArray::Vector(std::move(paths), 1));
}

}  // namespace automation
