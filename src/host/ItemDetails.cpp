// This file implements the details of a node.
#include "host/ItemDetails.h"

#include <algorithm>
#include <array>
#include <utility>

#include "exchange/CItemInfo.h"
#include "host/HostTexts.h"
#include "host/TreeItems.h"
#include "platform/Convert.h"

namespace host {

namespace {

using resources::Language;

// One data type in its three spellings: TypeOf finds the entry by code or by vt, and DataTypeText
// builds its text from name and vt. The views refer to string literals, so they stay valid for the
// whole run.
struct TypeName {
  int32_t code;
  std::u16string_view vt;
  std::u16string_view name;
};

// The VARTYPEs an item may have, with the names engineers know them by.
constexpr std::array<TypeName, 22> kTypes = {{
    {0, u"VT_EMPTY", u"Empty"},      {1, u"VT_NULL", u"Null"},        {2, u"VT_I2", u"Int16"},
    {3, u"VT_I4", u"Int32"},         {4, u"VT_R4", u"Float"},         {5, u"VT_R8", u"Double"},
    {6, u"VT_CY", u"Currency"},      {7, u"VT_DATE", u"Date"},        {8, u"VT_BSTR", u"String"},
    {9, u"VT_DISPATCH", u"Object"},  {10, u"VT_ERROR", u"Error"},     {11, u"VT_BOOL", u"Boolean"},
    {12, u"VT_VARIANT", u"Variant"}, {14, u"VT_DECIMAL", u"Decimal"}, {16, u"VT_I1", u"SByte"},
    {17, u"VT_UI1", u"Byte"},        {18, u"VT_UI2", u"UInt16"},      {19, u"VT_UI4", u"UInt32"},
    {20, u"VT_I8", u"Int64"},        {21, u"VT_UI8", u"UInt64"},      {22, u"VT_INT", u"Int"},
    {23, u"VT_UINT", u"UInt"},
}};
// VT_ARRAY (0x2000), the flag added to the element type's code: 8197 is 8192 + 5, an array of
// VT_R8.
constexpr int32_t kArrayBit = 8192;

// Accepts plain decimal digits only: a sign, a blank or an empty text gives no value, which TypeOf
// takes to mean a type name.
std::optional<int32_t> Number(std::u16string_view text) {
  // Nine digits are the most that fit without a check in the loop: 999999999 is below the int32_t
  // limit of 2147483647, while ten digits could overflow n.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int32_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + int32_t(c - u'0');
  }
  return n;
}

// Sets array in every case, also when it returns null, so a caller has to look at the pointer
// first.
const TypeName* TypeOf(std::u16string_view type, bool& array) {
  array = false;
  std::optional<int32_t> code = Number(type);
  // The flag is taken off before the search, as the table holds element types only: 8197 becomes 5
  // with array set. Other flags stay in the code, so such a type is not found.
  if (code && (*code & kArrayBit) != 0) {
    array = true;
    *code &= ~kArrayBit;
  }
  for (const TypeName& t : kTypes) {
    // A number is compared with the codes only, any other text with the VT_ names only, exactly
    // and with regard to case.
    if ((code && t.code == *code) || (!code && t.vt == type)) return &t;
  }
  return nullptr;
}

// The host table's column that holds the key, or -1.
int32_t HostColumn(const platform::Variant& table, const platform::Variant& key,
                   int32_t compareField) {
  // The table comes from the host and may be missing or of another shape; without this test the
  // bounds below would be asked of something that has no second dimension.
  if (!table.isArray() || table.asArray().dims() != 2) return -1;
  const platform::SafeArray& cells = table.asArray();
  int32_t row = cells.lbound(1) + TableKeyRow(compareField);
  // Both sides are compared as text, so a key held as a number matches the same digits held as a
  // string. The case of letters counts.
  const std::u16string keyText = CellText(key);
  // The upper bound is itself a valid column, hence <=. If the host holds a key twice, the first
  // column is the one shown.
  for (int32_t j = cells.lbound(2); j <= cells.ubound(2); ++j) {
    if (CellText(cells.at(row, j)) == keyText) return j;
  }
  return -1;
}

}  // namespace

// No recursion: the levels are collected on the way up.
std::u16string ReadablePath(const widgets::Node& node) {
  std::vector<std::u16string> levels;
  // Runs from the node up to its top level, so levels holds the deepest text first and the loop
  // below reads it backwards. No node at all leaves it empty, and so the path.
  for (widgets::Node n = node; !n.isNothing(); n = n.parent()) levels.push_back(n.text());
  std::u16string path;
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    if (!path.empty()) path += u" › ";
    path += *level;
  }
  return path;
}

// Turns "5" and "VT_R8" alike into "Double (VT_R8)", and "8197" into "Array of Double (VT_ARRAY |
// VT_R8)".
std::u16string DataTypeText(std::u16string_view type) {
  bool array = false;
  const TypeName* t = TypeOf(type, array);
  // Returns the text as it came in, array flag included: 8205 is 8192 + 13, 13 is not in the
  // table, and so "8205" is shown.
  if (t == nullptr) return std::u16string(type);
  if (array) {
    return u"Array of " + std::u16string(t->name) + u" (VT_ARRAY | " + std::u16string(t->vt) + u")";
  }
  return std::u16string(t->name) + u" (" + std::u16string(t->vt) + u")";
}

// Compares exactly, so another spelling such as "r/w" passes through unchanged.
std::u16string AccessRightsText(std::u16string_view rights, Language language) {
  if (rights == u"1" || rights == u"R") return Text(language, {u"lesen", u"read"});
  if (rights == u"2" || rights == u"W") return Text(language, {u"schreiben", u"write"});
  if (rights == u"3" || rights == u"R/W") {
    return Text(language, {u"lesen/schreiben", u"read/write"});
  }
  return std::u16string(rights);
}

// The rows are built for display, with types and rights made readable; DetailsOf gives the same
// fields raw.
std::vector<DetailRow> DetailRows(const widgets::Node& node, int32_t compareField,
                                  Language language, const platform::Variant* hostTable) {
  std::vector<DetailRow> rows;
  if (node.isNothing()) return rows;
  rows.push_back({Text(language, {u"Pfad", u"Path"}), ReadablePath(node), std::nullopt, false});
  const CItemInfo* item = ItemOf(node);
  // A folder has no item record, so its details end with the path.
  if (item == nullptr) return rows;
  // This order is the order on screen. The ItemRow of a field serves twice: it picks the text from
  // the item's record and, as an offset, the row of the host table.
  const std::array<std::pair<resources::Texts, ItemRow>, 6> fields = {{
      {{u"ID", u"ID"}, kRowID},
      {{u"Datentyp", u"Data type"}, kRowDataType},
      {{u"Zugriffsrechte", u"Access rights"}, kRowAccessRights},
      {{u"Feldgröße", u"Field size"}, kRowFieldSize},
      {{u"Zugriffspfad", u"Access path"}, kRowAccessPath},
      {{u"Name", u"Name"}, kRowName},
  }};
  // Used for the server's and the host's value alike, so that two spellings of one thing come out
  // equal: a data type "5" on one side and "VT_R8" on the other both read "Double (VT_R8)".
  auto readable = [&](ItemRow row, std::u16string_view text) {
    if (row == kRowDataType) return DataTypeText(text);
    if (row == kRowAccessRights) return AccessRightsText(text, language);
    return std::u16string(text);
  };
  // Looked up once for the whole item. It stays -1 without a host table or without the key in it,
  // and the rows then have no host value.
  int32_t column =
      hostTable == nullptr ? -1 : HostColumn(*hostTable, KeyOf(*item, compareField), compareField);
  for (const auto& [label, row] : fields) {
    DetailRow r{Text(language, label), readable(row, item->text(row).str()), std::nullopt, false};
    if (column >= 0) {
      const platform::SafeArray& cells = hostTable->asArray();
      // Counts the row from the table's own lower bound, as HostColumn does, so tables that start
      // at 1 work as well.
      r.hostValue = readable(row, CellText(cells.at(cells.lbound(1) + row, column)));
      // Compares the readable texts, not the raw cells, or a mere difference in spelling would be
      // marked as a change.
      r.differs = *r.hostValue != r.value;
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// Gives the values as the record holds them, the data type still as a number; a folder gets only
// its path, and item stays false.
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

std::u16string CellText(const platform::Variant& cell) {
  // The three kinds without a text are sorted out before ToText is asked. An Empty cell is not
  // among them and goes through ToText.
  return cell.isNull() || cell.isArray() || cell.isObject() ? std::u16string()
                                                            : platform::ToText(cell);
}

}  // namespace host
