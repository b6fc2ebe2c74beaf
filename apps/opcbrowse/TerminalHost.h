// The interactive host's site: message boxes as modal dialogs, pending messages as a redraw and a
// look at the input, and the mapping of the user's keys and mouse to the control.
#pragma once

#include <optional>
#include <utility>

#include "control/OPCItemBrowser.h"
#include "opcbrowse/Screen.h"
#include "opcbrowse/Terminal.h"
#include "platform/HostSite.h"

namespace opcbrowse {

// What the user asked of the host itself.
enum class Command { None, Save, Browse, Quit, Abort };

class TerminalHost : public platform::HostSite {
 public:
  explicit TerminalHost(Terminal& terminal) : terminal_(terminal) {}

  // The control this site serves. REQUIRES: called before the control raises anything.
  void attach(OPCItemBrowser& control) { control_ = &control; }

  UiState& ui() { return ui_; }
  int changes() const { return changes_; }

  // Draws the whole screen now.
  void redraw();
  // Gives the control the terminal's size (SetExtent, then Resize).
  void fitControl();

  // One input while no message box is open: keys and clicks go to the tree, the host's own keys
  // become commands. While busy (inside Browse) only a resize is handled; quitting is held back
  // until takeHeld().
  Command handle(const Input& input);
  void setBusy(bool busy) { busy_ = busy; }
  Command takeHeld() { return std::exchange(held_, Command::None); }

  // A modal dialog until the user answers; once the input has ended, OK or No.
  platform::MsgResult messageBox(const std::u16string& prompt, platform::MsgButtons buttons,
                                 const std::u16string& title) override;
  void processPendingMessages() override;
  void sleep(int milliseconds) override { terminal_.pause(milliseconds); }
  void repaint() override { redraw(); }
  void raiseChange() override { ++changes_; }

 private:
  void mouse(const MouseInput& m);
  // The answer an input gives the open message box, if it gives one.
  std::optional<platform::MsgResult> answer(const Input& input);

  Terminal& terminal_;
  OPCItemBrowser* control_ = nullptr;
  UiState ui_;
  int changes_ = 0;
  bool busy_ = false;
  Command held_ = Command::None;
  std::optional<platform::MsgResult> pressedButton_;
};

}  // namespace opcbrowse
