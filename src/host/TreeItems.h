// What the hosts read from the control's tree: which nodes are items, their selection state,
// their records and keys, and the walk of the tree in the order its rows show.
#pragma once

#include <optional>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "exchange/CItemInfo.h"
#include "widgets/TreeView.h"

namespace host {

// The state character of a node's picture: u'0', u'1', u'2', or 0 when the key has none.
char16_t StateOf(const widgets::Node& node);

// The record of an item node (a node without children whose picture is no folder's), else null.
const CItemInfo* ItemOf(const widgets::Node& node);

// The key of an item's record as the control keys it: its ID, or its name for CompareField name.
platform::Variant KeyOf(const CItemInfo& item, int32_t compareField);

// Every node in the order of the rows (a parent before its children, children in their order),
// with the position of its parent in the list (-1 for the top level); no recursion.
struct TreeOrder {
  std::vector<widgets::Node> nodes;
  std::vector<int32_t> parents;
};
TreeOrder WalkTree(const widgets::TreeView& tvw);

// The user's toggle of a node, as the space key on it gives it: the control ticks or clears the
// node with its branch and raises Change. The node becomes the highlighted one.
void ToggleAsUser(widgets::TreeView& tvw, const widgets::Node& node);

}  // namespace host
