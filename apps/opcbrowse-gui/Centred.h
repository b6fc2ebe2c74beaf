// Dialogs shown over the middle of the window they belong to, whatever the window manager or the
// platform would choose.
#pragma once

#include <QDialog>
#include <QWidget>

namespace gui {

// Sizes the dialog, places its middle on the window's middle and runs it modally.
int ExecCentred(QDialog& dialog, const QWidget* window);

}  // namespace gui
