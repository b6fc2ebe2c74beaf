// The OPC UA server object: the automation component's server over an OPC UA server, and the
// default server creation that chooses it or the simulation server by the ProgID.
//
// Connect resolves the ProgID (see UaAddressing.h), replaces the endpoint's host by the node if
// one is named, and opens a session on the endpoint with SecurityPolicy None, mode None and an
// anonymous user token. ServerState reads ServerStatus.State. Item IDs are the NodeIds' text
// forms ("ns=2;s=Tank.Level", or "nsu=<uri>;s=Tank.Level" when the catalog entry asks for them);
// GetItemProperties takes either form (and itemIDInOwnForm turns one into the other) and gives
// property 1 (VARTYPE of the data type), 2 (the value) and 5 (access rights: 0 for a variable
// neither readable nor writable for the session's user); an attribute the server refuses gives
// the property's status and Empty.
#pragma once

#include <memory>

#include "automation/Catalog.h"
#include "automation/OPCServer.h"
#include "opcua/Client.h"

namespace automation {

// OPC UA server objects; a ProgID that names no OPC UA server fails Connect with
// hr::kServerNotFound. options: those of every connection (a catalog entry's timeout wins).
ServerFactory UaServerFactory(std::shared_ptr<Catalog> catalog, opcua::ClientOptions options = {});

// What hosts use: at Connect, a ProgID that names an OPC UA server gets an OPC UA server
// object, any other a simulation server of the catalog (see SimulationServerFactory).
ServerFactory DefaultServerFactory(std::shared_ptr<Catalog> catalog = std::make_shared<Catalog>(),
                                   opcua::ClientOptions options = {});

}  // namespace automation
