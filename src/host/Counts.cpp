// This file implements the status counts and the host items that the server does not have.
#include "host/Counts.h"

#include "host/ItemFiles.h"
#include "host/TreeItems.h"
#include "platform/ComError.h"
#include "platform/Dictionary.h"

namespace host {

using platform::Variant;

namespace {

// The key cells of a two-dimensional item table, with their columns; none for another value.
template <typename Visit>
void ForEachHostKey(const Variant& table, int32_t compareField, Visit visit) {
  // Anything but a two-dimensional array counts as a table without keys, so callers need not check
  // for Empty first.
  if (!table.isArray() || table.asArray().dims() != 2) return;
  const platform::SafeArray& cells = table.asArray();
  // TableKeyRow() counts from 0, while the array may start elsewhere: key row 2 in an array whose
  // rows start at 1 is row 3.
  int32_t row = TableKeyRow(compareField) + cells.lbound(1);
  for (int32_t j = cells.lbound(2); j <= cells.ubound(2); ++j) visit(cells.at(row, j), j);
}

// The keys an item table holds, each with false, and their first columns in order.
platform::Dictionary<bool> KeysOfSet(const Variant& set, int32_t compareField,
                                     std::vector<int32_t>* columns = nullptr) {
  platform::Dictionary<bool> keys;
  ForEachHostKey(set, compareField, [&](const Variant& key, int32_t j) {
    try {
      // A repeated key keeps the column of its first occurrence, so a host item listed twice is
      // reported once later on.
      if (keys.addIfAbsent(key, false) && columns != nullptr) columns->push_back(j);
    } catch (const platform::ComError&) {
      // A cell that cannot be a key (an array) is no item of the control's either.
    }
  });
  return keys;
}

// Marks the host's keys that the tree's items have, calling visit for each item.
template <typename Visit>
void MatchTree(const OPCItemBrowser& control, platform::Dictionary<bool>& held, Visit visit) {
  int32_t compareField = control.get_CompareField();
  for (widgets::Node node : control.tvw()) {
    const CItemInfo* item = ItemOf(node);
    // Nodes without item information, such as folders, are skipped and do not reach visit.
    if (item == nullptr) continue;
    Variant key = KeyOf(*item, compareField);
    bool* found = held.find(key);
    bool byAlias = false;
    if (found == nullptr) {
      // The host may have written the item ID in the server's other form.
      if (std::optional<Variant> alias = control.HostKeyAlias(key)) found = held.find(*alias);
      byAlias = found != nullptr;
    }
    // The mark goes on the host's spelling of the key, even when the tree's own key matched
    // through its alias. Unmatched() relies on this.
    if (found != nullptr) *found = true;
    visit(node, key, found != nullptr, byAlias);
  }
}

// The columns of the keys the tree does not have, as an item table (Empty for none).
Variant Unmatched(const Variant& hostTable, const platform::Dictionary<bool>& held,
                  const std::vector<int32_t>& firstColumns, int32_t compareField) {
  std::vector<int32_t> columns;
  const platform::SafeArray* cells = hostTable.isArray() ? &hostTable.asArray() : nullptr;
  for (int32_t j : firstColumns) {
    // For a value that is no array, cells is null, but firstColumns is then empty as well, so the
    // loop body does not run.
    const Variant& key = cells->at(TableKeyRow(compareField) + cells->lbound(1), j);
    // The lookup cannot fail: firstColumns names just those columns whose keys KeysOfSet() put
    // into held.
    if (!*held.find(key)) columns.push_back(j);
  }
  if (columns.empty()) return Variant();
  platform::SafeArray out(platform::VarType::Variant,
                          {{0, kItemRows}, {0, static_cast<int32_t>(columns.size())}});
  for (int32_t j = 0; j < static_cast<int32_t>(columns.size()); ++j) {
    for (int32_t row = 0; row < kItemRows; ++row) {
      // The result is counted from 0 whatever the bounds of the source: unmatched columns 3 and 7
      // become columns 0 and 1.
      out.set(row, j, cells->at(cells->lbound(1) + row, columns[size_t(j)]));
    }
  }
  return Variant(std::move(out));
}

// Compares the tick with what the host holds. Ticked and not held gives Add; ticked, held and
// differing gives Change; unticked and held gives Remove, even if the attributes differ. The order
// matters, as the second test relies on the first having dealt with items not held.
ItemMark MarkOf(char16_t state, bool held, bool differs) {
  if (state == u'1' && !held) return ItemMark::Add;
  if (state == u'1' && differs) return ItemMark::Change;
  if (state == u'0' && held) return ItemMark::Remove;
  return ItemMark::None;
}

}  // namespace

Variant ItemsNotOnServer(const OPCItemBrowser& control, const Variant& hostTable) {
  int32_t compareField = control.get_CompareField();
  std::vector<int32_t> columns;
  platform::Dictionary<bool> held = KeysOfSet(hostTable, compareField, &columns);
  // The visitor does nothing because just the marks that MatchTree() sets in held are wanted.
  MatchTree(control, held, [](const widgets::Node&, const Variant&, bool, bool) {});
  return Unmatched(hostTable, held, columns, compareField);
}

void StatusCounter::rebuild(OPCItemBrowser& control, const Variant& hostTable) {
  clear();
  compareField_ = control.get_CompareField();
  std::vector<int32_t> columns;
  held_ = KeysOfSet(hostTable, compareField_, &columns);
  // With no host keys nothing can differ, so the control is not asked for its change set.
  if (held_.count() > 0) differing_ = KeysOfSet(control.get_DataToChange(), compareField_);
  MatchTree(control, held_,
            [&](const widgets::Node& node, const Variant& key, bool held, bool byAlias) {
              Item item{node, held, held && differing_.exists(key)};
              // held_ knows this item by the host's spelling alone. Keeping the tree's spelling
              // here lets markOf() recognise it without asking the control for the alias again.
              if (byAlias) heldByAlias_.addIfAbsent(key, true);
              if (control.IsShownAtSeveralPlaces(key)) {
                const auto index = static_cast<int32_t>(items_.size());
                if (std::pair<int32_t, int32_t>* places = shared_.find(key)) {
                  // Appends this node to the chain of its key. For nodes at indexes 2, 5 and 9,
                  // items_[2].next becomes 5, items_[5].next becomes 9, and shared_ ends as {2,
                  // 9}. Storing the last index avoids walking the chain at each addition.
                  items_[size_t(places->second)].next = index;
                  places->second = index;
                  item.counted = false;
                } else {
                  shared_.add(key, {index, index});
                }
              }
              items_.push_back(item);
            });
  // Has to follow MatchTree(), which sets the marks in held_ that tell matched keys from unmatched
  // ones.
  notOnServer_ = Unmatched(hostTable, held_, columns, compareField_);
  partial_ = control.PartialTree().has_value();
  dirty_ = true;
}

// Follows the next links and stops at the first ticked node. Start it at the first index of a
// chain, or earlier nodes are missed.
char16_t StatusCounter::KeyState(int32_t first) const {
  for (int32_t i = first; i != -1; i = items_[size_t(i)].next)
    if (StateOf(items_[size_t(i)].node) == u'1') return u'1';
  return u'0';
}

// counts_ keeps its old values here; setting dirty_ makes counts() replace them when next called.
void StatusCounter::clear() {
  items_.clear();
  shared_.clear();
  heldByAlias_.clear();
  partial_ = false;
  held_.clear();
  differing_.clear();
  notOnServer_ = Variant();
  dirty_ = true;
}

ItemMark StatusCounter::markOf(const widgets::Node& node) const {
  const CItemInfo* item = ItemOf(node);
  if (item == nullptr || items_.empty()) return ItemMark::None;
  Variant key = KeyOf(*item, compareField_);
  // For a key at several places the tick of this one node is not enough, so the whole chain
  // decides and its nodes get the same mark.
  if (const std::pair<int32_t, int32_t>* places = shared_.find(key)) {
    const Item& first = items_[size_t(places->first)];
    return MarkOf(KeyState(places->first), first.held, first.differs);
  }
  bool held = held_.exists(key) || heldByAlias_.exists(key);
  return MarkOf(StateOf(node), held, held && differing_.exists(key));
}

const StatusCounts& StatusCounter::counts() {
  if (!dirty_) return counts_;
  StatusCounts c;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    // Further nodes of a shared key are passed over, as the first one already speaks for the
    // chain.
    if (!item.counted) continue;
    char16_t state = item.next == -1 ? StateOf(item.node) : KeyState(static_cast<int32_t>(i));
    c.selected += state == u'1';
    switch (MarkOf(state, item.held, item.differs)) {
      case ItemMark::Add:
        ++c.toAdd;
        break;
      case ItemMark::Change:
        ++c.toChange;
        break;
      case ItemMark::Remove:
        ++c.toRemove;
        break;
      case ItemMark::None:
        break;
    }
  }
  c.notOnServer = ItemCount(notOnServer_);
  c.partial = partial_;
  counts_ = c;
  dirty_ = false;
  return counts_;
}

}  // namespace host
