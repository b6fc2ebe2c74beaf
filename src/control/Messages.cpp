// This file implements the control's message boxes and its usual failure message.
#include "control/OPCItemBrowser.h"
#include "platform/Convert.h"

using platform::MsgButtons;
using platform::MsgResult;

MsgResult OPCItemBrowser::MsgBox(const std::u16string& prompt, MsgButtons buttons,
                                 const std::u16string& title) {
  return site_.messageBox(prompt, buttons, title);
}

void OPCItemBrowser::ShowFailure(const platform::ComError& failure, const std::u16string& title) {
  MsgBox(
      platform::NumberText(static_cast<int64_t>(failure.number())) + u"   " + failure.description(),
      MsgButtons::OK, title);
}
