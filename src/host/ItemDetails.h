// The details of the highlighted node as the control holds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Variant.h"
#include "resources/Language.h"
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

// One line of the details as an engineer reads them: a label and the server's value; for an item
// that the host holds with other attributes (DataToChange), the host's value beside it, and
// whether the two differ.
struct DetailRow {
  std::u16string label;
  std::u16string value;
  std::optional<std::u16string> hostValue;
  bool differs = false;
};

// The details of the node (none for no node): its path, its levels joined by " › "; for an item
// also its ID, data type as name and code ("Double (VT_R8)"), access rights as text ("read",
// "write", "read/write"), field size, access path and name (the control's, its levels joined by
// the separator), in this order. hostTable: the host's item table,
// asked only for an item in DataToChange, whose host row is then shown beside the server's.
std::vector<DetailRow> DetailRows(const widgets::Node& node, int32_t compareField,
                                  resources::Language language,
                                  const platform::Variant* hostTable = nullptr);

// The texts of the node's levels from the top-level node down, joined by " › ".
std::u16string ReadablePath(const widgets::Node& node);

// A data type, given as its VARTYPE number or name, as a name with its code: "Double (VT_R8)";
// a text that is neither is shown as it is.
std::u16string DataTypeText(std::u16string_view type);
// Access rights, given as 1, 2, 3 or as "R", "W", "R/W": "read", "write", "read/write" (German:
// "lesen", "schreiben", "lesen/schreiben"); anything else as it is.
std::u16string AccessRightsText(std::u16string_view rights, resources::Language language);

// A cell as text; a cell that has none (Null, an array, an object) is empty.
std::u16string CellText(const platform::Variant& cell);

}  // namespace host
