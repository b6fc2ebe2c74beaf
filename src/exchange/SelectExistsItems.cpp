// This file implements the pre-selection of the host's items.
#include "control/OPCItemBrowser.h"

bool OPCItemBrowser::SelectExistsItems() { return true; }
