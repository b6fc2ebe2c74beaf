// This file implements the reading of the host's item table and attribute list.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "control/OPCItemBrowser.h"
#include "platform/Convert.h"
#include "platform/TextCompare.h"

namespace {

// The attributes DataStruct can fix; the position is the bit of lQueryMask and the index of
// vFixedValues.
constexpr std::array<std::u16string_view, 4> kFixableAttributes = {u"DataType", u"DataAccess",
                                                                   u"DataField", u"DataAccessPath"};

// Loop bounds of the attribute list are 16-bit numbers; others overflow.
void CheckInt16(int32_t lBound) {
  if (lBound < INT16_MIN || lBound > INT16_MAX) platform::Raise(platform::err::kOverflow);
}

}  // namespace

bool OPCItemBrowser::SetDataStruct(const platform::Variant& vValue) {
  lQueryMask = 15;
  try {
    if (!vValue.isArray()) return true;
    const platform::SafeArray& aList = vValue.asArray();
    int32_t lLower = aList.lbound(1), lUpper = aList.ubound(1);
    CheckInt16(lLower);
    CheckInt16(lUpper);
    for (int32_t i = lLower; i <= lUpper; ++i) {
      std::u16string sName = platform::ToText(aList.at(i, 0));
      for (size_t b = 0; b < kFixableAttributes.size(); ++b) {
        if (!platform::TextEquals(sName, kFixableAttributes[b])) continue;
        lQueryMask &= ~(int32_t{1} << b);
        vFixedValues[b] = aList.at(i, 1);
        break;
      }
    }
    return true;
  } catch (const platform::ComError& e) {
    return Failed(e, u"SetDataStruct");
  }
}

bool OPCItemBrowser::ReadAllDataItems() {
  try {
    // The dictionary only grows until Terminate: a key of an earlier table stays, and keeps its
    // earlier record, as does every record read before a failure.
    const ItemRow lKeyRow = TableKeyRow(get_CompareField());
    const platform::Variant vData = get_Data();
    if (!vData.isArray() || vData.asArray().size() == 0) return true;
    const platform::SafeArray& aData = vData.asArray();
    const int64_t lLast = aData.ubound(2);
    for (int64_t j = aData.lbound(2); j <= lLast; ++j) {
      const auto lColumn = static_cast<int32_t>(j);
      auto oInfo = std::make_shared<CItemInfo>();
      oInfo->ID = platform::ToText(aData.at(kRowID, lColumn));
      oInfo->Name = platform::ToText(aData.at(kRowName, lColumn));
      oInfo->DataType = platform::ToText(aData.at(kRowDataType, lColumn));
      oInfo->AccessRights = platform::ToText(aData.at(kRowAccessRights, lColumn));
      oInfo->FieldSize = platform::ToText(aData.at(kRowFieldSize, lColumn));
      const platform::Variant& vPath = aData.at(kRowAccessPath, lColumn);
      oInfo->AccessPath = vPath.isNull() ? std::u16string() : platform::ToText(vPath);
      dicHostItems.addIfAbsent(aData.at(lKeyRow, lColumn), std::move(oInfo));
    }
    return true;
  } catch (const platform::ComError& e) {
    return Failed(e, u"ReadAllDataItems");
  }
}
