// The desktop browser's run once the command line is read: the window, its first Browse once it
// has been painted, the event loop, and a file that cannot be read shown in a box.
#pragma once

#include <functional>
#include <memory>

#include "automation/OPCServer.h"
#include "host/Options.h"
#include "opcbrowse-gui/MainWindow.h"
#include "opcua/Client.h"

namespace gui {

// Names the application for QSettings, where the window's size, place and docks are kept.
void NameApplication();

// The servers of the desktop browser: a catalog's, each connection with the client options and
// the security options then in effect, which an endpoint chosen in the connect dialog changes.
automation::ServerFactory ServersWithSecurity(
    opcua::ClientOptions client, std::shared_ptr<const opcua::SecurityOptions> security);

// Runs the window until it is closed and returns the exit status (exitStatus::kAborted when the
// user quit while Browse went on); prints the summary of the change sets written. prepare gets
// the window once it is made, before it is shown. A host item table
// or settings file that cannot be read is shown in a message box (and on standard error) and gives
// exitStatus::kFileFailed.
int RunBrowser(host::Options options, automation::ServerFactory servers,
               const std::function<void(MainWindow&)>& prepare = {});

}  // namespace gui
