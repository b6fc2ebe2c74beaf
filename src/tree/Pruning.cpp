// This file implements the pruning of empty folders.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "platform/TextCompare.h"

using platform::ComError;
using widgets::Node;

namespace {

bool IsFolder(const Node& nod) { return platform::TextContains(nod.imageKey(), u"imgOrdner"); }

// The passes a node needs before a pass finds it without children and removes it: a folder
// without children goes in the first pass, a folder whose children all go in the pass after
// the last of them; an item, or a folder above something that stays, never goes.
constexpr int32_t kStays = INT32_MAX;

}  // namespace

// The passes remove, one level a pass, every folder whose subtree holds no item and whose chain of
// empty folders below is short enough. One walk from the bottom up finds how many passes each
// node needs, and the nodes that go are removed with their subtrees at once; the tree that
// remains is the one the passes leave.
bool OPCItemBrowser::RemoveAllEmptyNodes() {
  try {
    if (nodRoot.children() == 0) return true;
    const int64_t lPasses = int64_t{lMaxPrunePass} + 1;
    // One level per node on the way down; the first stands for the top level of the tree.
    struct Level {
      Node nod;
      Node nodNext;          // the next child to walk
      int32_t lNeeds = 0;    // the most passes any child walked so far needs
      size_t lFirstTop = 0;  // where the tops found below this node begin in vTops
    };
    std::vector<Node> vTops;  // the highest nodes that go, in the order of the walk
    std::vector<Level> stack;
    stack.push_back({Node(), nodRoot});
    while (true) {
      Level& level = stack.back();
      if (!level.nodNext.isNothing()) {
        Node nod = level.nodNext;
        level.nodNext = nod.next();
        Node nodChild = nod.child();
        stack.push_back({std::move(nod), std::move(nodChild), 0, vTops.size()});
        continue;
      }
      if (stack.size() == 1) break;
      const Level done = std::move(stack.back());
      stack.pop_back();
      const bool bGoes = done.lNeeds != kStays && !(done.nod == nodRoot) && IsFolder(done.nod);
      const int32_t lNeeds = bGoes ? done.lNeeds + 1 : kStays;
      if (lNeeds <= lPasses) {
        vTops.resize(done.lFirstTop);  // they go with this node
        vTops.push_back(done.nod);
      }
      stack.back().lNeeds = std::max(stack.back().lNeeds, lNeeds);
    }
    for (const Node& nod : vTops) tvw_.remove(nod.index());
    return true;
  } catch (const ComError& e) {
    MsgBox(e.description(), platform::MsgButtons::OK, u"RemoveAllEmptyNodes");
    return false;
  }
}
