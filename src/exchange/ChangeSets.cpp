// This file implements the change sets and their index lists.
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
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

// The columns of an item table, in the given order, as a new table; 0 when there are none. The
// cells are copies, so their texts are shared with the table they come from.
Variant TableOfColumns(const SafeArray& aTable, const std::vector<int32_t>& columns) {
  if (columns.empty()) return Variant::Int32(0);
  const auto n = static_cast<int32_t>(columns.size());
  std::vector<Variant> cells;
  cells.reserve(columns.size() * kItemRows);
  for (int32_t column : columns) {
    for (int32_t r = 0; r < kItemRows; ++r) cells.push_back(aTable.at(r, column));
  }
  return Variant(SafeArray::FromElements(platform::VarType::Variant, {{0, kItemRows}, {0, n}},
                                         std::move(cells)));
}

// A key list; 0 when it has no entries.
Variant ListOf(std::vector<Variant> entries) {
  if (entries.empty()) return Variant::Int32(0);
  return Variant(SafeArray::Vector(std::move(entries)));
}

// The record on an item node's tag.
const CItemInfo& ItemInfoOf(const Node& nod) {
  const platform::Object* tag = nod.tagObject();
  if (tag == nullptr) platform::Raise(platform::err::kObjectNotSet);
  const auto* info = dynamic_cast<const CItemInfo*>(tag);
  if (info == nullptr) platform::Raise(platform::err::kTypeMismatch);
  return *info;
}

// A record's text converted to a number as the Int32 it becomes in a table.
Variant Int32Of(const platform::SharedText& text) {
  return Variant::Int32(platform::ToInt32(Variant(text)));
}

}  // namespace

int32_t OPCItemBrowser::KeyRow() const { return TableKeyRow(CompareField); }

// Item nodes: no children, an image that ends in the state and is no folder's.
std::vector<const CItemInfo*> OPCItemBrowser::ItemsInState(char16_t s) const {
  std::vector<const CItemInfo*> items;
  for (Node nod : tvw_) {
    if (nod.children() != 0) continue;
    const std::u16string_view sImage = nod.imageKey();
    if (sImage.empty() || sImage.back() != s || platform::TextContains(sImage, u"imgOrdner")) {
      continue;
    }
    items.push_back(&ItemInfoOf(nod));
  }
  return items;
}

bool OPCItemBrowser::MakeDataSelected() {
  try {
    const std::vector<const CItemInfo*> items = ItemsInState(u'1');
    if (items.empty()) {
      DataSelected = Variant::Int32(0);
      return true;
    }
    const bool bNumeric = TypeAccessNumeric != VARIANT_FALSE;
    const auto n = static_cast<int32_t>(items.size());
    std::vector<Variant> cells;  // column by column, as the table stores them
    cells.reserve(items.size() * kItemRows);
    // The few texts of data types and access rights, each made once and shared by its cells.
    std::unordered_map<std::u16string, Variant> typeTexts;
    const std::array<Variant, 3> rightsTexts = {Variant(GetAccessRightsText(1)),
                                                Variant(GetAccessRightsText(2)),
                                                Variant(GetAccessRightsText(3))};
    for (const CItemInfo* item : items) {
      const CItemInfo& info = *item;
      // Row by row, so that the first cell that cannot be converted is the one reported.
      cells.emplace_back(info.ID);
      cells.emplace_back(info.Name);
      if (bNumeric) {
        cells.push_back(Int32Of(info.DataType));
        cells.push_back(Int32Of(info.AccessRights));
      } else {
        auto [type, added] = typeTexts.try_emplace(info.DataType);
        if (added) type->second = Variant(GetDataTypeText(info.DataType));
        cells.push_back(type->second);
        const int32_t lAccessRights = platform::ToInt32(Variant(info.AccessRights));
        cells.push_back(lAccessRights == 1 || lAccessRights == 2 ? rightsTexts[lAccessRights - 1]
                                                                 : rightsTexts[2]);
      }
      cells.push_back(Int32Of(info.FieldSize));
      cells.emplace_back(info.AccessPath);
    }
    DataSelected = Variant(SafeArray::FromElements(platform::VarType::Variant,
                                                   {{0, kItemRows}, {0, n}}, std::move(cells)));
    return true;
  } catch (const ComError& e) {
    return Failed(e, u"MakeDataSelected");
  }
}

bool OPCItemBrowser::MakeDataNoSelected() {
  try {
    const std::optional<ItemRow> row = ListKeyRow(CompareField);
    std::vector<Variant> keys;
    for (const CItemInfo* info : ItemsInState(u'0')) {
      keys.push_back(row ? Variant(info->text(*row)) : Variant());
    }
    DataNoSelected = ListOf(std::move(keys));
    return true;
  } catch (const ComError& e) {
    return Failed(e, u"MakeDataNoSelected");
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
    return Failed(e, u"MakeDataToAdd");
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
      auto differs = [&](ItemRow row) {
        return !platform::TextEquals(platform::ToText(aSelected.at(row, j)), rec.text(row).str());
      };
      if (differs(kRowDataType) || differs(kRowAccessRights) || differs(kRowFieldSize) ||
          differs(kRowAccessPath)) {
        columns.push_back(j);
      }
    }
    DataToChange = TableOfColumns(aSelected, columns);
    return true;
  } catch (const ComError& e) {
    return Failed(e, u"MakeDataToChange");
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
    return Failed(e, u"MakeDataToRemove");
  }
}

// Orders a stored set by its item key; the set is not recomputed.
Variant OPCItemBrowser::IndexList(const Variant& vSet, bool bList) {
  if (!vSet.isArray()) return Variant::Int32(0);
  const std::optional<ItemRow> row = ListKeyRow(CompareField);
  if (!row) return Variant();
  CSort sorter(site_);
  return sorter.Sort(vSet, bList ? int16_t{-1} : static_cast<int16_t>(*row), 1, 0);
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
