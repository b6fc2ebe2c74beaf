// This file implements the dialog that chooses the server to browse.
#include "opcbrowse-gui/ConnectDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

#include "automation/ServerFolders.h"

namespace gui {

namespace {

constexpr qsizetype kRecentServers = 10;
const QString kRecentKey = QStringLiteral("connect/recent");

QString WithoutUserInfo(const QString& server) {
  if (!server.startsWith(QStringLiteral("opc.tcp://"), Qt::CaseInsensitive)) return server;
  QUrl url(server);
  if (!url.isValid() || url.userInfo().isEmpty()) return server;
  url.setUserInfo(QString());
  return url.toString();
}

}  // namespace

QStringList RecentServers() { return QSettings().value(kRecentKey).toStringList(); }

void RememberServer(const QString& server) {
  QString kept = WithoutUserInfo(server.trimmed());
  if (kept.isEmpty()) return;
  QStringList recent = RecentServers();
  recent.removeAll(kept);
  recent.prepend(kept);
  QSettings().setValue(kRecentKey, recent.mid(0, kRecentServers));
}

ConnectDialog::ConnectDialog(const OPCItemBrowser& c, const WindowTexts& t, QWidget* parent)
    : QDialog(parent), server_(new QComboBox(this)) {
  setWindowTitle(t.connectTitle);
  server_->setEditable(true);
  server_->setInsertPolicy(QComboBox::NoInsert);
  server_->setMinimumContentsLength(36);
  QStringList offered = RecentServers();
  for (const automation::ServerFile& file :
       automation::ListServerFiles(automation::DefaultServerFolders())) {
    QString progID = QString::fromStdU16String(file.progID);
    if (!offered.contains(progID)) offered << progID;
  }
  server_->addItems(offered);
  server_->setCurrentText(QString::fromStdU16String(c.get_OPCServerProgID()));
  server_->lineEdit()->setPlaceholderText(QStringLiteral("Sim.Demo.1, opc.tcp://host:4840/path"));

  auto* form = new QFormLayout(this);
  form->addRow(t.serverOrUrl, server_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(t.connectButton);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

}  // namespace gui
