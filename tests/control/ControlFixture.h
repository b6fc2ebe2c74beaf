// A control on a recording host site, connected to simulation servers of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Catalog.h"
#include "automation/NamespaceFile.h"
#include "automation/SimulationServer.h"
#include "control/OPCItemBrowser.h"
#include "platform/RecordingHostSite.h"
#include "platform/Utf.h"
#include "platform/VariantLiteral.h"
#include "resources/MXResource.h"

class ControlFixture : public ::testing::Test {
 protected:
  void SetUp() override { ctl = MakeControl(); }

  // A new control after Initialize and InitProperties, 4800 x 3600 twips, on this fixture's site
  // and catalog.
  std::unique_ptr<OPCItemBrowser> MakeControl() {
    auto control =
        std::make_unique<OPCItemBrowser>(site, automation::SimulationServerFactory(catalog, log));
    control->SetExtent(4800, 3600);
    control->Initialize();
    control->InitProperties();
    return control;
  }

  // Registers a namespace written as JSON under a ProgID of the test's own.
  void AddServer(const std::u16string& progID, std::string_view json) {
    catalog->add(progID, automation::ParseNamespace(json, progID));
  }

  // The message boxes so far, each as "title|prompt|buttons".
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& box : site.boxes()) {
      out.push_back(platform::ToUtf8(box.title) + "|" + platform::ToUtf8(box.prompt) + "|" +
                    (box.buttons == platform::MsgButtons::OK ? "OK" : "YesNo"));
    }
    return out;
  }

  // The tree, one line per node in index order: depth, image key, text.
  std::string TreeDump() const {
    std::string out;
    for (widgets::Node node : ctl->tvw()) {
      out += std::to_string(node.depth()) + " " + platform::ToUtf8(node.image()) + " " +
             platform::ToUtf8(node.text()) + "\n";
    }
    return out;
  }

  platform::RecordingHostSite site;
  std::shared_ptr<automation::Catalog> catalog = std::make_shared<automation::Catalog>();
  std::shared_ptr<automation::SimulationLog> log = std::make_shared<automation::SimulationLog>();
  std::unique_ptr<OPCItemBrowser> ctl;

  // ---- additions of the individual test suites go below, each in a marked section ----

  // ---- selection, pre-selection, change sets, pruning ----
  // An item record: ID, name, data type, access rights, field size, access path.
  static std::shared_ptr<CItemInfo> Info(std::u16string id, std::u16string name,
                                         std::u16string type = u"3", std::u16string rights = u"3",
                                         std::u16string size = u"0", std::u16string path = u"") {
    auto info = std::make_shared<CItemInfo>();
    info->ID = std::move(id);
    info->Name = std::move(name);
    info->DataType = std::move(type);
    info->AccessRights = std::move(rights);
    info->FieldSize = std::move(size);
    info->AccessPath = std::move(path);
    return info;
  }

  // The selection state of a node: the last character of its picture key.
  static char State(const widgets::Node& node) {
    std::u16string image = node.image();
    return image.empty() ? '?' : static_cast<char>(image.back());
  }

  // The states of all nodes in index order, one character each.
  std::string States() const {
    std::string out;
    for (widgets::Node node : ctl->tvw()) out += State(node);
    return out;
  }

  // Presses and releases the left button on the node's row, dx twips right of the left edge of
  // its picture, after scrolling the node into view.
  void ClickNode(widgets::Node node, float dx) {
    node.ensureVisible();
    widgets::TreeView& tree = ctl->tvw();
    int32_t row = tree.rowOf(node);
    float x = tree.rows(row, 1).at(0).pictureLeft + dx;
    ClickAt(x, (row - tree.topRow()) * widgets::kRowHeight + widgets::kRowHeight / 2);
  }
  void ClickAt(float x, float y) {
    ctl->tvw().mouseDown(widgets::kLeftButton, 0, x, y);
    ctl->tvw().mouseUp(widgets::kLeftButton, 0, x, y);
  }

  // A host table: one column per item, each {ID, name, type, rights, size, path}.
  static platform::Variant HostTable(const std::vector<std::vector<platform::Variant>>& columns) {
    platform::SafeArray table(platform::VarType::Variant,
                              {{0, 6}, {0, static_cast<int32_t>(columns.size())}});
    for (size_t j = 0; j < columns.size(); ++j) {
      for (size_t r = 0; r < columns[j].size(); ++r) {
        table.set(static_cast<int32_t>(r), static_cast<int32_t>(j), columns[j][r]);
      }
    }
    return platform::Variant(std::move(table));
  }

  // A change set as texts: an item table one "row0, ..., row5" per column, a list one entry per
  // element, anything else its literal alone (the integer 0 is "0&").
  static std::vector<std::string> Columns(const platform::Variant& set) {
    if (!set.isArray()) return {platform::ToUtf8(platform::FormatLiteral(set))};
    const platform::SafeArray& a = set.asArray();
    std::vector<std::string> out;
    if (a.dims() == 1) {
      for (int32_t i = a.lbound(1); i <= a.ubound(1); ++i) {
        out.push_back(platform::ToUtf8(platform::FormatLiteral(a.at(i))));
      }
      return out;
    }
    for (int32_t j = a.lbound(2); j <= a.ubound(2); ++j) {
      std::string column;
      for (int32_t r = a.lbound(1); r <= a.ubound(1); ++r) {
        if (r != a.lbound(1)) column += ", ";
        column += platform::ToUtf8(platform::FormatLiteral(a.at(r, j)));
      }
      out.push_back(column);
    }
    return out;
  }
  // ---- end of selection, pre-selection, change sets, pruning ----

  // ---- control shell: Browse, lifecycle, layout, dispatch ----
  // Gives this thread's text module the German column again (its state outlives every test).
  static void ResetTextLanguage() {
    MXResource::lTextLCID() = eLGerman;
    MXResource::SelectLanguage();
  }
  // The failure message of an operation, as Boxes() shows it.
  static std::string FailureBox(const std::string& title, int32_t number) {
    return title + "|" + std::to_string(number) + "   " +
           platform::ToUtf8(platform::StandardDescription(number)) + "|OK";
  }
  // ---- end of control shell ----

  // ---- reading the server (Connect*, Read*, ItemProps*, HostItems*, Sanitise*, InitTree*) ----
  // The calls the simulation servers received so far.
  std::vector<std::string> Calls() const { return log->entries(); }

  // Every item node's record in index order, one line each: "ID|Name|AccessRights|DataType|
  // FieldSize|AccessPath"; the path separator character 255 shows as "/".
  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    for (widgets::Node node : ctl->tvw()) {
      auto info = std::dynamic_pointer_cast<CItemInfo>(node.tag());
      if (!info) continue;
      std::u16string line = info->ID + u"|" + info->Name + u"|" + info->AccessRights + u"|" +
                            info->DataType + u"|" + info->FieldSize + u"|" + info->AccessPath;
      std::replace(line.begin(), line.end(), u'\u00FF', u'/');
      out.push_back(platform::ToUtf8(line));
    }
    return out;
  }

  // The host-site events of one kind ("sleep", "box"), in order.
  std::vector<std::string> SiteEvents(std::string_view kind) const {
    std::vector<std::string> out;
    for (const std::string& e : site.events())
      if (e.starts_with(kind)) out.push_back(e);
    return out;
  }
  // ---- end of reading the server ----
};
