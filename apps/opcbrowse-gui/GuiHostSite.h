// The desktop host's site: message boxes as modal dialogs, pending messages through the Qt event
// loop, waits that keep the window drawn, the repaint of the control's widget, and the Change
// event as a signal.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "opcbrowse-gui/ControlView.h"
#include "opcua/Security.h"
#include "platform/HostSite.h"

namespace gui {

class GuiHostSite : public QObject, public platform::HostSite {
  Q_OBJECT

 public:
  // Message boxes are modal to the window; the view is repainted when the control asks.
  GuiHostSite(QWidget* window, ControlView* view) : window_(window), view_(view) {}

  // A QMessageBox over the middle of the window with the control's title, text and buttons (Yes
  // the default of Yes / No), the buttons named in the language of the control's texts. Once the
  // box is gone without an answer (the application quits), OK or No, which ends a wait rather than
  // prolonging it.
  platform::MsgResult messageBox(const std::u16string& prompt, platform::MsgButtons buttons,
                                 const std::u16string& title) override;
  // The trust question of an OPC UA connection as a dialog: "Trust always", "Trust this time",
  // "Cancel" (the default, also on Escape).
  opcua::TrustAnswer askTrust(const opcua::TrustQuestion& question);
  // The widget marked for painting, then one turn of the event loop (the user's other events
  // may run too).
  void processPendingMessages() override;
  // Waits in the event loop without the user's input: the window is painted and its close button
  // answered, and the tree that Browse is building gets no clicks or keys. Once stopWaiting was
  // called, returns at once.
  void sleep(int milliseconds) override;
  // The user quits while Browse goes on: no more waits, and every message box is answered
  // without being shown (No to "try again?"), so that Browse ends soon.
  void stopWaiting() { stopWaiting_ = true; }
  // Paints the view now, before the control goes on.
  void repaint() override;
  void raiseChange() override { Q_EMIT changed(); }

 Q_SIGNALS:
  void changed();
  // A message box of the control's is shown, with its title and text (for the log).
  void boxShown(const QString& title, const QString& text);

 private:
  QPointer<QWidget> window_;
  QPointer<ControlView> view_;
  bool stopWaiting_ = false;
};

}  // namespace gui
