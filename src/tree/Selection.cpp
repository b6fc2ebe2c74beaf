// This file implements the three-state selection and the tree's event handlers.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "platform/TextCompare.h"

using widgets::Node;

namespace {

constexpr int16_t kSpace = 32;  // KeyAscii of the space key

bool IsSetState(char16_t s) { return s == u'0' || s == u'1'; }

}  // namespace

char16_t OPCItemBrowser::NodeState(const Node& nod) {
  const std::u16string_view sImage = nod.imageKey();
  return sImage.empty() ? char16_t{0} : sImage.back();
}

void OPCItemBrowser::WriteNodeState(Node nod, char16_t t) {
  if (platform::TextStartsWith(nod.imageKey(), u"imgOrdner")) {
    nod.setImage(u"imgOrdnerZu_" + std::u16string(1, t));
    nod.setExpandedImage(u"imgOrdnerAuf_" + std::u16string(1, t));
    return;
  }
  WriteItemState(nod, t);
}

void OPCItemBrowser::WriteItemState(Node nod, char16_t t) {
  std::u16string sImage(nod.imageKey());
  if (!sImage.empty()) sImage.pop_back();
  sImage += t;
  nod.setImage(sImage);
  nod.setSelectedImage(sImage);
}

char16_t OPCItemBrowser::ParentStateOf(const Node& nod) {
  bool bAnySelected = false;
  bool bAnyClear = false;
  for (Node nodSibling = nod.firstSibling(); !nodSibling.isNothing();
       nodSibling = nodSibling.next()) {
    char16_t s = NodeState(nodSibling);
    if (s == u'2') return u'2';
    bAnySelected = bAnySelected || s == u'1';
    bAnyClear = bAnyClear || s == u'0';
  }
  if (bAnySelected && !bAnyClear) return u'1';
  if (bAnyClear && !bAnySelected) return u'0';
  return u'2';
}

// The root is the one top-level node of the tree. Every other node's full path is the root's
// text followed by the separator and more, so testing the parent gives the same answer as
// comparing full paths, without building a path per level.
bool OPCItemBrowser::IsRootNode(const Node& nod) { return nod.parent().isNothing(); }

void OPCItemBrowser::ToggleNodeState(const Node& nod) {
  char16_t s = NodeState(nod);
  WriteNodeState(nod, s == u'0' || s == u'2' ? u'1' : u'0');
  SetChildNodesState(nod);
  UpdateParentNodesState(nod);
}

// Depth first, each child before its own children, with an explicit stack so that the depth of
// the tree does not matter.
void OPCItemBrowser::SetChildNodesState(const Node& nod) {
  struct Level {
    Node nodNext;     // the next child of this level to visit
    char16_t sState;  // the state of their parent
  };
  std::vector<Level> stack;
  stack.push_back({nod.child(), NodeState(nod)});
  while (!stack.empty()) {
    Node nodChild = stack.back().nodNext;
    if (nodChild.isNothing()) {
      stack.pop_back();
      continue;
    }
    char16_t sParent = stack.back().sState;
    stack.back().nodNext = nodChild.next();
    if (IsSetState(sParent)) WriteNodeState(nodChild, sParent);
    stack.push_back({nodChild.child(), IsSetState(sParent) ? sParent : NodeState(nodChild)});
  }
}

void OPCItemBrowser::UpdateParentNodesState(const Node& nod) {
  for (Node nodCurrent = nod; !IsRootNode(nodCurrent);) {
    Node nodParent = nodCurrent.parent();
    WriteNodeState(nodParent, ParentStateOf(nodCurrent));
    nodCurrent = std::move(nodParent);
  }
}

int32_t OPCItemBrowser::SelectNodes(const std::vector<Node>& nodes, bool select,
                                    const std::function<bool(size_t)>& keepGoing) {
  const char16_t t = select ? u'1' : u'0';
  int32_t changed = 0;
  // One changed node of each run of siblings is enough to recompute the folders above them.
  std::vector<Node> walks;
  for (size_t start = 0; start < nodes.size();) {
    const size_t end = std::min(nodes.size(), start + kSelectChunk);
    walks.clear();
    Node nodLastParent;
    for (size_t i = start; i < end; ++i) {
      const Node& nod = nodes[i];
      if (NodeState(nod) == t) continue;
      WriteNodeState(nod, t);
      SetChildNodesState(nod);
      ++changed;
      Node nodParent = nod.parent();
      if (walks.empty() || !(nodParent == nodLastParent)) walks.push_back(nod);
      nodLastParent = std::move(nodParent);
    }
    UpdateParentsOfNodes(walks, {});
    start = end;
    if (keepGoing && start < nodes.size() && !keepGoing(start)) break;
  }
  if (changed > 0) {
    site_.repaint();
    site_.raiseChange();
  }
  return changed;
}

void OPCItemBrowser::mouseDown(int16_t button, int16_t shift, float x, float y) {
  sngMouseX = x;
  sngMouseY = y;
}

// Only a press on the check box, the leftmost part of a node's picture, toggles.
void OPCItemBrowser::click() {
  Node nod = tvw_.hitTest(sngMouseX, sngMouseY);
  Node nodLeft = tvw_.hitTest(sngMouseX - kToggleZone, sngMouseY);
  if (nod.isNothing() || !nodLeft.isNothing()) return;
  ToggleNodeState(nod);
  site_.repaint();
  site_.raiseChange();
}

// Space toggles the highlighted node, if there is one; no typed character reaches the tree.
void OPCItemBrowser::keyPress(int16_t& keyAscii) {
  if (keyAscii == kSpace) {
    Node nod = tvw_.selectedItem();
    if (!nod.isNothing()) {
      ToggleNodeState(nod);
      site_.repaint();
      site_.raiseChange();
    }
  }
  keyAscii = 0;
}
