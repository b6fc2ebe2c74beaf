// The dialog that chooses the server to browse: one field for a ProgID or an OPC UA server's
// opc.tcp:// URL, offering the servers used lately and those of the catalog; for a URL, the
// server's endpoints to choose from and the user to log in as.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <optional>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "opcbrowse-gui/WindowTexts.h"
#include "opcua/Security.h"
#include "opcua/Types.h"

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
  // catalog's. security: the options in effect, which a chosen endpoint changes.
  ConnectDialog(const OPCItemBrowser& control, const WindowTexts& texts, QWidget* parent,
                opcua::SecurityOptions security = {});

  QComboBox* server() const { return server_; }
  QString chosen() const { return server_->currentText().trimmed(); }
  QPushButton* endpointsButton() const { return endpointsButton_; }
  QLabel* endpointsHeading() const { return heading_; }
  QListWidget* endpoints() const { return endpoints_; }
  QLineEdit* user() const { return user_; }
  // The options of the endpoint chosen in the list, with the user; none without a choice.
  std::optional<opcua::SecurityOptions> chosenSecurity() const;

  // Asks the server in the field for its endpoints (GetEndpoints) and lists them as
  // `opcbrowse --endpoints` does; a failure is shown above the list.
  void showEndpoints();

 private:
  void clearEndpoints();

  WindowTexts texts_;
  opcua::SecurityOptions security_;
  std::vector<opcua::EndpointDescription> listed_;
  QComboBox* server_;
  QPushButton* endpointsButton_;
  QLabel* heading_;
  QListWidget* endpoints_;
  QLineEdit* user_;
};

}  // namespace gui
