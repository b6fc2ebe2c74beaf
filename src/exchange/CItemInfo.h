// The item record: the attributes of one item, as the tree shows it or as the host holds it, and
// the rows of the item tables that carry them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Variant.h"

enum enmCompare : int32_t { eItemName = 0, eItemID = 1 };

// The rows of an item table, one column per item: the host's table and the change sets.
enum ItemRow : int32_t {
  kRowID = 0,
  kRowName = 1,
  kRowDataType = 2,
  kRowAccessRights = 3,
  kRowFieldSize = 4,
  kRowAccessPath = 5,
};
inline constexpr int32_t kItemRows = 6;

// The row of an item table that holds the key: the name for eItemName, the ID for every other
// CompareField.
constexpr ItemRow TableKeyRow(int32_t compareField) {
  return compareField == eItemName ? kRowName : kRowID;
}

// The row that keys a key list and orders an index list: none for a CompareField outside the
// enumeration.
constexpr std::optional<ItemRow> ListKeyRow(int32_t compareField) {
  if (compareField == eItemID) return kRowID;
  if (compareField == eItemName) return kRowName;
  return std::nullopt;
}

// A plain record of six texts; a shown item's record hangs on its tree node as the node's tag,
// a host item's record lives in the host-item dictionary. The texts are shared with the tables
// and dictionary keys made from them.
class CItemInfo final : public platform::Object {
 public:
  platform::SharedText ID;
  platform::SharedText Name;
  platform::SharedText AccessRights;
  platform::SharedText DataType;
  platform::SharedText FieldSize;
  platform::SharedText AccessPath;

  // The text of the record for a row of an item table.
  const platform::SharedText& text(ItemRow row) const {
    const std::array<const platform::SharedText*, kItemRows> texts = {
        &ID, &Name, &DataType, &AccessRights, &FieldSize, &AccessPath};
    return *texts[row];
  }
};

// The working record of one leaf while the namespace is read.
struct TItemInfo {
  std::u16string Name;
  std::u16string ID;
  std::u16string AccessPath;
  std::u16string DataType;
  std::u16string AccessRights;
  int32_t FieldSize = 0;
};
