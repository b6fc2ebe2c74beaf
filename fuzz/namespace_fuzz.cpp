// This file implements a libFuzzer target for namespace files: any input is read and, when it
// is a namespace, browsed through a simulation server; only ComError may come out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "automation/Catalog.h"
#include "automation/NamespaceFile.h"
#include "automation/SimulationServer.h"
#include "platform/ComError.h"

namespace {

// Lists every branch and leaf and asks for each item's properties, as the control does.
void Browse(const std::shared_ptr<const automation::Namespace>& ns) {
  auto catalog = std::make_shared<automation::Catalog>();
  catalog->add(u"Fuzz", ns);
  auto server = automation::SimulationServerFactory(catalog)();
  server->connect(u"Fuzz", std::nullopt);
  server->serverState();
  auto browser = server->createBrowser();
  browser->showLeafs(true);
  platform::SafeArray ids(platform::VarType::Int32, {platform::Bound{1, 3}});
  for (int32_t i = 1; i <= 3; ++i)
    ids.set(i, platform::Variant::Int32(i == 1 ? 1 : i == 2 ? 5 : 2));
  for (const platform::Variant& name : *browser->names()) {
    if (!name.isText()) continue;
    try {
      std::u16string id = browser->getItemID(name.asText());
      platform::Variant values, errors;
      server->getItemProperties(id, 3, ids, values, errors);
      browser->getAccessPaths(id);
    } catch (const platform::ComError&) {
    }
  }
  browser->showBranches();
  browser->count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Browse(automation::ParseNamespace(text, u"fuzz.json"));
  } catch (const platform::ComError&) {
  }
  return 0;
}
