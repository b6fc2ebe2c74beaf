// This file implements the interactive browser's session.
#include "opcbrowse/Session.h"

#include <filesystem>

#include "control/OPCItemBrowser.h"
#include "opcbrowse/HostTexts.h"
#include "opcbrowse/ItemFiles.h"
#include "opcbrowse/Screen.h"
#include "opcbrowse/TerminalHost.h"
#include "platform/Utf.h"

namespace opcbrowse {

using platform::ComError;
using platform::Variant;

namespace {

std::string Failure(const ComError& e) {
  return "opcbrowse: " + std::to_string(e.number()) + "   " + platform::ToUtf8(e.description());
}

// The host's view after a read: the top level opened and its first node highlighted, as a tree
// does when it gets the focus.
void ShowTopLevel(widgets::TreeView& tvw) {
  if (tvw.count() == 0) return;
  widgets::Node node = tvw.item(1);
  while (!node.parent().isNothing()) node = node.parent();
  for (node = node.firstSibling(); !node.isNothing(); node = node.next()) node.setExpanded(true);
  if (tvw.selectedItem().isNothing() && tvw.shownRowCount() > 0) {
    tvw.setSelectedItem(tvw.rows(0, 1).front().node);
  }
}

// Runs the control's lifecycle and the options' properties, in the order a host on a form does.
void Prepare(OPCItemBrowser& c, const Options& o, platform::FilePropertyBag* settings,
             const Variant& data) {
  c.Initialize();
  if (settings != nullptr || o.language) {
    platform::MemoryPropertyBag memory;
    platform::PropertyBag& bag = settings != nullptr ? *settings : memory;
    if (o.language) bag.write(u"Language", Variant::Int32(*o.language), Variant::Int32(eLGerman));
    c.ReadProperties(bag);
  } else {
    c.InitProperties();
  }
  if (o.progID) c.put_OPCServerProgID(*o.progID);
  if (o.computer) c.put_ComputerName(*o.computer);
  if (o.sorted) c.put_Sorted(VARIANT_TRUE);
  if (o.showSystem) c.put_ShowSystemItems(VARIANT_TRUE);
  if (o.systemPrefix) c.put_SystemItemInitString(*o.systemPrefix);
  if (o.replaceNames) c.put_ReplaceItemName(VARIANT_TRUE);
  if (o.compare) c.put_CompareField(*o.compare);
  if (o.numeric) c.put_TypeAccessNumeric(VARIANT_TRUE);
  if (o.separator) c.put_Separator(*o.separator);
  c.put_DataStruct(Variant());  // every attribute is asked of the server
  c.put_Data(data);
}

}  // namespace

Session::Session(Options options, automation::ServerFactory servers)
    : options_(std::move(options)), servers_(std::move(servers)) {
  if (!options_.itemsFile.empty()) data_ = ReadItemTable(options_.itemsFile);
  if (!options_.settingsFile.empty() && std::filesystem::exists(options_.settingsFile)) {
    settings_ = std::make_unique<platform::FilePropertyBag>(options_.settingsFile);
    settings_->load();
  }
}

int Session::run(Terminal& terminal) {
  TerminalHost host(terminal);
  OPCItemBrowser control(host, servers_);
  host.attach(control);
  Extent extent = ControlExtent(terminal.cols(), terminal.rows());
  control.SetExtent(extent.width, extent.height);
  try {
    Prepare(control, options_, settings_.get(), data_);
  } catch (const ComError& e) {
    report_.push_back(Failure(e));
    return 1;
  }
  host.ui().english = ControlTextsEnglish();
  Command command = browse(host, control);
  while (command != Command::Quit && command != Command::Abort) {
    host.redraw();
    std::optional<Input> input = terminal.poll(-1);
    if (!input) {
      command = terminal.closed() ? Command::Quit : Command::None;
      continue;
    }
    try {
      command = host.handle(*input);
    } catch (const ComError& e) {
      // A failure of the control's event handlers ends that event, not the session and its work.
      host.ui().status = platform::FromUtf8(Failure(e));
      command = Command::None;
    }
    if (command == Command::Browse) command = browse(host, control);
    if (command == Command::Save) command = saveNow(host, control);
  }
  if (command == Command::Abort) return 130;
  return finish(control, host.ui().english);
}

Command Session::browse(TerminalHost& host, OPCItemBrowser& control) {
  host.setBusy(true);
  control.Browse();
  host.setBusy(false);
  ShowTopLevel(control.tvw());
  return host.takeHeld();
}

void Session::saveSettings(OPCItemBrowser& control) {
  platform::FilePropertyBag bag(options_.settingsFile);
  control.WriteProperties(bag);
  bag.save();
}

Command Session::saveNow(TerminalHost& host, OPCItemBrowser& control) {
  UiState& ui = host.ui();
  if (options_.settingsFile.empty()) {
    ui.status = NoSettingsFileText(ui.english);
    return Command::None;
  }
  try {
    saveSettings(control);
    ui.status = SettingsSavedText(platform::FromUtf8(options_.settingsFile), ui.english);
  } catch (const ComError& e) {
    ui.status = platform::FromUtf8(Failure(e));
  }
  return Command::None;
}

int Session::finish(OPCItemBrowser& control, bool english) {
  ChangeSets sets = ReadChangeSets(control);
  try {
    if (!options_.outFile.empty()) WriteChangeSets(sets, options_.outFile);
    if (options_.saveSettings) saveSettings(control);
  } catch (const ComError& e) {
    report_.push_back(Failure(e));
    return 1;
  }
  std::u16string summary =
      SummaryText(ItemCount(sets.toAdd), ItemCount(sets.toChange), ItemCount(sets.toRemove),
                  ItemCount(sets.selected), platform::FromUtf8(options_.outFile), english);
  report_.push_back("opcbrowse: " + platform::ToUtf8(summary));
  return 0;
}

}  // namespace opcbrowse
