// This file implements what the hosts read from the control's tree.
#include "host/TreeItems.h"

#include "platform/AsciiCase.h"

namespace host {

char16_t StateOf(const widgets::Node& node) {
  std::u16string_view key = node.imageKey();
  if (key.empty()) return 0;
  char16_t last = key.back();
  return last == u'0' || last == u'1' || last == u'2' ? last : 0;
}

const CItemInfo* ItemOf(const widgets::Node& node) {
  // The image list's folder keys begin with "imgOrdner".
  if (node.children() != 0 ||
      platform::AsciiStartsWithIgnoringCase(node.imageKey(), u"imgOrdner")) {
    return nullptr;
  }
  return dynamic_cast<const CItemInfo*>(node.tagObject());
}

platform::Variant KeyOf(const CItemInfo& item, int32_t compareField) {
  return platform::Variant(item.text(TableKeyRow(compareField)));
}

TreeOrder WalkTree(const widgets::TreeView& tvw) {
  TreeOrder order;
  order.nodes.reserve(size_t(tvw.count()));
  order.parents.reserve(size_t(tvw.count()));
  if (tvw.count() == 0) return order;
  widgets::Node node = tvw.item(1);
  while (!node.parent().isNothing()) node = node.parent();
  node = node.firstSibling();
  int32_t parent = -1;
  // Down to the first child, else on to the next sibling, else up until a parent has one.
  while (!node.isNothing()) {
    order.nodes.push_back(node);
    order.parents.push_back(parent);
    if (widgets::Node child = node.child(); !child.isNothing()) {
      parent = int32_t(order.nodes.size()) - 1;
      node = child;
      continue;
    }
    widgets::Node next = node.next();
    while (next.isNothing() && parent >= 0) {
      next = order.nodes[size_t(parent)].next();
      parent = order.parents[size_t(parent)];
    }
    node = next;
  }
  return order;
}

void ToggleAsUser(widgets::TreeView& tvw, const widgets::Node& node) {
  tvw.setSelectedItem(node);
  tvw.keyPress(u' ');
}

}  // namespace host
