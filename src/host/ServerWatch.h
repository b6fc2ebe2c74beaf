// A server factory whose servers report every call before they forward it: how a host keeps
// drawing the progress and reading the input while the control reads a namespace, as a window's
// progress bar repaints itself while its form's message loop waits.
#pragma once

#include <functional>

#include "automation/OPCServer.h"

namespace host {

// The servers of the factory, each call of theirs (and of their browsers) preceded by onCall
// and, when it has returned or failed, followed by onReturn (if given; it must not throw). What
// onCall throws ends that call before it starts.
automation::ServerFactory WatchedServers(automation::ServerFactory servers,
                                         std::function<void()> onCall,
                                         std::function<void()> onReturn = {});

}  // namespace host
