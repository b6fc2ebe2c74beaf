// A control on a recording site with simulation servers of the test's own, for the host tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "automation/Catalog.h"
#include "automation/NamespaceFile.h"
#include "automation/SimulationServer.h"
#include "control/OPCItemBrowser.h"
#include "platform/RecordingHostSite.h"
#include "resources/MXResource.h"

// A small hierarchical plant: two folders (one nested), items of several types.
inline constexpr std::string_view kPlant = R"({
  "organization": "hierarchical",
  "leaves": [{"name": "Plant Name", "type": 8, "rights": 1, "value": "Demo"}],
  "branches": [
    {"name": "Tank", "leaves": [
      {"name": "Level", "type": 5, "rights": 1, "value": 1.5, "accessPaths": ["PLC1"]},
      {"name": "Alarm", "type": 11, "rights": 1, "value": false},
      {"name": "Mode", "type": 2, "value": 1}]},
    {"name": "Pump", "branches": [
      {"name": "Motor", "leaves": [
        {"name": "Speed", "type": 4, "rights": 1, "value": 2.5},
        {"name": "Started", "type": 7, "rights": 1, "value": "2024-01-02"}]}],
     "leaves": [{"name": "Name", "type": 8, "value": "P1"}]}
  ]
})";

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog->add(u"Test.Plant", automation::ParseNamespace(kPlant, u"plant"));
  }
  // The text language is shared by every control of the thread: leave it German.
  void TearDown() override {
    MXResource::lTextLCID() = 1031;
    MXResource::SelectLanguage();
  }

  // A new control after Initialize and InitProperties, sized for a screen of cols x rows.
  std::unique_ptr<OPCItemBrowser> MakeControl(int cols = 60, int rows = 16) {
    auto c = std::make_unique<OPCItemBrowser>(site, Servers());
    c->SetExtent(float(cols) * 60, float(rows - 1) * 240);
    c->Initialize();
    c->InitProperties();
    return c;
  }

  // A control that has browsed the ProgID with every attribute asked of the server.
  std::unique_ptr<OPCItemBrowser> Browsed(const std::u16string& progID, int cols = 60,
                                          int rows = 16) {
    auto c = MakeControl(cols, rows);
    c->put_OPCServerProgID(progID);
    c->put_SystemItemInitString(u"_");
    c->put_DataStruct(platform::Variant());
    c->Browse();
    return c;
  }

  void AddServer(const std::u16string& progID, std::string_view json) {
    catalog->add(progID, automation::ParseNamespace(json, progID));
  }

  automation::ServerFactory Servers() { return automation::SimulationServerFactory(catalog); }

  platform::RecordingHostSite site;
  std::shared_ptr<automation::Catalog> catalog = std::make_shared<automation::Catalog>();
};
