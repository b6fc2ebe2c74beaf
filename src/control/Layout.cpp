// This file implements the layout, the information line and the progress.
#include "control/OPCItemBrowser.h"


bool OPCItemBrowser::OrderElements() { return true; }
void OPCItemBrowser::put_Information(const std::u16string& sNewValue) {}
void OPCItemBrowser::put_MaxCount(int32_t lNewValue) {}
void OPCItemBrowser::ValueChanged() {}
