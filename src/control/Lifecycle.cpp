// This file implements the lifecycle events.
#include "control/OPCItemBrowser.h"


void OPCItemBrowser::Initialize() {}
void OPCItemBrowser::InitProperties() {}
void OPCItemBrowser::ReadProperties(platform::PropertyBag& bag) {}
void OPCItemBrowser::WriteProperties(platform::PropertyBag& bag) {}
void OPCItemBrowser::Resize() {}
