// This file implements the desktop browser's run.
#include "opcbrowse-gui/RunBrowser.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>

#include "automation/UaServer.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace gui {

// Builds the main window, shows it and stays in Qt's event loop until that ends, then turns the
// outcome into an exit status. The server factory given to the window reads shared security
// options at each call, so a changed endpoint reaches the next connection without a new factory. A
// QApplication must exist before RunBrowser is called, since it creates widgets.
void NameApplication() {
  QCoreApplication::setOrganizationName(QStringLiteral("opcbrowse"));
  QCoreApplication::setApplicationName(QStringLiteral("opcbrowse-gui"));
}

automation::ServerFactory ServersWithSecurity(
    opcua::ClientOptions client, std::shared_ptr<const opcua::SecurityOptions> security) {
  auto catalog = std::make_shared<automation::Catalog>();
  return [catalog, client = std::move(client), security = std::move(security)] {
    opcua::ClientOptions now = client;
    // Copied at call time, not when the factory is made; the captured client stays as it was and
    // only its security part is replaced.
    now.security = *security;
    return automation::DefaultServerFactory(catalog, std::move(now))();
  };
}

int RunBrowser(host::Options options, automation::ServerFactory servers,
               const std::function<void(MainWindow&)>& prepare) {
  host::TakeLanguageFromLocale(options);
  try {
    MainWindow window(options, std::move(servers));
    if (prepare) prepare(window);
    window.show();
    window.browseOnceShown();
    int status = QApplication::exec();
    if (window.abandoned()) return host::exitStatus::kAborted;
    if (!window.summary().empty()) std::cout << "opcbrowse-gui: " << window.summary() << "\n";
    return status;
  } catch (const platform::ComError& e) {
    // Written before the box, because exec blocks until the user closes it.
    std::cerr << "opcbrowse-gui: " << platform::ToUtf8(e.description()) << "\n";
    QMessageBox box(QMessageBox::Critical, QStringLiteral("opcbrowse-gui"),
                    QString::fromStdU16String(e.description()), QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return host::exitStatus::kFileFailed;
  }
}

}  // namespace gui
