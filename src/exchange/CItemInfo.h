// The item record: the attributes of one item, as the tree shows it or as the host holds it.
#pragma once

#include <string>

#include "platform/Variant.h"

// A plain record of six texts; a shown item's record hangs on its tree node as the node's tag,
// a host item's record lives in the host-item dictionary.
class CItemInfo : public platform::Object {
 public:
  std::u16string ID;
  std::u16string Name;
  std::u16string AccessRights;
  std::u16string DataType;
  std::u16string FieldSize;
  std::u16string AccessPath;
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
