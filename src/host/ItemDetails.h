// The details of the highlighted node as the control holds them.
#pragma once

#include <optional>
#include <string>

#include "widgets/TreeView.h"

namespace host {

struct ItemDetails {
  bool item = false;        // an item; else a folder, which has only a path
  std::u16string path;      // the node's path in the tree
  std::u16string id;        // the item's record, as the tree holds it:
  std::u16string name;      //   its name (in a hierarchical namespace, the levels joined)
  std::u16string dataType;  //   the VARTYPE as a number
  std::u16string accessRights;
  std::u16string fieldSize;
  std::u16string accessPath;
};

// The details of the node; none for no node.
std::optional<ItemDetails> DetailsOf(const widgets::Node& node);

}  // namespace host
