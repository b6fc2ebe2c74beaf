// This file implements the status counts and the host items that the server does not have.
#include "opcbrowse/Counts.h"

#include "opcbrowse/ItemFiles.h"
#include "opcbrowse/TreeItems.h"
#include "platform/ComError.h"
#include "platform/Dictionary.h"

namespace opcbrowse {

using platform::Variant;

namespace {

// The keys of the tree's items.
platform::Dictionary<bool> TreeKeys(const OPCItemBrowser& control) {
  // Nodes without item data are skipped, and nodes that share a key under the current compare
  // field collapse into one entry.
  platform::Dictionary<bool> keys;
  int32_t compareField = control.get_CompareField();
  for (widgets::Node node : control.tvw()) {
    if (const CItemInfo* item = ItemOf(node)) keys.addIfAbsent(KeyOf(*item, compareField), true);
  }
  return keys;
}

// The key cells of a two-dimensional item table, with their columns; none for another value.
template <typename Visit>
void ForEachHostKey(const Variant& table, int32_t compareField, Visit visit) {
  // An empty or non-array value is accepted here and gives no visits, so callers need no check of
  // their own before passing a host table.
  if (!table.isArray() || table.asArray().dims() != 2) return;
  const platform::SafeArray& cells = table.asArray();
  // The key row is counted from 0 and shifted by the table's own lower bound: a key row of 0 in a
  // table whose rows start at 1 is read at row 1. The column passed to visit stays in the table's
  // own numbering, so it can index the same table again.
  int32_t row = TableKeyRow(compareField) + cells.lbound(1);
  for (int32_t j = cells.lbound(2); j <= cells.ubound(2); ++j) visit(cells.at(row, j), j);
}

// The keys a change set's item table holds.
platform::Dictionary<bool> KeysOfSet(const Variant& set, int32_t compareField) {
  platform::Dictionary<bool> keys;
  ForEachHostKey(set, compareField, [&](const Variant& key, int32_t) {
    // The handler sits inside the visit, so a cell that cannot be a key drops only itself and the
    // walk goes on to the next column.
    try {
      keys.addIfAbsent(key, true);
    } catch (const platform::ComError&) {
    }
  });
  return keys;
}

}  // namespace

Variant ItemsNotOnServer(const OPCItemBrowser& control, const Variant& hostTable) {
  platform::Dictionary<bool> inTree = TreeKeys(control);
  platform::Dictionary<bool> listed;
  std::vector<int32_t> columns;
  ForEachHostKey(hostTable, control.get_CompareField(), [&](const Variant& key, int32_t j) {
    try {
      // The tree is asked first, so listed only collects keys the tree lacks, and a repeated key
      // counts at its first column. With host keys A, B, B, C in columns 0 to 3 and A in the tree,
      // columns becomes 1, 3.
      if (!inTree.exists(key) && listed.addIfAbsent(key, true)) columns.push_back(j);
    } catch (const platform::ComError&) {
      // A cell that cannot be a key (an array) is no item of the control's either.
    }
  });
  // This return also covers a hostTable that is no array, since no column was visited then;
  // asArray() below relies on it.
  if (columns.empty()) return Variant();
  const platform::SafeArray& cells = hostTable.asArray();
  platform::SafeArray out(platform::VarType::Variant,
                          {{0, kItemRows}, {0, static_cast<int32_t>(columns.size())}});
  for (int32_t j = 0; j < static_cast<int32_t>(columns.size()); ++j) {
    for (int32_t row = 0; row < kItemRows; ++row) {
      // The copy counts rows and columns from 0 whatever the source's bounds are, so the source
      // row is offset by its lower bound. The host table must have at least kItemRows rows.
      out.set(row, j, cells.at(cells.lbound(1) + row, columns[size_t(j)]));
    }
  }
  return Variant(std::move(out));
}

// Takes a snapshot of which items the host holds and which differ. Only the tick state is read
// live later, so a changed host table or change set needs another rebuild. The compare field is
// kept because markOf must build its keys just as index_ was built.
void StatusCounter::rebuild(OPCItemBrowser& control, const Variant& hostTable) {
  int32_t compareField = control.get_CompareField();
  platform::Dictionary<bool> held = KeysOfSet(hostTable, compareField);
  platform::Dictionary<bool> differing = KeysOfSet(control.get_DataToChange(), compareField);
  clear();
  compareField_ = compareField;
  for (widgets::Node node : control.tvw()) {
    const CItemInfo* item = ItemOf(node);
    if (item == nullptr) continue;
    Variant key = KeyOf(*item, compareField);
    // The position is taken before the push, so it is that of the item about to be added. When two
    // nodes share a key, index_ keeps the first, while items_ holds both.
    index_.addIfAbsent(key, int32_t(items_.size()));
    items_.push_back(Item{node, held.exists(key), differing.exists(key)});
  }
  notOnServer_ = ItemsNotOnServer(control, hostTable);
  dirty_ = true;
}

void StatusCounter::clear() {
  items_.clear();
  index_.clear();
  notOnServer_ = Variant();
  // Without this, counts() would go on returning the numbers of the items just dropped.
  dirty_ = true;
}

namespace {

// The order matters: differs is looked at only for a ticked item that the host holds. A ticked,
// held, equal item and an unticked item the host lacks both get no mark, as does a state other
// than 0 or 1.
ItemMark MarkOf(char16_t state, bool held, bool differs) {
  if (state == u'1' && !held) return ItemMark::Add;
  if (state == u'1' && differs) return ItemMark::Change;
  if (state == u'0' && held) return ItemMark::Remove;
  return ItemMark::None;
}

}  // namespace

ItemMark StatusCounter::markOf(const widgets::Node& node) const {
  const CItemInfo* item = ItemOf(node);
  if (item == nullptr) return ItemMark::None;
  const int32_t* at = index_.find(KeyOf(*item, compareField_));
  // The key alone is not enough: a second node with the same key finds the first node's entry and
  // gets no mark.
  if (at == nullptr || !(items_[size_t(*at)].node == node)) return ItemMark::None;
  const Item& known = items_[size_t(*at)];
  return MarkOf(StateOf(node), known.held, known.differs);
}

const StatusCounts& StatusCounter::counts() {
  // The cached counts stand until dirty_ is set, so a tick that changes a node's state shows up
  // here only after that.
  if (!dirty_) return counts_;
  StatusCounts c;
  for (const Item& item : items_) {
    char16_t state = StateOf(item.node);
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
  counts_ = c;
  dirty_ = false;
  return counts_;
}

}  // namespace opcbrowse
