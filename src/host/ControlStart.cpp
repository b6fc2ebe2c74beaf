// This file implements the control's start shared by the hosts.
#include "host/ControlStart.h"

namespace host {

using platform::Variant;

// Starts a control from saved settings or defaults, lets the options override these, and hands
// over the data last.
void StartControl(OPCItemBrowser& control, const Options& options,
                  platform::FilePropertyBag* settings, const Variant& data) {
  control.Initialize();
  if (settings != nullptr || options.language) {
    platform::MemoryPropertyBag memory;
    platform::PropertyBag& bag = settings != nullptr ? *settings : memory;
    if (options.language) {
      // The bag is the caller's own object when settings were passed, so the language override
      // stays in it after the call.
      bag.write(u"Language", Variant::Int32(options.language->lcid()), Variant::Int32(eLGerman));
    }
    control.ReadProperties(bag);
  } else {
    control.InitProperties();
  }
  ApplyOptions(control, options);
  control.put_Data(data);
}

}  // namespace host
