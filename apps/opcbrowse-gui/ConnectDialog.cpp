// This file implements the dialog that chooses the server to browse.
#include "opcbrowse-gui/ConnectDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QSettings>
#include <QUrl>

#include "automation/ServerFolders.h"
#include "automation/UaAddressing.h"
#include "host/EndpointTable.h"
#include "opcua/Client.h"
#include "platform/ComError.h"

namespace gui {

namespace {

// The limit applies when the list is written, so RecentServers returns whatever length is stored.
constexpr qsizetype kRecentServers = 10;
const QString kRecentKey = QStringLiteral("connect/recent");

bool IsUaUrl(const QString& server) { return automation::IsUaUrl(server.toStdU16String()); }

QString WithoutUserInfo(const QString& server) {
  if (!IsUaUrl(server)) return server;
  QUrl url(server);
  if (!url.isValid() || url.userInfo().isEmpty()) return server;
  url.setUserInfo(QString());
  return url.toString();
}

}  // namespace

// A default QSettings takes its place from the application's organization and name, so these must
// be set before the first call. A missing key gives an empty list.
QStringList RecentServers() { return QSettings().value(kRecentKey).toStringList(); }

void RememberServer(const QString& server) {
  QString kept = WithoutUserInfo(server.trimmed());
  if (kept.isEmpty()) return;
  QStringList recent = RecentServers();
  // Removing before prepending moves a server used again to the front instead of listing it twice.
  // The comparison is case-sensitive.
  recent.removeAll(kept);
  recent.prepend(kept);
  QSettings().setValue(kRecentKey, recent.mid(0, kRecentServers));
}

ConnectDialog::ConnectDialog(const OPCItemBrowser& c, const WindowTexts& t, QWidget* parent,
                             opcua::SecurityOptions security)
    : QDialog(parent),
      texts_(t),
      security_(std::move(security)),
      server_(new QComboBox(this)),
      endpointsButton_(new QPushButton(t.showEndpoints, this)),
      heading_(new QLabel(this)),
      endpoints_(new QListWidget(this)),
      user_(new QLineEdit(this)) {
  setWindowTitle(t.connectTitle);
  server_->setEditable(true);
  // Without this, pressing Enter in the editable field would add the typed text to the offered
  // list.
  server_->setInsertPolicy(QComboBox::NoInsert);
  server_->setMinimumContentsLength(36);
  QStringList offered = RecentServers();
  for (const automation::ServerFile& file :
       automation::ListServerFiles(automation::DefaultServerFolders())) {
    QString progID = QString::fromStdU16String(file.progID);
    if (!offered.contains(progID)) offered << progID;
  }
  server_->addItems(offered);
  // Set after the items are added, because the first item added to an empty combo box becomes
  // current and would replace this text.
  server_->setCurrentText(QString::fromStdU16String(c.get_OPCServerProgID()));
  server_->lineEdit()->setPlaceholderText(QStringLiteral("Sim.Demo.1, opc.tcp://host:4840/path"));
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  heading_->setFont(fixed);
  heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  endpoints_->setFont(fixed);
  endpoints_->setVisible(false);
  // Reads the member, since the constructor's parameter of nearly the same name has already been
  // moved from.
  user_->setText(QString::fromStdString(security_.user.userName));

  auto* form = new QFormLayout(this);
  form->addRow(t.serverOrUrl, server_);
  form->addRow(endpointsButton_);
  form->addRow(heading_);
  form->addRow(endpoints_);
  form->addRow(t.userName, user_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(t.connectButton);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(endpointsButton_, &QPushButton::clicked, this, &ConnectDialog::showEndpoints);
  // Endpoints are another server's once the field changes.
  connect(server_, &QComboBox::currentTextChanged, this, &ConnectDialog::clearEndpoints);
  form->addRow(buttons);
}

// Row i of endpoints_ stands for listed_[i], so the two are emptied together; chosenSecurity
// relies on this.
void ConnectDialog::clearEndpoints() {
  listed_.clear();
  endpoints_->clear();
  endpoints_->setVisible(false);
  heading_->clear();
}

void ConnectDialog::showEndpoints() {
  clearEndpoints();
  if (!IsUaUrl(chosen())) {
    heading_->setText(texts_.endpointsOfUrl);
    return;
  }
  try {
    opcua::ClientOptions options;
    options.security = security_;
    // When this throws, listed_ stays empty from the clearing above, so no endpoint can be chosen
    // while the heading shows the error.
    listed_ = opcua::GetEndpoints(chosen().toStdString(), options);
  } catch (const platform::ComError& e) {
    heading_->setText(QString::fromStdU16String(e.description()));
    return;
  }
  // The first part is the table's heading and must exist. The others become rows in the order of
  // listed_: parts[1] is row 0, which chosenSecurity looks up as listed_[0].
  const std::vector<std::string> parts = host::EndpointTableParts(listed_);
  heading_->setText(QString::fromStdString(parts.front()).trimmed());
  for (size_t i = 1; i < parts.size(); ++i) {
    endpoints_->addItem(QString::fromStdString(parts[i]).trimmed());
  }
  endpoints_->setVisible(true);
}

std::optional<opcua::SecurityOptions> ConnectDialog::chosenSecurity() const {
  const int row = endpoints_->currentRow();
  // currentRow is -1 while nothing is chosen, and the caller then gets no options rather than
  // those of the first endpoint.
  if (row < 0 || size_t(row) >= listed_.size()) return std::nullopt;
  return host::SecurityFor(listed_[size_t(row)], user_->text().trimmed().toStdString(), security_);
}

}  // namespace gui
