// The interactive host's site: message boxes as modal dialogs, pending messages as a redraw and a
// look at the input, and the mapping of the user's keys and mouse to the control and to the
// host's own commands (find, help, save, browse again, quit).
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

#include "control/OPCItemBrowser.h"
#include "host/Counts.h"
#include "host/Find.h"
#include "opcbrowse/Screen.h"
#include "opcbrowse/Terminal.h"
#include "opcua/Security.h"
#include "platform/HostSite.h"

namespace opcbrowse {

// What the user asked of the host itself.
enum class Command { None, Save, Browse, Quit };

// Ctrl-C: thrown from wherever the host is when the user presses it, also from inside the
// control's Browse (through its calls of the site and of the server), so that the session ends at
// once. It is no platform::ComError, so that no handler of the control takes it.
class SessionAborted : public std::exception {
 public:
  const char* what() const noexcept override { return "aborted by the user"; }
};

class TerminalHost : public platform::HostSite {
 public:
  explicit TerminalHost(Terminal& terminal) : terminal_(terminal) {}

  // The control this site serves. REQUIRES: called before the control raises anything.
  void attach(OPCItemBrowser& control) { control_ = &control; }

  UiState& ui() { return ui_; }
  host::StatusCounter& counter() { return counter_; }
  host::Finder& finder() { return finder_; }
  int changes() const { return changes_; }

  // Draws the whole screen now.
  void redraw();
  // Gives the control the terminal's size (SetExtent, then Resize), keeping the highlighted row
  // in view.
  void fitControl();

  // One input while no message box is open: keys and clicks go to the tree, the host's own keys
  // become commands or act on the find line and the help screen. While busy (inside Browse) only
  // a resize is handled; quitting is held back until takeHeld(). Ctrl-C throws SessionAborted.
  Command handle(const Input& input);
  void setBusy(bool busy) { busy_ = busy; }
  Command takeHeld() { return std::exchange(held_, Command::None); }

  // Called on every call the control makes of the server: inside Browse, at most a few times a
  // second, the screen is drawn (the progress bar moves) and the input is looked at (Ctrl-C
  // leaves). The terminal is then told that a call runs, which may wait for the server, and
  // told by serverReturned when it has returned.
  void serverCalled();
  void serverReturned();

  // A modal dialog until the user answers; once the input has ended, OK or No.
  platform::MsgResult messageBox(const std::u16string& prompt, platform::MsgButtons buttons,
                                 const std::u16string& title) override;
  // The same box with another button focused at first (the host's own questions).
  platform::MsgResult ask(const std::u16string& prompt, platform::MsgButtons buttons,
                          const std::u16string& title, platform::MsgResult initial);
  // A modal question of the host's own with these choices; the index of the one chosen, the
  // last (Cancel) on Escape or once the input has ended.
  size_t choose(const std::u16string& prompt, const std::u16string& title,
                std::vector<std::u16string> choices);
  // The trust question of an OPC UA connection, as a dialog whose default is Cancel.
  opcua::TrustAnswer askTrust(const opcua::TrustQuestion& question);
  // A user's password, asked on the terminal without echo (again: after the server refused one).
  std::optional<std::string> askPassword(const std::string& userName, bool again);
  // A line editor at the bottom until the user ends it: the text on Enter, none on Esc or once
  // the input has ended.
  std::optional<std::u16string> editLine(const std::u16string& prompt, std::u16string text);
  void processPendingMessages() override;
  // Waits in slices, looking at the input in between.
  void sleep(int milliseconds) override;
  void repaint() override { redraw(); }
  void raiseChange() override;

 private:
  // Ctrl-C: the session ends; the terminal may end the program at once, else SessionAborted
  // is thrown.
  [[noreturn]] void leave();
  void showProgress();
  std::optional<size_t> answerChoice(const Input& input);
  // A left click on one of a dialog's buttons, given by their cells: a press on one focuses it,
  // a release on the one pressed chooses it (both by index).
  struct DialogClick {
    std::optional<size_t> pressed;
    std::optional<size_t> clicked;
  };
  DialogClick dialogClick(const MouseInput& m, const std::vector<Rect>& cells);
  Command key(host::HostKey key);
  void openHelp();
  void helpInput(const Input& input);
  Command character(char32_t ch);
  // The find line's own keys; false for keys it leaves to the tree.
  bool findInput(const Input& input);
  // v: the tree, the selected items, the changes, round; the review's rows follow the ticks.
  void showView(host::ReviewView view);
  // The rows read again; a cursor on a folder's line moves on in the direction (1 down, -1 up).
  void refreshReview(int direction = 1);
  bool reviewInput(const Input& input);
  // a / A: every match ticked / cleared in one operation, with progress and Esc past a second.
  void selectMatches(bool select);
  void search(std::u16string pattern);
  void showMatch(bool found);
  void mouse(const MouseInput& m);
  // Looks at what was typed meanwhile, without waiting.
  void drainInput();
  // The answer an input gives the open message box, if it gives one.
  std::optional<platform::MsgResult> answer(const Input& input);

  Terminal& terminal_;
  OPCItemBrowser* control_ = nullptr;
  UiState ui_;
  host::StatusCounter counter_;
  host::Finder finder_;
  std::u16string lastPattern_;  // of the find line, offered again by the next /
  int changes_ = 0;
  bool busy_ = false;
  bool aborted_ = false;
  Command held_ = Command::None;
  std::optional<size_t> pressedButton_;  // of the open dialog, by its place
  uint32_t serverCalls_ = 0;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace opcbrowse
