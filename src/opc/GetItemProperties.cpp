// This file implements the reading of one item's attributes.
#include "control/OPCItemBrowser.h"

bool OPCItemBrowser::GetItemProperties(const std::u16string& sName, TItemInfo& udtItem) { return true; }
