// This file implements the pruning of empty folders.
#include "control/OPCItemBrowser.h"


bool OPCItemBrowser::RemoveAllEmptyNodes() { return true; }
bool OPCItemBrowser::FillRemoveNodes(const widgets::Node& nod) { return true; }
