// This file implements Browse, IsOk and Terminate.
#include "control/OPCItemBrowser.h"


bool OPCItemBrowser::IsOk() { return true; }
enmBrowseSuccess OPCItemBrowser::Browse() { return eSuccess; }
VARIANT_BOOL OPCItemBrowser::Terminate() { return VARIANT_TRUE; }
