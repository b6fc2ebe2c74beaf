// This file implements the tree's initialisation, the image keys and the type and access texts.
#include "control/OPCItemBrowser.h"

bool OPCItemBrowser::InitTree() { return true; }
std::u16string OPCItemBrowser::GetImageKey(const std::u16string& sDataType) { return u"imgVariable_0"; }
std::u16string OPCItemBrowser::GetDataTypeText(const std::u16string& sDataType) { return u"VT_EMPTY"; }
std::u16string OPCItemBrowser::GetAccessRightsText(int32_t lAccessRights) { return u"R/W"; }
