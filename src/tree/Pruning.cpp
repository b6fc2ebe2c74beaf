// This file implements the pruning of empty folders.
#include <vector>

#include "control/OPCItemBrowser.h"
#include "platform/TextCompare.h"

using platform::ComError;
using platform::Variant;
using widgets::Node;

bool OPCItemBrowser::RemoveAllEmptyNodes() {
  try {
    if (nodRoot.children() == 0) return true;
    for (int32_t lPass = 0; lPass <= lMaxPrunePass; ++lPass) {
      dicRemoveNodes.clear();
      FillRemoveNodes(nodRoot);
      // Earlier removals move later indexes down: each node's index is read when it goes.
      dicRemoveNodes.forEach([this](const Variant&, const Node& nod) { tvw_.remove(nod.index()); });
    }
    return true;
  } catch (const ComError& e) {
    MsgBox(e.description(), platform::MsgButtons::OK, u"RemoveAllEmptyNodes");
    return false;
  }
}

// Walks nod, the siblings after it and everything below them, depth first, each node before
// the nodes below it and before its next sibling. Each stack level stands for the walk along
// one row of siblings: a failure ends that walk only, with its own message, and the walk above
// goes on with its next sibling. Keys are the 32-bit Index, so large trees do not overflow.
bool OPCItemBrowser::FillRemoveNodes(const Node& nod) {
  struct Walk {
    Node nodCurrent;
    bool bBelowDone = false;  // the walk below nodCurrent has finished
  };
  std::vector<Walk> stack;
  stack.push_back({nod});
  bool bResult = true;
  while (!stack.empty()) {
    Walk& walk = stack.back();
    if (walk.nodCurrent.isNothing()) {
      stack.pop_back();
      continue;
    }
    try {
      const Node n = walk.nodCurrent;
      if (!walk.bBelowDone) {
        if (n.children() != 0) {
          walk.bBelowDone = true;
          stack.push_back({n.child()});
          continue;
        }
        if (platform::TextContains(n.image(), u"imgOrdner") && !(n == nodRoot)) {
          Variant vKey = Variant::Int32(n.index());
          if (!dicRemoveNodes.exists(vKey)) dicRemoveNodes.add(vKey, n);
        }
      }
      walk.nodCurrent = n.next();
      walk.bBelowDone = false;
    } catch (const ComError& e) {
      MsgBox(e.description(), platform::MsgButtons::OK, u"FillRemoveNodes");
      if (stack.size() == 1) bResult = false;
      stack.pop_back();
    }
  }
  return bResult;
}
