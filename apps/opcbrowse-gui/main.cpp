// This file implements the opcbrowse-gui program: the control in a desktop window.
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "automation/UaServer.h"
#include "opcbrowse-gui/MainWindow.h"
#include "opcbrowse/Options.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options (-platform ...) out of argv
  opcbrowse::Options options;
  try {
    options = opcbrowse::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const platform::ComError& e) {
    std::cerr << "opcbrowse-gui: " << platform::ToUtf8(e.description()) << "\n\n"
              << opcbrowse::UsageText();
    return 2;
  }
  if (options.help) {
    std::cout << opcbrowse::UsageText();
    return 0;
  }
  if (options.runScript) {
    std::cerr << "opcbrowse-gui: scripts run in the terminal browser: opcbrowse run SCRIPT\n";
    return 2;
  }
  try {
    gui::MainWindow window(options, automation::DefaultServerFactory());
    window.show();
    QMetaObject::invokeMethod(
        &window, [&window] { window.browse(false); }, Qt::QueuedConnection);
    return app.exec();
  } catch (const platform::ComError& e) {
    std::cerr << "opcbrowse-gui: " << platform::ToUtf8(e.description()) << "\n";
    return 1;
  }
}
