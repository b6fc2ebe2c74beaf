// This file implements the addressing of OPC UA servers by URL and by catalog entry.
#include "automation/UaAddressing.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "automation/ServerFolders.h"
#include "opcua/EndpointUrl.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace automation {
namespace {

using json = nlohmann::json;
constexpr std::string_view kUrlScheme = "opc.tcp://";
constexpr int kMaxEntryDepth = 16;

// One pass over a file's JSON that keeps nothing: the top-level "kind" text and the deepest
// nesting. A text that is no JSON ends the pass; the simulation server then reports it.
class KindScanner : public nlohmann::json_sax<json> {
 public:
  std::optional<std::string> kind;
  std::optional<std::string> duplicateKey;  // the first top-level key given twice
  int maxDepth = 0;

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool string(string_t& s) override {
    if (depth_ == 1 && kindNext_) kind = s;
    return scalar();
  }
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    kindNext_ = depth_ == 1 && k == "kind";
    if (depth_ == 1 && !topKeys_.insert(k).second && !duplicateKey) duplicateKey = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool scalar() {
    kindNext_ = false;
    return true;
  }
  bool open() {
    kindNext_ = false;
    maxDepth = std::max(maxDepth, ++depth_);
    return depth_ <= kMaxEntryDepth || !kind;  // an entry is shallow; a namespace may be deep
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool kindNext_ = false;
  std::set<std::string> topKeys_;
};

[[noreturn]] void Fault(const std::filesystem::path& file, const std::string& place,
                        const std::string& fault) {
  throw platform::ComError::FromHResult(
      platform::hr::kFail,
      platform::FromUtf8(file.filename().string() + ": " + place + ": " + fault));
}

std::string Text(const json& entry, const char* key, const std::filesystem::path& file) {
  const json& value = entry.at(key);
  if (!value.is_string()) Fault(file, std::string("$.") + key, "expected a text");
  return value.get<std::string>();
}

UaTarget ReadEntry(const json& entry, const std::filesystem::path& file) {
  if (!entry.is_object()) Fault(file, "$", "expected an object");
  UaTarget target;
  for (const auto& [key, value] : entry.items()) {
    std::string place = "$." + key;
    if (key == "kind" || key == "comment") continue;
    if (key == "endpoint") {
      target.endpoint = Text(entry, "endpoint", file);
      if (!IsUaUrl(platform::FromUtf8(target.endpoint)))
        Fault(file, place, "expected an opc.tcp:// URL");
    } else if (key == "startNode") {
      target.startNode = Text(entry, "startNode", file);
    } else if (key == "itemIds") {
      std::string form = Text(entry, "itemIds", file);
      if (form != "nodeid" && form != "nsu") Fault(file, place, "expected \"nodeid\" or \"nsu\"");
      target.namespaceUriIds = form == "nsu";
    } else if (key == "timeout") {
      if (!value.is_number_unsigned() || value.get<uint64_t>() == 0 ||
          value.get<uint64_t>() > 86400000)
        Fault(file, place, "expected milliseconds from 1 to 86400000");
      target.timeout = std::chrono::milliseconds(value.get<uint64_t>());
    } else {
      Fault(file, place, "unknown key");
    }
  }
  if (target.endpoint.empty()) Fault(file, "$", "missing \"endpoint\"");
  return target;
}

std::optional<UaTarget> ReadCatalogEntry(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  KindScanner scanner;
  json::sax_parse(content, &scanner);
  if (scanner.kind != "opcua") return std::nullopt;
  if (scanner.maxDepth > kMaxEntryDepth) Fault(file, "$", "nested too deeply");
  if (scanner.duplicateKey) Fault(file, "$." + *scanner.duplicateKey, "duplicate key");
  json entry = json::parse(content, nullptr, false);
  if (entry.is_discarded()) Fault(file, "$", "not JSON");
  return ReadEntry(entry, file);
}

}  // namespace

bool IsUaUrl(std::u16string_view progID) {
  if (progID.size() < kUrlScheme.size()) return false;
  for (size_t i = 0; i < kUrlScheme.size(); ++i) {
    char16_t c = progID[i];
    if (c >= u'A' && c <= u'Z') c += u'a' - u'A';
    if (c != static_cast<char16_t>(kUrlScheme[i])) return false;
  }
  return true;
}

std::optional<UaTarget> FindUaTarget(std::u16string_view progID, const Catalog& catalog) {
  if (IsUaUrl(progID)) {
    UaTarget target;
    target.endpoint = platform::ToUtf8(progID);
    return target;
  }
  std::optional<ServerFile> file = FindServerFile(catalog.folders(), progID);
  if (!file) return std::nullopt;
  return ReadCatalogEntry(file->path);
}

std::string EndpointOnNode(const std::string& endpoint, const std::optional<std::u16string>& node) {
  try {
    opcua::EndpointUrl url = opcua::ParseEndpointUrl(endpoint);
    if (node) url.host = platform::ToUtf8(*node);
    return url.ToString();
  } catch (const platform::ComError& e) {
    throw platform::ComError::FromHResult(platform::hr::kInvalidArg, e.description());
  }
}

}  // namespace automation
