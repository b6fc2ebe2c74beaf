// This file implements the interactive browser's session.
#include "opcbrowse/Session.h"

#include <filesystem>

#include "control/OPCItemBrowser.h"
#include "host/ControlStart.h"
#include "host/HostTexts.h"
#include "host/ItemFiles.h"
#include "host/OutFile.h"
#include "host/ServerWatch.h"
#include "host/TreeItems.h"
#include "opcbrowse/Screen.h"
#include "opcbrowse/TerminalHost.h"
#include "platform/RecordingHostSite.h"
#include "platform/Utf.h"

namespace opcbrowse {

using platform::ComError;

namespace {

std::string Failure(const ComError& e) { return "opcbrowse: " + platform::ToUtf8(e.text()); }

// The host's view after the first read: the top level opened, and the folders that hold ticked
// items (the host's), so that the user sees the selection; the first row highlighted, as a tree
// does when it gets the focus.
void ShowStart(widgets::TreeView& tvw) {
  if (tvw.count() == 0) return;
  // Item 1 need not be a top-level node, so the loop climbs to its topmost ancestor and then goes
  // to the first sibling there, which covers the whole top level.
  widgets::Node node = tvw.item(1);
  while (!node.parent().isNothing()) node = node.parent();
  for (node = node.firstSibling(); !node.isNothing(); node = node.next()) node.setExpanded(true);
  for (widgets::Node item : tvw) {
    if (host::ItemOf(item) == nullptr || host::StateOf(item) != u'1') continue;
    // The walk ends at the first open ancestor, at the latest the top level opened above. With two
    // ticked items in A/B/C, the first opens C and B and stops at A; the second stops at C at
    // once.
    for (widgets::Node up = item.parent(); !up.isNothing() && !up.expanded(); up = up.parent()) {
      up.setExpanded(true);
    }
  }
  // A highlight that already exists is kept. The row count is checked first because front() needs
  // a row to return.
  if (tvw.selectedItem().isNothing() && tvw.shownRowCount() > 0) {
    tvw.setSelectedItem(tvw.rows(0, 1).front().node);
  }
  tvw.setTopRow(0);
}

}  // namespace

// live_ is built from the member servers_, which is declared before it; the parameter of that name
// has been moved from by then.
Session::Session(host::Options options, automation::ServerFactory servers,
                 std::shared_ptr<host::ConnectQuestions> questions)
    : options_(std::move(options)),
      servers_(std::move(servers)),
      questions_(std::move(questions)),
      browseStep_(ShowStart),
      live_(servers_) {
  if (!options_.itemsFile.empty()) data_ = host::ReadItemTable(options_.itemsFile);
  if (!options_.outFile.empty()) host::PrepareOutFile(options_.outFile);
  // A settings file that does not exist yet is no failure: settings_ stays null, run passes that
  // null on to StartControl, and a later save can still write to the path.
  if (!options_.settingsFile.empty() && std::filesystem::exists(options_.settingsFile)) {
    settings_ = std::make_unique<platform::FilePropertyBag>(options_.settingsFile);
    settings_->load();
    // A value that does not fit its property fails now, before the screen opens.
    platform::RecordingHostSite quiet;
    // The probe is thrown away after the check, while settings_ stays loaded for the real control
    // in run.
    OPCItemBrowser probe(quiet, servers_);
    probe.Initialize();
    probe.ReadProperties(*settings_);
  }
}

// The locals are destroyed in reverse order: the control goes first, then the scope that clears
// the dialogs, then the host that both of them refer to.
int Session::run(Terminal& terminal) {
  TerminalHost host(terminal);
  // The dialogs are the host's only while it lives.
  struct QuestionsScope {
    host::ConnectQuestions* questions;
    ~QuestionsScope() {
      if (questions) questions->setDialogs(nullptr, nullptr);
    }
  } questionsScope{questions_.get()};
  if (questions_) {
    questions_->setDialogs(
        [&host](const opcua::TrustQuestion& q) { return host.askTrust(q); },
        [&host](const std::string& user, bool again) { return host.askPassword(user, again); });
  }
  UiState& ui = host.ui();
  ui.panels = true;
  ui.settings = !options_.settingsFile.empty();
  ui.ascii = !terminal.lineDrawing();
  ui.colour = terminal.colour();
  // The control gets a wrapped factory that reports server calls to the host, while live_ holds
  // the plain servers_.
  OPCItemBrowser control(
      host, host::WatchedServers(
                servers_, [&host] { host.serverCalled(); }, [&host] { host.serverReturned(); }));
  host.attach(control);
  // The extent is worked out from ui as well as the terminal's size, so the flags above must be
  // set before this.
  Extent extent = ControlExtent(terminal.cols(), terminal.rows(), ui);
  control.SetExtent(extent.width, extent.height);
  try {
    host::StartControl(control, options_, settings_.get(), data_);
  } catch (const ComError& e) {
    report_.push_back(Failure(e));
    return host::exitStatus::kFileFailed;
  }
  ui.language = host::LanguageOf(control);
  ui.hostTable = &data_;
  try {
    Command command = browse(host, control, false);
    while (command != Command::Quit) {
      int wait = refreshLive(host, control);
      host.redraw();
      std::optional<Input> input = terminal.poll(wait);
      if (!input) {
        // Running out of time is the normal case while a live value is shown: None sends the loop
        // round again to refresh it. Only a closed terminal turns missing input into Quit.
        command = terminal.closed() ? Command::Quit : Command::None;
        continue;
      }
      try {
        command = host.handle(*input);
      } catch (const ComError& e) {
        // A failure of the control's event handlers ends that event, not the session and its work.
        ui.status = platform::FromUtf8(Failure(e));
        command = Command::None;
      }
      // These tests are not an else chain: browse returns the command held back while it ran, and
      // a Save or Quit among them is carried out by the lines below in the same pass.
      if (command == Command::Browse) command = browse(host, control, true);
      if (command == Command::Save) command = saveNow(host, control);
      // On an open terminal, Quit holds only if the user confirms and writeAll returns true;
      // otherwise the session goes on. On a closed one no question is asked and the writing is
      // left to the call after the loop.
      if (command == Command::Quit && !terminal.closed() &&
          (!confirmQuit(host) || !writeAll(host, control, true))) {
        command = Command::None;
      }
    }
  } catch (const SessionAborted&) {
    return host::exitStatus::kAborted;
  }
  // status_ is already set if the loop's writeAll finished the job, so nothing is written twice.
  // With asked false every path through writeAll sets it, which the dereference below relies on.
  if (!status_) writeAll(host, control, false);
  return *status_;
}

int Session::refreshLive(TerminalHost& host, OPCItemBrowser& control) {
  constexpr auto kEvery = std::chrono::seconds(1);
  UiState& ui = host.ui();
  widgets::Node node = control.tvw().selectedItem();
  auto now = std::chrono::steady_clock::now();
  // browse empties liveNode_, so a node highlighted after it differs and is read without waiting
  // for the second to pass.
  if (!(node == liveNode_) || now - liveRead_ >= kEvery) {
    ui.live = tree_ ? live_.read(control, node, ui.language) : std::nullopt;
    liveNode_ = node;
    liveRead_ = now;
  }
  if (!ui.live) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(liveRead_ + kEvery - now);
  // With 300 ms gone since the last read the wait is 700 ms. With 999.6 ms gone the rest is cut to
  // 0, and the lower bound makes it 1.
  return int(std::max<int64_t>(1, left.count()));
}

Command Session::browse(TerminalHost& host, OPCItemBrowser& control, bool again) {
  UiState& ui = host.ui();
  ui.find.reset();
  // A review view shows the tree's items: the new tree is shown whole.
  ui.view = host::ReviewView::All;
  ui.review.clear();
  // The value's own connection is let go: Browse may read another server, or the same anew.
  ui.live.reset();
  live_.disconnect();
  liveNode_ = widgets::Node();
  host.setBusy(true);
  host::BrowseResult result =
      browseStep_.run(control, host.counter(), host.finder(), again, ui.language);
  host.setBusy(false);
  // tree_ decides later whether live values are read, whether quitting may need a question and
  // whether change sets are written.
  tree_ = result.outcome != host::BrowseOutcome::NoTree;
  ui.status = result.status.empty() && result.failure ? platform::FromUtf8(Failure(*result.failure))
                                                      : result.status;
  return host.takeHeld();
}

void Session::saveSettings(OPCItemBrowser& control, const std::string& file) {
  // This bag is a new one that is not loaded first; settings_ is left as it was read at the start.
  // A ComError goes to the caller, which shows it or offers another path.
  platform::FilePropertyBag bag(file);
  control.WriteProperties(bag);
  bag.save();
}

Command Session::saveNow(TerminalHost& host, OPCItemBrowser& control) {
  UiState& ui = host.ui();
  if (options_.settingsFile.empty()) {
    ui.status = host::NoSettingsFileText(ui.language);
    return Command::None;
  }
  try {
    saveSettings(control, options_.settingsFile);
    ui.status = host::SettingsSavedText(platform::FromUtf8(options_.settingsFile), ui.language);
  } catch (const ComError& e) {
    ui.status = platform::FromUtf8(Failure(e));
  }
  return Command::None;
}

bool Session::confirmQuit(TerminalHost& host) {
  // No question is needed when writeAll will write the changes to a file, when there are none, or
  // when no tree is left to take them from.
  if (!options_.outFile.empty() || host.changes() == 0 || !tree_) return true;
  // No is the default: Enter keeps the work that would be lost.
  return host.ask(host::QuitUnsavedPrompt(host.ui().language), platform::MsgButtons::YesNo,
                  host::QuitUnsavedTitle(), platform::MsgResult::No) == platform::MsgResult::Yes;
}

// path refers to the field in options_, so a path typed here stays in force for later saves,
// further attempts to quit and the summary.
bool Session::writeFile(TerminalHost& host, std::string& path, bool asked,
                        const std::function<void(const std::string&)>& write) {
  UiState& ui = host.ui();
  while (true) {
    try {
      write(path);
      return true;
    } catch (const ComError& e) {
      if (!asked) {
        report_.push_back(Failure(e));
        status_ = host::exitStatus::kFileFailed;
        return false;
      }
      ui.status = platform::FromUtf8(Failure(e));
      // The editor starts with the path that failed, so accepting it unchanged is a plain retry.
      std::optional<std::u16string> other =
          host.editLine(host::WriteToPrompt(ui.language), platform::FromUtf8(path));
      if (!other) {
        ui.status = host::NotWrittenText(ui.language);
        return false;
      }
      path = platform::ToUtf8(*other);
    }
  }
}

bool Session::writeAll(TerminalHost& host, OPCItemBrowser& control, bool asked) {
  resources::Language language = host.ui().language;
  auto settings = [&](const std::string& file) { saveSettings(control, file); };
  // The settings come before the tree check, so they are saved even when Browse left no tree. If
  // the user later backs out of the change file they are already written, and the next quit writes
  // them again.
  if (options_.saveSettings && !writeFile(host, options_.settingsFile, asked, settings)) {
    return false;
  }
  if (!tree_) {
    // Without a tree the change sets would say "remove everything": nothing is written.
    report_.push_back("opcbrowse: " + platform::ToUtf8(host::NothingWrittenText(
                                          control.get_OPCServerProgID(), language)));
    status_ = host::exitStatus::kNoTree;
    return true;
  }
  host::ChangeSets sets;
  try {
    // The sets are read once, before the first attempt, so each retry writes the same content.
    sets = host::ReadChangeSets(control);
  } catch (const ComError& e) {
    report_.push_back(Failure(e));
    status_ = host::exitStatus::kFileFailed;
    // True means that the session may end, not that it succeeded: the failure is carried by
    // status_ and the report.
    return true;
  }
  auto changes = [&](const std::string& file) {
    host::PrepareOutFile(file);  // the folder made again, as at the start
    host::WriteChangeSets(sets, file);
  };
  if (!options_.outFile.empty() && !writeFile(host, options_.outFile, asked, changes)) {
    return false;
  }
  // A partial tree does not stop the writing; it shows in the summary and in the exit status.
  const bool partial = control.PartialTree().has_value();
  host::StatusCounts counts{host::ItemCount(sets.selected),    host::ItemCount(sets.toAdd),
                            host::ItemCount(sets.toChange),    host::ItemCount(sets.toRemove),
                            host::ItemCount(sets.notOnServer), partial};
  report_.push_back("opcbrowse: " + platform::ToUtf8(host::SummaryText(
                                        counts, platform::FromUtf8(options_.outFile), language)));
  status_ = partial ? host::exitStatus::kPartial : host::exitStatus::kDone;
  return true;
}

}  // namespace opcbrowse
