// This file implements the opcbrowse program: the interactive browser and the script host.
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CursesTerminal.h"
#include "automation/UaServer.h"
#include "host/Options.h"
#include "opcbrowse/Script.h"
#include "opcbrowse/Session.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace {

using namespace opcbrowse;

// A file of "-" reads the script from standard input, and "-" is then also the name handed to
// RunScript. The factory is moved in both returns, but only one of them runs.
int RunScriptFile(const std::string& file, automation::ServerFactory servers) {
  if (file == "-") return RunScript(std::cin, "-", std::cout, std::cerr, std::move(servers));
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "opcbrowse: cannot read the script " << file << "\n";
    return host::exitStatus::kFileFailed;
  }
  return RunScript(in, file, std::cout, std::cerr, std::move(servers));
}

std::string Description(const platform::ComError& e) {
  return "opcbrowse: " + platform::ToUtf8(e.description()) + "\n";
}

// The session is built before the terminal, so an error from its construction is printed while the
// screen is still the shell's. Each of the two failures has its own exit status: kFileFailed for
// the session, kNoTerminal for the terminal.
int Browse(host::Options options, automation::ServerFactory servers,
           std::shared_ptr<host::ConnectQuestions> questions) {
  // Must come before the session is built, which reads these options.
  host::TakeLanguageFromLocale(options);
  std::unique_ptr<Session> session;
  try {
    session = std::make_unique<Session>(options, std::move(servers), std::move(questions));
  } catch (const platform::ComError& e) {
    std::cerr << Description(e);
    return host::exitStatus::kFileFailed;
  }
  std::unique_ptr<CursesTerminal> terminal;
  try {
    terminal = std::make_unique<CursesTerminal>();
  } catch (const platform::ComError& e) {
    std::cerr << Description(e);
    return host::exitStatus::kNoTerminal;
  }
  int status = session->run(*terminal);
  terminal.reset();  // the screen is restored before the report is printed
  // The report goes to standard output only after kDone; with any other status it goes to standard
  // error, so redirected output stays free of failure messages.
  for (const std::string& line : session->report()) {
    (status == host::exitStatus::kDone ? std::cout : std::cerr) << line << "\n";
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  host::Options options;
  try {
    options = host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const platform::ComError& e) {
    // One line, so that the error does not scroll away behind the usage.
    std::cerr << "opcbrowse: " << platform::ToUtf8(e.description()) << " (see opcbrowse --help)\n";
    return host::exitStatus::kUsage;
  }
  // The optional is tested, not the number in it, so a status of 0 also ends the program here.
  if (std::optional<int> status =
          host::AnswerInformationOptions(options, "opcbrowse", host::UsageText()))
    return *status;
  // OPC UA servers by their endpoint or catalog entry, every other ProgID a simulation server.
  if (options.runScript) {
    return RunScriptFile(options.script, automation::DefaultServerFactory());
  }
  // Taken from options before they are moved into Browse below.
  opcua::ClientOptions client = host::ClientOptionsOf(options);
  auto questions = std::make_shared<host::ConnectQuestions>();
  // Install gets client.security before client is passed to the server factory; the same questions
  // object then goes to the session, so both sides share it.
  host::ConnectQuestions::Install(questions, client.security);
  return Browse(std::move(options),
                automation::DefaultServerFactory(std::make_shared<automation::Catalog>(), client),
                std::move(questions));
}
