// The interactive browser from start to end: the files, the control's lifecycle, Browse, the
// user's session on the terminal, and the change sets written at the end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/OPCServer.h"
#include "control/OPCItemBrowser.h"
#include "host/BrowseStep.h"
#include "host/ConnectQuestions.h"
#include "host/LiveValue.h"
#include "host/Options.h"
#include "opcbrowse/Terminal.h"
#include "opcbrowse/TerminalHost.h"
#include "platform/PropertyBag.h"
#include "platform/Variant.h"

namespace opcbrowse {

class Session {
 public:
  // Reads the host item table and the settings file the options name and prepares the --out
  // file's folder (before anything is shown), so that a bad file is a failure here:
  // platform::ComError naming the file, line and fault.
  // questions: where the server objects made by `servers` ask whether to trust a server's
  // certificate and for a user's password; the session answers with its dialogs while it runs.
  Session(host::Options options, automation::ServerFactory servers,
          std::shared_ptr<host::ConnectQuestions> questions = nullptr);

  // Creates the control on the terminal, browses and serves the user until they quit; then reads
  // the change sets, writes them and the settings. Returns the exit status (exitStatus::…).
  int run(Terminal& terminal);

  // What to print once the terminal is closed: the summary, or what went wrong.
  const std::vector<std::string>& report() const { return report_; }

 private:
  // Browse with the host's commands held back and the find line closed. The first time the top
  // level and the folders of the ticked items are opened; again (F5), the user's ticks, open
  // folders and highlight are given back, also after F5s that left no tree. The status line says
  // what came of it.
  Command browse(TerminalHost& host, OPCItemBrowser& control, bool again);
  // F2: the settings written to the settings file now, with a status line saying so.
  Command saveNow(TerminalHost& host, OPCItemBrowser& control);
  void saveSettings(OPCItemBrowser& control, const std::string& file);
  // Whether to quit: asks first when the user's changes would go nowhere.
  bool confirmQuit(TerminalHost& host);
  // The change sets read and written, the settings saved if asked, the summary reported and the
  // exit status kept. A write that fails is offered again, to the same path or another one, in
  // a line editor; false when the user went back to the tree instead (asked is false once the
  // terminal is gone: a failure is then reported and final).
  bool writeAll(TerminalHost& host, OPCItemBrowser& control, bool asked);
  // Writes one file through write(path) until it works or the user gives up (see writeAll).
  bool writeFile(TerminalHost& host, std::string& path, bool asked,
                 const std::function<void(const std::string&)>& write);

  // The highlighted item's current value: read when the highlight moves to it and again every
  // second while it stays (only between the user's events, so never inside Browse). Returns how
  // long the input may be waited for before the next read (-1: no value is shown).
  int refreshLive(TerminalHost& host, OPCItemBrowser& control);

  host::Options options_;
  automation::ServerFactory servers_;
  std::shared_ptr<host::ConnectQuestions> questions_;
  platform::Variant data_;
  std::unique_ptr<platform::FilePropertyBag> settings_;  // loaded when the file exists
  bool tree_ = false;                                    // the last Browse left a tree
  host::BrowseStep browseStep_;                          // keeps the user's work for the next F5
  std::vector<std::string> report_;
  std::optional<int> status_;  // once written (or failed for good)
  host::LiveValueReader live_;
  widgets::Node liveNode_;
  std::chrono::steady_clock::time_point liveRead_;
};

}  // namespace opcbrowse
