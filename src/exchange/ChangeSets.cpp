// This file implements the change sets and their index lists.
#include <memory>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "platform/Convert.h"
#include "platform/TextCompare.h"
#include "sort/CSort.h"

using platform::ComError;
using platform::SafeArray;
using platform::Variant;
using widgets::Node;

namespace {

constexpr int32_t kItemRows = 6;

// The columns of an item table, in the given order, as a new table; 0 when there are none.
Variant TableOfColumns(const SafeArray& aTable, const std::vector<int32_t>& columns) {
  if (columns.empty()) return Variant::Int32(0);
  const auto n = static_cast<int32_t>(columns.size());
  SafeArray aResult(platform::VarType::Variant, {{0, kItemRows}, {0, n}});
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t r = 0; r < kItemRows; ++r) aResult.set(r, j, aTable.at(r, columns[j]));
  }
  return Variant(std::move(aResult));
}

// A key list; 0 when it has no entries.
Variant ListOf(std::vector<Variant> entries) {
  if (entries.empty()) return Variant::Int32(0);
  return Variant(SafeArray::Vector(std::move(entries)));
}

// The record on an item node's tag.
std::shared_ptr<CItemInfo> ItemInfoOf(const Node& nod) {
  std::shared_ptr<platform::Object> tag = nod.tag();
  if (tag == nullptr) platform::Raise(platform::err::kObjectNotSet);
  auto info = std::dynamic_pointer_cast<CItemInfo>(std::move(tag));
  if (info == nullptr) platform::Raise(platform::err::kTypeMismatch);
  return info;
}

}  // namespace

int32_t OPCItemBrowser::KeyRow() const { return CompareField == eItemName ? 1 : 0; }

// Item nodes: no children, an image that ends in the state and is no folder's.
std::vector<std::shared_ptr<CItemInfo>> OPCItemBrowser::ItemsInState(char16_t s) const {
  std::vector<std::shared_ptr<CItemInfo>> items;
  for (Node nod : tvw_) {
    if (nod.children() != 0) continue;
    std::u16string sImage = nod.image();
    if (sImage.empty() || sImage.back() != s || platform::TextContains(sImage, u"imgOrdner")) {
      continue;
    }
    items.push_back(ItemInfoOf(nod));
  }
  return items;
}

bool OPCItemBrowser::MakeDataSelected() {
  try {
    const std::vector<std::shared_ptr<CItemInfo>> items = ItemsInState(u'1');
    if (items.empty()) {
      DataSelected = Variant::Int32(0);
      return true;
    }
    const bool bNumeric = TypeAccessNumeric != VARIANT_FALSE;
    const auto n = static_cast<int32_t>(items.size());
    SafeArray aTable(platform::VarType::Variant, {{0, kItemRows}, {0, n}});
    for (int32_t j = 0; j < n; ++j) {
      const CItemInfo& info = *items[j];
      const int32_t lAccessRights = platform::ToInt32(Variant(info.AccessRights));
      aTable.set(0, j, Variant(info.ID));
      aTable.set(1, j, Variant(info.Name));
      aTable.set(2, j,
                 bNumeric ? Variant::Int32(platform::ToInt32(Variant(info.DataType)))
                          : Variant(GetDataTypeText(info.DataType)));
      aTable.set(
          3, j,
          bNumeric ? Variant::Int32(lAccessRights) : Variant(GetAccessRightsText(lAccessRights)));
      aTable.set(4, j, Variant::Int32(platform::ToInt32(Variant(info.FieldSize))));
      aTable.set(5, j, Variant(info.AccessPath));
    }
    DataSelected = Variant(std::move(aTable));
    return true;
  } catch (const ComError& e) {
    ShowFailure(e, u"MakeDataSelected");
    return false;
  }
}

bool OPCItemBrowser::MakeDataNoSelected() {
  try {
    std::vector<Variant> keys;
    for (const std::shared_ptr<CItemInfo>& info : ItemsInState(u'0')) {
      if (CompareField == eItemID) {
        keys.emplace_back(info->ID);
      } else if (CompareField == eItemName) {
        keys.emplace_back(info->Name);
      } else {
        keys.emplace_back();
      }
    }
    DataNoSelected = ListOf(std::move(keys));
    return true;
  } catch (const ComError& e) {
    ShowFailure(e, u"MakeDataNoSelected");
    return false;
  }
}

bool OPCItemBrowser::MakeDataToAdd() {
  try {
    if (!DataSelected.isArray()) {
      DataToAdd = Variant::Int32(0);
      return true;
    }
    const SafeArray& aSelected = DataSelected.asArray();
    const int32_t k = KeyRow();
    std::vector<int32_t> columns;
    for (int32_t j = aSelected.lbound(2); j <= aSelected.ubound(2); ++j) {
      if (!dicHostItems.exists(aSelected.at(k, j))) columns.push_back(j);
    }
    DataToAdd = TableOfColumns(aSelected, columns);
    return true;
  } catch (const ComError& e) {
    ShowFailure(e, u"MakeDataToAdd");
    return false;
  }
}

// A column is changed when the host holds its key with another data type, access rights, field
// size or access path, compared as texts without regard to case.
bool OPCItemBrowser::MakeDataToChange() {
  try {
    if (!DataSelected.isArray()) {
      DataToChange = Variant::Int32(0);
      return true;
    }
    const SafeArray& aSelected = DataSelected.asArray();
    const int32_t k = KeyRow();
    std::vector<int32_t> columns;
    for (int32_t j = aSelected.lbound(2); j <= aSelected.ubound(2); ++j) {
      const std::shared_ptr<CItemInfo>* pHost = dicHostItems.find(aSelected.at(k, j));
      if (pHost == nullptr) continue;
      const CItemInfo& rec = **pHost;
      auto differs = [&](int32_t row, const std::u16string& sHost) {
        return !platform::TextEquals(platform::ToText(aSelected.at(row, j)), sHost);
      };
      if (differs(2, rec.DataType) || differs(3, rec.AccessRights) || differs(4, rec.FieldSize) ||
          differs(5, rec.AccessPath)) {
        columns.push_back(j);
      }
    }
    DataToChange = TableOfColumns(aSelected, columns);
    return true;
  } catch (const ComError& e) {
    ShowFailure(e, u"MakeDataToChange");
    return false;
  }
}

bool OPCItemBrowser::MakeDataToRemove() {
  try {
    if (!DataNoSelected.isArray()) {
      DataToRemove = Variant::Int32(0);
      return true;
    }
    const SafeArray& aNoSelected = DataNoSelected.asArray();
    std::vector<Variant> keys;
    for (int32_t i = aNoSelected.lbound(1); i <= aNoSelected.ubound(1); ++i) {
      if (dicHostItems.exists(aNoSelected.at(i))) keys.push_back(aNoSelected.at(i));
    }
    DataToRemove = ListOf(std::move(keys));
    return true;
  } catch (const ComError& e) {
    ShowFailure(e, u"MakeDataToRemove");
    return false;
  }
}

// Orders a stored set by its item key; the set is not recomputed.
Variant OPCItemBrowser::IndexList(const Variant& vSet, bool bList) {
  if (!vSet.isArray()) return Variant::Int32(0);
  int16_t iColumn;
  if (CompareField == eItemID) {
    iColumn = 0;
  } else if (CompareField == eItemName) {
    iColumn = 1;
  } else {
    return Variant();
  }
  CSort sorter(site_);
  return sorter.Sort(vSet, bList ? int16_t{-1} : iColumn, 1, 0);
}

Variant OPCItemBrowser::get_DataSelected() {
  MakeDataSelected();
  return DataSelected;
}

Variant OPCItemBrowser::get_DataNoSelected() {
  MakeDataNoSelected();
  return DataNoSelected;
}

Variant OPCItemBrowser::get_DataToAdd() {
  MakeDataSelected();
  MakeDataToAdd();
  return DataToAdd;
}

Variant OPCItemBrowser::get_DataToRemove() {
  MakeDataNoSelected();
  MakeDataToRemove();
  return DataToRemove;
}

Variant OPCItemBrowser::get_DataToChange() {
  MakeDataSelected();
  MakeDataToChange();
  return DataToChange;
}

Variant OPCItemBrowser::get_DataToAddIndex() { return IndexList(DataToAdd, false); }

Variant OPCItemBrowser::get_DataToChangeIndex() { return IndexList(DataToChange, false); }

Variant OPCItemBrowser::get_DataToRemoveIndex() { return IndexList(DataToRemove, true); }
