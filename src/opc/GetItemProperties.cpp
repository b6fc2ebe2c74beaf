// This file implements the reading of one item's attributes.
#include <array>
#include <cstdint>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "platform/Convert.h"

namespace {

// OPC property IDs, in the order they are asked for, with the bit of lQueryMask that asks.
constexpr int32_t kPropDataType = 1, kPropValue = 2, kPropAccessRights = 5;
constexpr int32_t kBitDataType = 1, kBitAccessRights = 2, kBitFieldSize = 4, kBitAccessPath = 8;

// 0 for a scalar value; for an array its first dimension's upper bound + 1, and -1 when that
// upper bound is -1.
int32_t FieldSizeOf(const platform::Variant& vValue) {
  if (!vValue.isArray()) return 0;
  const int64_t lUpper = vValue.asArray().ubound(1);
  if (lUpper == -1) return -1;
  if (lUpper + 1 > INT32_MAX) platform::Raise(platform::err::kOverflow);
  return static_cast<int32_t>(lUpper + 1);
}

// The one access path of an item: a server may list several, and then the first one counts.
std::u16string AccessPathOf(const platform::Variant& vPaths) {
  if (!vPaths.isArray()) return platform::ToText(vPaths);
  const platform::SafeArray& aPaths = vPaths.asArray();
  if (aPaths.dims() != 1) platform::Raise(platform::err::kTypeMismatch);
  if (aPaths.size() == 0) return {};
  return platform::ToText(aPaths.at(aPaths.lbound(1)));
}

// The property IDs that a query mask asks for, as a list and as the array handed to the server:
// the same few arrays serve every item, so they are built once.
struct PropertyRequest {
  std::vector<int32_t> lIDs;
  platform::SafeArray aIDs;
};

const PropertyRequest& RequestFor(int32_t lQueryMask) {
  static const std::array<PropertyRequest, 8> kRequests = [] {
    std::array<PropertyRequest, 8> requests;
    for (int32_t mask = 0; mask < 8; ++mask) {
      PropertyRequest& r = requests[mask];
      if (mask & kBitDataType) r.lIDs.push_back(kPropDataType);
      if (mask & kBitAccessRights) r.lIDs.push_back(kPropAccessRights);
      if (mask & kBitFieldSize) r.lIDs.push_back(kPropValue);
      const auto lCount = static_cast<int32_t>(r.lIDs.size());
      r.aIDs = platform::SafeArray(platform::VarType::Int32, {platform::Bound{1, lCount}});
      for (int32_t j = 1; j <= lCount; ++j) r.aIDs.set(j, platform::Variant::Int32(r.lIDs[j - 1]));
    }
    return requests;
  }();
  return kRequests[lQueryMask & (kBitDataType | kBitAccessRights | kBitFieldSize)];
}

}  // namespace

bool OPCItemBrowser::GetItemProperties(const std::u16string& sName, TItemInfo& udtItem) {
  // Every leaf starts afresh, so no item shows attributes left over from the one before.
  udtItem = TItemInfo{};
  try {
    udtItem.Name = sName;
    udtItem.ID = oBrowser->getItemID(sName);
    const PropertyRequest& request = RequestFor(lQueryMask);
    const std::vector<int32_t>& lIDs = request.lIDs;
    const auto lCount = static_cast<int32_t>(lIDs.size());
    if (lCount > 0) {
      platform::Variant vValues, vErrors;
      oOPCServer->getItemProperties(udtItem.ID, lCount, request.aIDs, vValues, vErrors);
      const platform::SafeArray& aValues = vValues.asArray();
      for (int32_t j = 1; j <= lCount; ++j) {
        const platform::Variant& vValue = aValues.at(j);
        switch (lIDs[j - 1]) {
          case kPropDataType:
            udtItem.DataType = platform::NumberText(int64_t{platform::ToInt32(vValue) & 255});
            break;
          case kPropAccessRights:
            udtItem.AccessRights = platform::ToText(vValue);
            break;
          case kPropValue:
            udtItem.FieldSize = FieldSizeOf(vValue);
            break;
        }
      }
    }
    if (!(lQueryMask & kBitDataType)) udtItem.DataType = platform::ToText(vFixedValues[0]);
    if (!(lQueryMask & kBitAccessRights)) udtItem.AccessRights = platform::ToText(vFixedValues[1]);
    if (!(lQueryMask & kBitFieldSize)) udtItem.FieldSize = platform::ToInt32(vFixedValues[2]);
    udtItem.AccessPath = (lQueryMask & kBitAccessPath)
                             ? AccessPathOf(oBrowser->getAccessPaths(udtItem.ID))
                             : platform::ToText(vFixedValues[3]);
    return true;
  } catch (const platform::ComError& e) {
    if (e.number() == platform::err::kNotImplemented) return true;
    if (EndReadOrNotePartial(e, u"GetItemProperties")) return false;
    ShowFailure(e, u"GetItemProperties");
    MsgBox(udtItem.Name + u"     " + udtItem.DataType);
    return false;
  }
}
