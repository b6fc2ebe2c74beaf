// This file implements the opcbrowse program: the interactive browser and the script host.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "CursesTerminal.h"
#include "automation/SimulationServer.h"
#include "opcbrowse/Options.h"
#include "opcbrowse/Script.h"
#include "opcbrowse/Session.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace {

int RunScriptFile(const std::string& file) {
  if (file == "-") {
    return opcbrowse::RunScript(std::cin, "-", std::cout, std::cerr,
                                automation::SimulationServerFactory());
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "opcbrowse: cannot read the script " << file << "\n";
    return 1;
  }
  return opcbrowse::RunScript(in, file, std::cout, std::cerr,
                              automation::SimulationServerFactory());
}

}  // namespace

int main(int argc, char** argv) {
  opcbrowse::Options options;
  try {
    options = opcbrowse::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const platform::ComError& e) {
    std::cerr << "opcbrowse: " << platform::ToUtf8(e.description()) << "\n\n"
              << opcbrowse::UsageText();
    return 2;
  }
  if (options.help) {
    std::cout << opcbrowse::UsageText();
    return 0;
  }
  if (options.runScript) return RunScriptFile(options.script);
  try {
    opcbrowse::Session session(options, automation::SimulationServerFactory());
    int status = 0;
    {
      opcbrowse::CursesTerminal terminal;
      status = session.run(terminal);
    }
    for (const std::string& line : session.report()) {
      (status == 0 ? std::cout : std::cerr) << line << "\n";
    }
    return status;
  } catch (const platform::ComError& e) {
    std::cerr << "opcbrowse: " << platform::ToUtf8(e.description()) << "\n";
    return 1;
  }
}
