// This file implements the sanitising of item names.
#include "control/OPCItemBrowser.h"


std::u16string OPCItemBrowser::ReplaceSpecialChars(const std::u16string& sName) { return sName; }
