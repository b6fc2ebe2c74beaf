// The control's start as a host on a form runs it, the same for every host.
#pragma once

#include "control/OPCItemBrowser.h"
#include "host/Options.h"
#include "platform/PropertyBag.h"
#include "platform/Variant.h"

namespace host {

// Runs the control's lifecycle after SetExtent, in the order a host on a form does: Initialize;
// ReadProperties from the settings (with --lang over their Language) or, without settings and
// --lang, InitProperties; then the options' properties and the host item table (data).
void StartControl(OPCItemBrowser& control, const Options& options,
                  platform::FilePropertyBag* settings, const platform::Variant& data);

}  // namespace host
