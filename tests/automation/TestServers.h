// Simulation servers over namespaces given as JSON text, for the automation tests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Catalog.h"
#include "automation/NamespaceFile.h"
#include "automation/SimulationServer.h"
#include "platform/Convert.h"
#include "platform/Utf.h"
#include "platform/VariantLiteral.h"

namespace automation::testing {

inline constexpr char16_t kTestProgID[] = u"Test.Server";

// A catalog of the shipped folder that also holds the namespace under kTestProgID.
inline std::shared_ptr<Catalog> CatalogWith(std::string_view json) {
  auto catalog = std::make_shared<Catalog>(std::string(OIB_SOURCE_DIR) + "/data/servers");
  catalog->add(kTestProgID, ParseNamespace(json, kTestProgID));
  return catalog;
}

inline std::shared_ptr<OPCServer> NewServer(std::string_view json,
                                            std::shared_ptr<SimulationLog> log = nullptr) {
  return SimulationServerFactory(CatalogWith(json), std::move(log))();
}

// A browser of a connected server over the namespace.
inline std::shared_ptr<OPCBrowser> BrowserOf(std::string_view json,
                                             std::shared_ptr<SimulationLog> log = nullptr) {
  auto server = NewServer(json, std::move(log));
  server->connect(kTestProgID, std::nullopt);
  return server->createBrowser();
}

// The literal of a value, in UTF-8 ("Array(1 To 2)[1&, Empty]").
inline std::string Literal(const platform::Variant& v) {
  return platform::ToUtf8(platform::FormatLiteral(v));
}

// The names of a list, each as its literal unless it is a text.
inline std::vector<std::string> Listed(const std::vector<platform::Variant>& names) {
  std::vector<std::string> result;
  for (const platform::Variant& v : names)
    result.push_back(v.isText() ? platform::ToUtf8(v.asText()) : Literal(v));
  return result;
}

inline std::vector<std::string> Listed(OPCBrowser& browser) { return Listed(*browser.names()); }

}  // namespace automation::testing
