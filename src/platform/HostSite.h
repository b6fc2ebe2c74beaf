// What the control asks of its host: message boxes, pending messages, sleep, repaint, events.
#pragma once

#include <string>

namespace platform {

enum class MsgButtons { OK, YesNo };  // with Yes/No, Yes is the default button
enum class MsgResult { OK, Yes, No };

// The title of a message box that has no title of its own: the library name.
inline constexpr char16_t kLibraryName[] = u"DEVEDOzazOrudovi";

class HostSite {
 public:
  virtual ~HostSite() = default;
  // Shows a modal message box and returns the button chosen.
  virtual MsgResult messageBox(const std::u16string& prompt, MsgButtons buttons,
                               const std::u16string& title) = 0;
  // One turn of the host's message loop; the host's other events may run, also calls into the
  // control.
  virtual void processPendingMessages() = 0;
  // Blocks the user-interface thread for the given time, without processing messages.
  virtual void sleep(int milliseconds) = 0;
  // Paints the control now, so that changed pictures show before the next event handler runs.
  virtual void repaint() = 0;
  // The control's event Change.
  virtual void raiseChange() = 0;
};

}  // namespace platform
