// A catalog folder of the test's own for OPC UA catalog entries: a fresh temporary folder,
// removed at the end.
//
//   uapeer::UaCatalog servers;
//   servers.write("UA.Test", R"({"kind": "opcua", "endpoint": "opc.tcp://127.0.0.1:4840"})");
//   auto catalog = std::make_shared<automation::Catalog>(servers.folder());
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace uapeer {

class UaCatalog {
 public:
  UaCatalog() {
    std::string pattern = (std::filesystem::temp_directory_path() / "oib_ua_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("UaCatalog: mkdtemp failed");
    folder_ = pattern;
  }
  UaCatalog(const UaCatalog&) = delete;
  UaCatalog& operator=(const UaCatalog&) = delete;
  ~UaCatalog() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  const std::filesystem::path& folder() const { return folder_; }

  // Writes "<progID>.json" with the text.
  void write(const std::string& progID, std::string_view json) const {
    std::ofstream(folder_ / (progID + ".json"), std::ios::binary) << json;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace uapeer
