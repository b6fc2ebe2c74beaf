// This file implements the details of a node.
#include "host/ItemDetails.h"

#include "host/TreeItems.h"

namespace host {

std::optional<ItemDetails> DetailsOf(const widgets::Node& node) {
  if (node.isNothing()) return std::nullopt;
  ItemDetails d;
  d.path = node.fullPath();
  if (const CItemInfo* item = ItemOf(node)) {
    d.item = true;
    d.id = item->ID;
    d.name = item->Name;
    d.dataType = item->DataType;
    d.accessRights = item->AccessRights;
    d.fieldSize = item->FieldSize;
    d.accessPath = item->AccessPath;
  }
  return d;
}

}  // namespace host
