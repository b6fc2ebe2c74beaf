// The dialog that chooses the server to browse: one field for a ProgID or an OPC UA server's
// opc.tcp:// URL, offering the servers used lately and those of the catalog.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QStringList>

#include "control/OPCItemBrowser.h"
#include "opcbrowse-gui/WindowTexts.h"

namespace gui {

// The servers connected to lately, the latest first (kept with QSettings).
QStringList RecentServers();
// Puts the server first among the recent ones. A URL is kept without its user information, so
// that no password is ever written.
void RememberServer(const QString& server);

class ConnectDialog : public QDialog {
  Q_OBJECT

 public:
  // The field shows the control's server; the list offers the recent servers, then the
  // catalog's.
  ConnectDialog(const OPCItemBrowser& control, const WindowTexts& texts, QWidget* parent);

  QComboBox* server() const { return server_; }
  QString chosen() const { return server_->currentText().trimmed(); }

 private:
  QComboBox* server_;
};

}  // namespace gui
