// This file implements the change sets and their index lists.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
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

// How many items ahead a walk over the records asks for them: a million records lie far apart
// in memory, and reading them one after the other would wait for memory at each.
constexpr size_t kAhead = 8;

// The cells of a new table, written over those of the stored table it replaces when no copy of
// that is held: reading a big set again reuses its memory instead of fresh pages, and each old
// cell is released as its place is written, when its record is at hand (the same record while
// the set has not changed). Make it only once nothing can fail before the replacement.
class CellWriter {
 public:
  CellWriter(Variant& stored, size_t cells) {
    if (stored.isArray()) cells_ = stored.asArray().takeStorage(cells);
    cells_.reserve(cells);
  }

  void add(Variant cell) {
    constexpr size_t kCellsAhead = kAhead * kItemRows;
    if (next_ + kCellsAhead < cells_.size()) cells_[next_ + kCellsAhead].prefetch();
    if (next_ < cells_.size()) {
      cells_[next_] = std::move(cell);
    } else {
      cells_.push_back(std::move(cell));
    }
    ++next_;
  }

  // The cells written; the old ones beyond them are released.
  std::vector<Variant> finish() {
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(next_), cells_.end());
    return std::move(cells_);
  }

 private:
  std::vector<Variant> cells_;
  size_t next_ = 0;
};

// The columns of an item table, in the given order, as a new table; 0 when there are none. The
// cells are copies, so their texts are shared with the table they come from; they go into the
// storage of the stored table that the new one replaces where it can.
Variant TableOfColumns(const SafeArray& aTable, const std::vector<int32_t>& columns,
                       Variant& stored) {
  if (columns.empty()) return Variant::Int32(0);
  const auto n = static_cast<int32_t>(columns.size());
  CellWriter cells(stored, columns.size() * kItemRows);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i + kAhead < columns.size()) {
      for (int32_t r = 0; r < kItemRows; ++r) aTable.at(r, columns[i + kAhead]).prefetch();
    }
    for (int32_t r = 0; r < kItemRows; ++r) cells.add(aTable.at(r, columns[i]));
  }
  return Variant(SafeArray::FromElements(platform::VarType::Variant, {{0, kItemRows}, {0, n}},
                                         cells.finish()));
}

// A key list; 0 when it has no entries.
Variant ListOf(std::vector<Variant> entries) {
  if (entries.empty()) return Variant::Int32(0);
  return Variant(SafeArray::Vector(std::move(entries)));
}

// The record on an item node's tag. CItemInfo is final, so comparing the type is the cast.
const CItemInfo& ItemInfoOf(const platform::Object* tag) {
  if (tag == nullptr) platform::Raise(platform::err::kObjectNotSet);
  if (typeid(*tag) != typeid(CItemInfo)) platform::Raise(platform::err::kTypeMismatch);
  return static_cast<const CItemInfo&>(*tag);
}

// Asks for the record's lines (it spans two) before the walk reaches it.
void PrefetchRecord(const void* record) {
  __builtin_prefetch(record);
  __builtin_prefetch(static_cast<const char*>(record) + 64);
}

// Asks for the block of the record's ID and name, where the cells made from them count their
// references.
void PrefetchTexts(const CItemInfo& info) { __builtin_prefetch(&info.ID.str()); }

// A record's text converted to a number as the Int32 it becomes in a table.
int32_t Int32Of(const platform::SharedText& text) { return platform::ToInt32(Variant(text)); }

// The cells of a record that DataSelected converts: a shared text, or else the number.
struct ConvertedCells {
  const Variant* pDataType = nullptr;
  const Variant* pAccessRights = nullptr;
  int32_t lDataType = 0;
  int32_t lAccessRights = 0;
  int32_t lFieldSize = 0;
};

}  // namespace

int32_t OPCItemBrowser::KeyRow() const { return TableKeyRow(CompareField); }

// Item nodes: no children, an image that ends in the state and is no folder's.
std::vector<const CItemInfo*> OPCItemBrowser::ItemsInState(char16_t s) const {
  std::vector<const platform::Object*> tags;
  for (Node nod : tvw_) {
    if (nod.children() != 0) continue;
    const std::u16string_view sImage = nod.imageKey();
    if (sImage.empty() || sImage.back() != s || platform::TextContains(sImage, u"imgOrdner")) {
      continue;
    }
    tags.push_back(nod.tagObject());
  }
  std::vector<const CItemInfo*> items;
  items.reserve(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i + kAhead < tags.size() && tags[i + kAhead] != nullptr) PrefetchRecord(tags[i + kAhead]);
    items.push_back(&ItemInfoOf(tags[i]));
  }
  return items;
}

namespace {

// The key a record was entered under when the namespace was read.
const platform::SharedText& ReadKeyOf(const CItemInfo& info, int32_t lCompareField) {
  return lCompareField == eItemID ? info.ID : info.Name;
}

}  // namespace

std::vector<const CItemInfo*> OPCItemBrowser::SelectedItems() const {
  std::vector<const CItemInfo*> items = ItemsInState(u'1');
  if (dicSharedItemNodes.count() == 0) return items;
  std::unordered_set<std::u16string_view> seen;
  std::erase_if(items, [&](const CItemInfo* info) {
    const platform::SharedText& key = ReadKeyOf(*info, CompareField);
    return dicSharedItemNodes.exists(Variant(key)) && !seen.insert(key.str()).second;
  });
  return items;
}

std::vector<const CItemInfo*> OPCItemBrowser::NotSelectedItems() const {
  std::vector<const CItemInfo*> items = ItemsInState(u'0');
  if (dicSharedItemNodes.count() == 0) return items;
  auto ticked = [](const Node& nod) { return NodeState(nod) == u'1'; };
  std::unordered_set<std::u16string_view> seen;
  std::erase_if(items, [&](const CItemInfo* info) {
    const platform::SharedText& key = ReadKeyOf(*info, CompareField);
    const Variant vKey(key);
    const std::vector<Node>* pMore = dicSharedItemNodes.find(vKey);
    if (pMore == nullptr) return false;
    if (!seen.insert(key.str()).second) return true;
    const Node* pFirst = dicItemNodes.find(vKey);
    return (pFirst && ticked(*pFirst)) || std::any_of(pMore->begin(), pMore->end(), ticked);
  });
  return items;
}

std::optional<Variant> OPCItemBrowser::HostKeyAlias(const Variant& vKey) const {
  if (dicHostKeyAliases.count() == 0) return std::nullopt;
  const Variant* pAlias = dicHostKeyAliases.find(vKey);
  if (pAlias == nullptr) return std::nullopt;
  return *pAlias;
}

const std::shared_ptr<CItemInfo>* OPCItemBrowser::HostItemOf(const Variant& vKey) const {
  if (const std::shared_ptr<CItemInfo>* pHost = dicHostItems.find(vKey)) return pHost;
  std::optional<Variant> vAlias = HostKeyAlias(vKey);
  return vAlias ? dicHostItems.find(*vAlias) : nullptr;
}

bool OPCItemBrowser::MakeDataSelected() {
  try {
    const std::vector<const CItemInfo*> items = SelectedItems();
    if (items.empty()) {
      DataSelected = Variant::Int32(0);
      return true;
    }
    const bool bNumeric = TypeAccessNumeric != VARIANT_FALSE;
    // The few texts of data types and access rights, each made once and shared by its cells.
    std::unordered_map<std::u16string, Variant> typeTexts;
    const std::array<Variant, 4> rightsTexts = {
        Variant(GetAccessRightsText(0)), Variant(GetAccessRightsText(1)),
        Variant(GetAccessRightsText(2)), Variant(GetAccessRightsText(3))};
    // The converted cells come first, so that a record that cannot be converted leaves the
    // stored table as it was; row by row, so that the first such cell is the one reported.
    std::vector<ConvertedCells> converted(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (i + kAhead < items.size()) PrefetchRecord(items[i + kAhead]);
      const CItemInfo& info = *items[i];
      ConvertedCells& c = converted[i];
      if (bNumeric) {
        c.lDataType = Int32Of(info.DataType);
        c.lAccessRights = Int32Of(info.AccessRights);
      } else {
        auto [type, added] = typeTexts.try_emplace(info.DataType);
        if (added) type->second = Variant(GetDataTypeText(info.DataType));
        c.pDataType = &type->second;
        const int32_t lAccessRights = Int32Of(info.AccessRights);
        c.pAccessRights =
            &rightsTexts[lAccessRights >= 0 && lAccessRights <= 2 ? lAccessRights : 3];
      }
      c.lFieldSize = Int32Of(info.FieldSize);
    }
    const auto n = static_cast<int32_t>(items.size());
    CellWriter cells(DataSelected, items.size() * kItemRows);
    for (size_t i = 0; i < items.size(); ++i) {
      if (i + 2 * kAhead < items.size()) PrefetchRecord(items[i + 2 * kAhead]);
      if (i + kAhead < items.size()) PrefetchTexts(*items[i + kAhead]);
      const CItemInfo& info = *items[i];
      const ConvertedCells& c = converted[i];
      cells.add(info.ID);
      cells.add(info.Name);
      cells.add(c.pDataType ? *c.pDataType : Variant::Int32(c.lDataType));
      cells.add(c.pAccessRights ? *c.pAccessRights : Variant::Int32(c.lAccessRights));
      cells.add(Variant::Int32(c.lFieldSize));
      cells.add(info.AccessPath);
    }
    DataSelected = Variant(SafeArray::FromElements(platform::VarType::Variant,
                                                   {{0, kItemRows}, {0, n}}, cells.finish()));
    return true;
  } catch (const ComError& e) {
    return Failed(e, u"MakeDataSelected");
  }
}

bool OPCItemBrowser::MakeDataNoSelected() {
  try {
    const std::optional<ItemRow> row = ListKeyRow(CompareField);
    std::vector<Variant> keys;
    for (const CItemInfo* info : NotSelectedItems()) {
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
      if (HostItemOf(aSelected.at(k, j)) == nullptr) columns.push_back(j);
    }
    DataToAdd = TableOfColumns(aSelected, columns, DataToAdd);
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
      const std::shared_ptr<CItemInfo>* pHost = HostItemOf(aSelected.at(k, j));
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
    DataToChange = TableOfColumns(aSelected, columns, DataToChange);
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
      if (HostItemOf(aNoSelected.at(i)) != nullptr) keys.push_back(aNoSelected.at(i));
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
