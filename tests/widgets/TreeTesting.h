// Helpers of the tree tests: building trees from short descriptions and reading them back.
#pragma once

#include <string>
#include <vector>

#include "platform/Utf.h"
#include "widgets/TreeView.h"

namespace widgets::testing {

inline std::u16string U(const char* text) { return platform::FromUtf8(text); }
inline std::string S(const std::u16string& text) { return platform::ToUtf8(text); }

inline Node AddChild(TreeView& tree, const Node& parent, const char* text) {
  return tree.add(parent, Relationship::Child, U(text), u"imgOrdnerZu_0");
}

// The texts of the direct children of parent (or of the top level), in sibling order.
inline std::vector<std::string> ChildTexts(const TreeView& tree, const Node& parent) {
  std::vector<std::string> texts;
  Node n = parent.isNothing() ? Node() : parent.child();
  if (parent.isNothing() && tree.count() > 0) {
    for (n = tree.item(1); !n.parent().isNothing();) n = n.parent();
    n = n.firstSibling();
  }
  for (; !n.isNothing(); n = n.next()) texts.push_back(S(n.text()));
  return texts;
}

// The texts of all nodes in index order.
inline std::vector<std::string> IndexTexts(const TreeView& tree) {
  std::vector<std::string> texts;
  for (Node n : tree) texts.push_back(S(n.text()));
  return texts;
}

// The texts of the shown rows.
inline std::vector<std::string> RowTexts(const TreeView& tree) {
  std::vector<std::string> texts;
  for (const Row& row : tree.rows(0, tree.shownRowCount())) texts.push_back(S(row.text));
  return texts;
}

}  // namespace widgets::testing
