// This file implements the control's message boxes and its usual failure message.
#include "control/OPCItemBrowser.h"

using platform::MsgButtons;
using platform::MsgResult;

MsgResult OPCItemBrowser::MsgBox(const std::u16string& prompt, MsgButtons buttons,
                                 const std::u16string& title) {
  return site_.messageBox(prompt, buttons, title);
}

void OPCItemBrowser::ShowFailure(const platform::ComError& failure, const std::u16string& title) {
  MsgBox(failure.text(), MsgButtons::OK, title);
}

bool OPCItemBrowser::Failed(const platform::ComError& failure, const std::u16string& title) {
  ShowFailure(failure, title);
  return false;
}
