// Which OPC UA server a ProgID names: "opc.tcp://HOST[:PORT][/PATH]" itself, or a catalog entry
// "<ProgID>.json" of the form
//   {"kind": "opcua", "endpoint": "opc.tcp://...", "startNode": "i=85", "itemIds": "nsu",
//    "timeout": 10000}
// ("startNode" default the Objects folder, any NodeId text form; "itemIds" "nodeid" (default)
// or "nsu" for item IDs that name their namespace by URI; "timeout" of each request in
// milliseconds; "comment" allowed; other keys are faults). Security: "security" "best"
// (default), "None", "Sign" or "SignAndEncrypt"; "policy" a policy name; "user" a user name,
// whose password comes from "passwordFile" (a file only its owner may read) or the environment
// variable OIB_UA_PASSWORD; "userCertificate" and "userKey" a user's certificate and private key
// (the key a file only its owner may read); "trustServer" the SHA-256 fingerprint of a server
// certificate trusted for the connection. Relative paths are relative to the entry's folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "automation/Catalog.h"
#include "opcua/NodeId.h"
#include "opcua/Security.h"

namespace automation {

struct UaTarget {
  std::string endpoint;
  std::string startNode = "i=85";
  bool namespaceUriIds = false;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<opcua::SecurityChoice> security;
  std::string policy;
  std::string user;
  std::filesystem::path passwordFile;
  std::filesystem::path userCertificate;
  std::filesystem::path userKey;
  std::string trustServer;  // SHA-256 fingerprint, upper-case hex
};

// The target's security choices applied to options: the endpoint choice and the user. A user
// name's password, unless options hold one, comes from the target's passwordFile, else
// OIB_UA_PASSWORD, else options.askPassword; true when it was asked for. A password or key file
// that others may read, or a user without a password, is E_FAIL saying so.
bool ApplySecurity(const UaTarget& target, opcua::SecurityOptions& options);

// True for a ProgID that begins with "opc.tcp://" (ASCII case ignored).
bool IsUaUrl(std::u16string_view progID);

// The target of a ProgID that names an OPC UA server, std::nullopt for any other (a simulation
// server's ProgID, an unknown one). A catalog entry of kind "opcua" with a fault is E_FAIL with
// the description "<file>: <place>: <fault>".
std::optional<UaTarget> FindUaTarget(std::u16string_view progID, const Catalog& catalog);

// The endpoint URL with its host replaced by the node, as a node names the computer of a DA
// server; a URL that does not parse is E_INVALIDARG naming the URL and the fault.
std::string EndpointOnNode(const std::string& endpoint, const std::optional<std::u16string>& node);

// A server's namespace array, looked up by URI in constant time (a server may have millions).
// Of a URI listed twice the first index counts; URIs past index 65535 name no NodeId.
class NamespaceTable {
 public:
  explicit NamespaceTable(const std::vector<std::string>& uris);
  std::optional<uint16_t> indexOf(const std::string& uri) const;
  // The NodeId an ExpandedNodeId names on this server: its namespace URI resolved, nullopt for
  // another server's node or a namespace this server does not have.
  std::optional<opcua::NodeId> resolve(const opcua::ExpandedNodeId& id) const;

 private:
  std::unordered_map<std::string, uint16_t> index_;
};

}  // namespace automation
