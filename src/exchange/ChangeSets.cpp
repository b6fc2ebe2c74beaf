// This file implements the change sets and their index lists.
#include "control/OPCItemBrowser.h"


bool OPCItemBrowser::MakeDataSelected() { return true; }
bool OPCItemBrowser::MakeDataNoSelected() { return true; }
bool OPCItemBrowser::MakeDataToAdd() { return true; }
bool OPCItemBrowser::MakeDataToChange() { return true; }
bool OPCItemBrowser::MakeDataToRemove() { return true; }
platform::Variant OPCItemBrowser::get_DataSelected() { return DataSelected; }
platform::Variant OPCItemBrowser::get_DataNoSelected() { return DataNoSelected; }
platform::Variant OPCItemBrowser::get_DataToAdd() { return DataToAdd; }
platform::Variant OPCItemBrowser::get_DataToRemove() { return DataToRemove; }
platform::Variant OPCItemBrowser::get_DataToChange() { return DataToChange; }
platform::Variant OPCItemBrowser::get_DataToAddIndex() { return {}; }
platform::Variant OPCItemBrowser::get_DataToChangeIndex() { return {}; }
platform::Variant OPCItemBrowser::get_DataToRemoveIndex() { return {}; }
