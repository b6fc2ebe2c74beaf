// This file implements the connection to the OPC server.
#include "control/OPCItemBrowser.h"


platform::ObjectRef<automation::OPCBrowser> OPCItemBrowser::Connect() { return {}; }
