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
  if (!table.isArray() || table.asArray().dims() != 2) return;
  const platform::SafeArray& cells = table.asArray();
  int32_t row = TableKeyRow(compareField) + cells.lbound(1);
  for (int32_t j = cells.lbound(2); j <= cells.ubound(2); ++j) visit(cells.at(row, j), j);
}

// The keys an item table holds, each with false, and their first columns in order.
platform::Dictionary<bool> KeysOfSet(const Variant& set, int32_t compareField,
                                     std::vector<int32_t>* columns = nullptr) {
  platform::Dictionary<bool> keys;
  ForEachHostKey(set, compareField, [&](const Variant& key, int32_t j) {
    try {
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
    if (item == nullptr) continue;
    Variant key = KeyOf(*item, compareField);
    bool* found = held.find(key);
    if (found == nullptr) {
      // The host may have written the item ID in the server's other form.
      if (std::optional<Variant> alias = control.HostKeyAlias(key)) found = held.find(*alias);
    }
    if (found != nullptr) *found = true;
    visit(node, key, found != nullptr);
  }
}

// The columns of the keys the tree does not have, as an item table (Empty for none).
Variant Unmatched(const Variant& hostTable, const platform::Dictionary<bool>& held,
                  const std::vector<int32_t>& firstColumns, int32_t compareField) {
  std::vector<int32_t> columns;
  const platform::SafeArray* cells = hostTable.isArray() ? &hostTable.asArray() : nullptr;
  for (int32_t j : firstColumns) {
    const Variant& key = cells->at(TableKeyRow(compareField) + cells->lbound(1), j);
    if (!*held.find(key)) columns.push_back(j);
  }
  if (columns.empty()) return Variant();
  platform::SafeArray out(platform::VarType::Variant,
                          {{0, kItemRows}, {0, static_cast<int32_t>(columns.size())}});
  for (int32_t j = 0; j < static_cast<int32_t>(columns.size()); ++j) {
    for (int32_t row = 0; row < kItemRows; ++row) {
      out.set(row, j, cells->at(cells->lbound(1) + row, columns[size_t(j)]));
    }
  }
  return Variant(std::move(out));
}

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
  MatchTree(control, held, [](const widgets::Node&, const Variant&, bool) {});
  return Unmatched(hostTable, held, columns, compareField);
}

void StatusCounter::rebuild(OPCItemBrowser& control, const Variant& hostTable) {
  clear();
  compareField_ = control.get_CompareField();
  std::vector<int32_t> columns;
  held_ = KeysOfSet(hostTable, compareField_, &columns);
  if (held_.count() > 0) differing_ = KeysOfSet(control.get_DataToChange(), compareField_);
  MatchTree(control, held_, [&](const widgets::Node& node, const Variant& key, bool held) {
    const auto index = static_cast<int32_t>(items_.size());
    if (int32_t* group = groupOf_.find(key)) {
      Group& g = groups_[size_t(*group)];
      items_[size_t(g.last)].next = index;
      g.last = index;
      items_.push_back(Item{node, *group});
      return;
    }
    const auto group = static_cast<int32_t>(groups_.size());
    groupOf_.add(key, group);
    groups_.push_back(Group{held, held && differing_.exists(key), index, index});
    items_.push_back(Item{node, group});
  });
  notOnServer_ = Unmatched(hostTable, held_, columns, compareField_);
  partial_ = control.PartialTree().has_value();
  dirty_ = true;
}

char16_t StatusCounter::GroupState(const Group& group) const {
  for (int32_t i = group.first; i != -1; i = items_[size_t(i)].next)
    if (StateOf(items_[size_t(i)].node) == u'1') return u'1';
  return u'0';
}

void StatusCounter::clear() {
  items_.clear();
  groups_.clear();
  groupOf_.clear();
  partial_ = false;
  held_.clear();
  differing_.clear();
  notOnServer_ = Variant();
  dirty_ = true;
}

ItemMark StatusCounter::markOf(const widgets::Node& node) const {
  const CItemInfo* item = ItemOf(node);
  if (item == nullptr || items_.empty()) return ItemMark::None;
  const int32_t* group = groupOf_.find(KeyOf(*item, compareField_));
  if (group == nullptr) return ItemMark::None;
  const Group& g = groups_[size_t(*group)];
  return MarkOf(GroupState(g), g.held, g.differs);
}

const StatusCounts& StatusCounter::counts() {
  if (!dirty_) return counts_;
  StatusCounts c;
  for (const Group& group : groups_) {
    char16_t state = GroupState(group);
    c.selected += state == u'1';
    switch (MarkOf(state, group.held, group.differs)) {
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
