// This file implements the pre-selection of the host's items.
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "control/OPCItemBrowser.h"

using platform::ComError;
using platform::SafeArray;
using platform::Variant;
using widgets::Node;

// Ticks the host's items first and recomputes the folders above them afterwards, once per
// parent. Ticked nodes are grouped by their parent node itself (by its Index, which stays put
// here): a key made of path texts would merge two folders whose names contain the separator.
bool OPCItemBrowser::SelectExistsItems() {
  try {
    const int32_t k = KeyRow();
    const Variant vData = get_Data();
    std::vector<Node> vGroups;  // the first ticked node under each parent, in the order met
    if (vData.isArray()) {
      const SafeArray& aData = vData.asArray();
      std::unordered_set<int32_t> parents;
      Node nodLastParent;  // items of one folder mostly come together: their parent is met once
      for (int32_t j = aData.lbound(2); j <= aData.ubound(2); ++j) {
        const Node* pNode = dicItemNodes.find(aData.at(k, j));
        if (pNode == nullptr) continue;
        const Node nod = *pNode;
        WriteItemState(nod, u'1');
        Node nodParent = nod.parent();
        if (!nodLastParent.isNothing() && nodParent == nodLastParent) continue;
        if (parents.insert(nodParent.index()).second) vGroups.push_back(nod);
        nodLastParent = std::move(nodParent);
      }
    }
    if (!vGroups.empty()) put_MaxCount(static_cast<int32_t>(vGroups.size()));
    pgs_.setValue(0);
    UpdateParentsOfGroups(vGroups);
    return true;
  } catch (const ComError& e) {
    return Failed(e, u"SelectExistsItems");
  }
}

// Walking up to the root for every group would recompute a folder once per group below it,
// and each time read all of its children: quadratic for a wide folder of small folders. Every
// folder is instead recomputed once, in the walk of the last group below it, when all of its
// children already have their final states. The states are those of the full walks.
void OPCItemBrowser::UpdateParentsOfGroups(const std::vector<Node>& vGroups) {
  std::unordered_map<int32_t, size_t> lastGroup;  // folder Index -> last group below it
  for (size_t i = vGroups.size(); i-- > 0;) {
    for (Node nod = vGroups[i]; !IsRootNode(nod); nod = nod.parent()) {
      if (!lastGroup.try_emplace(nod.parent().index(), i).second) break;
    }
  }
  for (size_t i = 0; i < vGroups.size(); ++i) {
    for (Node nod = vGroups[i]; !IsRootNode(nod);) {
      Node nodParent = nod.parent();
      if (lastGroup.at(nodParent.index()) != i) break;
      WriteNodeState(nodParent, ParentStateOf(nod));
      nod = std::move(nodParent);
    }
    ValueChanged();
  }
}
