// This file implements browsing again with the user's selection, open folders and highlight kept.
#include "host/Rebrowse.h"

#include "host/TreeItems.h"

namespace host {

TreeSnapshot TakeSnapshot(const OPCItemBrowser& control) {
  TreeSnapshot s;
  const widgets::TreeView& tvw = control.tvw();
  if (tvw.count() == 0) return s;
  s.empty = false;
  int32_t compareField = control.get_CompareField();
  for (widgets::Node node : tvw) {
    if (const CItemInfo* item = ItemOf(node)) {
      if (StateOf(node) == u'1') s.selected.addIfAbsent(KeyOf(*item, compareField), true);
    } else if (node.expanded()) {
      s.open.insert(node.fullPath());
    }
  }
  if (widgets::Node highlighted = tvw.selectedItem(); !highlighted.isNothing()) {
    s.highlighted = highlighted.fullPath();
  }
  s.topRow = tvw.topRow();
  return s;
}

namespace {

// For every node of the walk, whether each item of its branch is to be selected (wantOn) or
// each is to be cleared (wantOff); a branch without items is both. Children follow their parent
// in the walk, so one pass from the end gathers every branch.
struct Wanted {
  std::vector<char> on, off;
  std::vector<int32_t> end;  // the position after the node's branch
};

Wanted WantedStates(const TreeOrder& order, const TreeSnapshot& s, int32_t compareField) {
  size_t n = order.nodes.size();
  Wanted w{std::vector<char>(n, 1), std::vector<char>(n, 1), std::vector<int32_t>(n)};
  for (size_t i = 0; i < n; ++i) w.end[i] = int32_t(i) + 1;
  for (size_t i = n; i-- > 0;) {
    if (const CItemInfo* item = ItemOf(order.nodes[i])) {
      bool on = s.selected.exists(KeyOf(*item, compareField));
      w.on[i] = on;
      w.off[i] = !on;
    }
    int32_t p = order.parents[i];
    if (p < 0) continue;
    w.on[size_t(p)] &= w.on[i];
    w.off[size_t(p)] &= w.off[i];
    w.end[size_t(p)] = std::max(w.end[size_t(p)], w.end[i]);
  }
  return w;
}

// Toggles the node until its state is the one wanted (a partly selected node takes two: it
// becomes selected first).
void ToggleTo(widgets::TreeView& tvw, const widgets::Node& node, char16_t wanted) {
  for (int i = 0; i < 2 && StateOf(node) != wanted; ++i) ToggleAsUser(tvw, node);
}

void RestoreSelection(OPCItemBrowser& control, const TreeOrder& order, const Wanted& w) {
  widgets::TreeView& tvw = control.tvw();
  for (size_t i = 0; i < order.nodes.size();) {
    const widgets::Node& node = order.nodes[i];
    if (w.on[i] && w.off[i]) {
      i = size_t(w.end[i]);  // nothing to tick or clear below
    } else if (w.on[i] || w.off[i]) {
      ToggleTo(tvw, node, w.on[i] ? u'1' : u'0');
      i = size_t(w.end[i]);
    } else {
      ++i;
    }
  }
}

}  // namespace

int32_t RestoreSnapshot(OPCItemBrowser& control, const TreeSnapshot& s) {
  if (s.empty) return 0;
  widgets::TreeView& tvw = control.tvw();
  int32_t compareField = control.get_CompareField();
  TreeOrder order = WalkTree(tvw);
  RestoreSelection(control, order, WantedStates(order, s, compareField));

  platform::Dictionary<bool> present;
  widgets::Node highlighted;
  for (widgets::Node node : order.nodes) {
    const CItemInfo* item = ItemOf(node);
    if (item != nullptr) present.addIfAbsent(KeyOf(*item, compareField), true);
    // Paths are built only where they can matter: 1,000,000 of them would take long.
    bool needsPath = item == nullptr || (!s.highlighted.empty() && highlighted.isNothing() &&
                                         s.highlighted.ends_with(node.text()));
    std::u16string path = needsPath ? node.fullPath() : std::u16string();
    if (item == nullptr && node.children() != 0) node.setExpanded(s.open.count(path) != 0);
    if (highlighted.isNothing() && !s.highlighted.empty() && path == s.highlighted) {
      highlighted = node;
    }
  }
  if (!highlighted.isNothing()) tvw.setSelectedItem(highlighted);
  tvw.setTopRow(s.topRow);
  if (!highlighted.isNothing()) tvw.scrollToRow(tvw.rowOf(highlighted));

  int32_t missing = 0;
  s.selected.forEach([&](const platform::Variant& key, bool) { missing += !present.exists(key); });
  return missing;
}

}  // namespace host
