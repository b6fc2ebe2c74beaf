// This file implements the opcbrowse-gui program: the control in a desktop window.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ConnectQuestions.h"
#include "host/Options.h"
#include "opcbrowse-gui/RunBrowser.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace {

using namespace host;

constexpr std::string_view kProgram = "opcbrowse-gui";

// The terminal browser's usage with this program's name, its keys left out (the menus show
// this program's).
std::string GuiUsageText() {
  std::string text = UsageText();
  // These headings cut the text into sections: from the options up to the keys is kept, the keys
  // are skipped, and the rest from the servers on is added again.
  size_t options = text.find("options:\n"), keys = text.find("\nkeys:\n");
  size_t servers = text.find("\nservers:\n");
  std::string head =
      "usage: opcbrowse-gui [PROGID] [options]     browse a server in a window\n"
      "       opcbrowse-gui --list-servers | --help | --version\n\n";
  // If the options or keys heading is missing, or they come in the other order, the terminal
  // browser's text is returned whole. A missing servers heading only leaves the end empty.
  if (options == std::string::npos || keys == std::string::npos || keys < options) return text;
  std::string tail = servers == std::string::npos ? "" : text.substr(servers);
  return head + text.substr(options, keys - options) + tail;
}

// The password of an OPC UA user, asked in a password field; none when the user cancels.
std::optional<std::string> AskPassword(QWidget* parent, const std::string& userName, bool again) {
  bool ok = false;
  const QString password =
      QInputDialog::getText(parent, QStringLiteral("OPC UA"),
                            QString::fromStdU16String(PasswordQuestionText(
                                userName, again, resources::Language::Current())),
                            QLineEdit::Password, QString(), &ok);
  if (!ok) return std::nullopt;
  return password.toStdString();
}

// Qt's own options (-platform, -style, -display ...) have one dash; the program's have two.
bool HasQtOptions(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && arg[1] != '-' && arg != "-h";
  });
}

int UsageFailure(const platform::ComError& e) {
  std::cerr << "opcbrowse-gui: " << platform::ToUtf8(e.description()) << "\n\n" << GuiUsageText();
  return exitStatus::kUsage;
}

// The OPC UA client's options and its questions (trusting a server, a user's password) asked in
// the window's dialogs.
int Browse(Options options) {
  auto questions = std::make_shared<ConnectQuestions>();
  opcua::ClientOptions client;
  try {
    client = ClientOptionsOf(options);
  } catch (const platform::ComError& e) {
    std::cerr << "opcbrowse-gui: " << platform::ToUtf8(e.description()) << "\n";
    return exitStatus::kFileFailed;
  }
  ConnectQuestions::Install(questions, client.security);
  auto security = std::make_shared<opcua::SecurityOptions>(client.security);
  return gui::RunBrowser(
      options, gui::ServersWithSecurity(client, security),
      [questions, security](gui::MainWindow& window) {
        window.useSecurity(security);
        questions->setDialogs(
            [&window](const opcua::TrustQuestion& q) { return window.site().askTrust(q); },
            [&window](const std::string& user, bool again) {
              return AskPassword(&window, user, again);
            });
      });
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version, --list-servers and a bad command line need no display: they are answered
  // before Qt starts, unless Qt's own options are among the arguments.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!HasQtOptions(args)) {
    try {
      Options early = ParseOptions(args);
      if (std::optional<int> status = AnswerInformationOptions(early, kProgram, GuiUsageText())) {
        return *status;
      }
    } catch (const platform::ComError& e) {
      return UsageFailure(e);
    }
  }
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const platform::ComError& e) {
    return UsageFailure(e);
  }
  if (std::optional<int> status = AnswerInformationOptions(options, kProgram, GuiUsageText()))
    return *status;
  if (options.runScript) {
    std::cerr << "opcbrowse-gui: scripts run in the terminal browser: opcbrowse run SCRIPT\n";
    return exitStatus::kUsage;
  }
  gui::NameApplication();
  return Browse(options);
}
