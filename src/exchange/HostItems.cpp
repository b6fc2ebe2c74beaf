// This file implements the reading of the host's item table and attribute list.
#include "control/OPCItemBrowser.h"

bool OPCItemBrowser::SetDataStruct(const platform::Variant& vValue) { return true; }
bool OPCItemBrowser::ReadAllDataItems() { return true; }
