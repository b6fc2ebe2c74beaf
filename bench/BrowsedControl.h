// A control that has read a generated namespace once, for the benchmarks of the hosts.
#pragma once

#include <memory>
#include <string>

#include "automation/SimulationServer.h"
#include "control/OPCItemBrowser.h"
#include "platform/RecordingHostSite.h"

// Sized in twips, created with every attribute asked of the server, and browsed on the ProgID.
struct BrowsedControl {
  BrowsedControl(std::u16string progID, float width, float height) {
    control->SetExtent(width, height);
    control->Initialize();
    control->InitProperties();
    control->put_OPCServerProgID(std::move(progID));
    control->put_DataStruct(platform::Variant());
    control->Browse();
  }
  platform::RecordingHostSite site;
  std::unique_ptr<OPCItemBrowser> control =
      std::make_unique<OPCItemBrowser>(site, automation::SimulationServerFactory());
};
