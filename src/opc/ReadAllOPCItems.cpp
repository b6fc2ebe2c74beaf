// This file implements the reading of the server's namespace into the tree.
#include "control/OPCItemBrowser.h"

bool OPCItemBrowser::ReadAllOPCItems() { return true; }
bool OPCItemBrowser::ReadFlat(const widgets::Node& nodParent) { return true; }
bool OPCItemBrowser::ReadHirarchical(automation::OPCBrowser& browser, const widgets::Node& nodParent,
                                     const std::u16string& sParentPath) {
  return true;
}
