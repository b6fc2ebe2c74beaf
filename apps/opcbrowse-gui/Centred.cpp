// This file implements dialogs shown over the middle of their window.
#include "opcbrowse-gui/Centred.h"

#include <QEvent>

namespace gui {

namespace {

// Moves the dialog once it has taken its size (a message box takes it as it is shown), before
// it appears.
class CentreOnShow : public QObject {
 public:
  CentreOnShow(QDialog& dialog, const QWidget* window) : dialog_(dialog), window_(window) {
    dialog.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &dialog_ || event->type() != QEvent::Show) return false;
    dialog_.removeEventFilter(this);
    // The dialog's own handling first, which gives it its size.
    static_cast<QObject&>(dialog_).event(event);
    dialog_.move(window_->frameGeometry().center() - dialog_.frameGeometry().center() +
                 dialog_.pos());
    return true;
  }

 private:
  QDialog& dialog_;
  const QWidget* window_;
};

}  // namespace

int ExecCentred(QDialog& dialog, const QWidget* window) {
  if (window == nullptr || !window->isVisible()) return dialog.exec();
  CentreOnShow centre(dialog, window);
  return dialog.exec();
}

}  // namespace gui
