// This file implements a fuzz target for the script host: any text runs as a whole script
// against the control and the simulation servers; only a stopped script may come of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

#include "RunFolder.h"
#include "automation/Catalog.h"
#include "automation/NamespaceFile.h"
#include "automation/SimulationServer.h"
#include "opcbrowse/Script.h"

namespace {

// A small plant of folders and items of several types, the server that scripts browse.
constexpr std::string_view kPlant =
    R"({"leaves": [{"name": "Plant Name", "type": 8, "value": "Demo"}],
  "branches": [{"name": "Tank", "leaves": [{"name": "Level", "type": 5, "value": 1.5},
    {"name": "Alarm", "type": 11, "value": false}, {"name": "Mode", "type": 2, "rights": 3}]},
   {"name": "Pump", "branches": [{"name": "Motor", "leaves": [{"name": "Speed", "type": 4}]}]}]})";

std::shared_ptr<automation::Catalog> PlantCatalog() {
  auto catalog = std::make_shared<automation::Catalog>();
  catalog->add(u"Fuzz.Plant", automation::ParseNamespace(kPlant, u"plant"));
  return catalog;
}

}  // namespace

// Scripts read and write the files they name: they run in a folder of their own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterRunFolder("oib_script_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // A "/" could name a file outside the folder (an absolute path, or ".." and further).
  if (text.find('/') != std::string_view::npos) return 0;
  static const automation::ServerFactory servers =
      automation::SimulationServerFactory(PlantCatalog());
  std::istringstream in{std::string(text)};
  std::ostringstream out, err;
  opcbrowse::RunScript(in, "fuzz", out, err, servers);
  return 0;
}
