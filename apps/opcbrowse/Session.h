// The interactive browser from start to end: the files, the control's lifecycle, Browse, the
// user's session on the terminal, and the change sets written at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "automation/OPCServer.h"
#include "control/OPCItemBrowser.h"
#include "opcbrowse/Options.h"
#include "opcbrowse/Terminal.h"
#include "opcbrowse/TerminalHost.h"
#include "platform/PropertyBag.h"
#include "platform/Variant.h"

namespace opcbrowse {

class Session {
 public:
  // Reads the host item table and the settings file the options name (before anything is shown),
  // so that a bad file is a failure here: platform::ComError naming the file, line and fault.
  Session(Options options, automation::ServerFactory servers);

  // Creates the control on the terminal, browses and serves the user until they quit; then reads
  // the change sets, writes them and the settings. Returns the exit status: 0 done, 1 when a file
  // could not be written or the settings not read, 130 when the user aborted with Ctrl-C.
  int run(Terminal& terminal);

  // What to print once the terminal is closed: the summary, or what went wrong.
  const std::vector<std::string>& report() const { return report_; }

 private:
  // Browse with the host's commands held back; the top level opened afterwards.
  Command browse(TerminalHost& host, OPCItemBrowser& control);
  // F2: the settings written to the settings file now, with a status line saying so.
  Command saveNow(TerminalHost& host, OPCItemBrowser& control);
  void saveSettings(OPCItemBrowser& control);
  // The change sets read and written, the settings saved if asked, the summary reported.
  int finish(OPCItemBrowser& control, bool english);

  Options options_;
  automation::ServerFactory servers_;
  platform::Variant data_;
  std::unique_ptr<platform::FilePropertyBag> settings_;  // loaded when the file exists
  std::vector<std::string> report_;
};

}  // namespace opcbrowse
