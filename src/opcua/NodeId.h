// Node identifiers of OPC UA (OPC 10000-3 §8.2) and their text form (OPC 10000-6 §5.3.1.10).
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace opcua {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};
  auto operator<=>(const Guid&) const = default;
};

// Opaque bytes; a null ByteString reads as empty.
using ByteString = std::string;

// The four identifier kinds keep their own alternatives, so that an opaque identifier never
// compares equal to a string identifier with the same bytes.
struct OpaqueId {
  ByteString bytes;
  auto operator<=>(const OpaqueId&) const = default;
};

struct NodeId {
  uint16_t namespaceIndex = 0;
  std::variant<uint32_t, std::string, Guid, OpaqueId> identifier{uint32_t{0}};

  NodeId() = default;
  NodeId(uint16_t ns, uint32_t id) : namespaceIndex(ns), identifier(id) {}
  NodeId(uint16_t ns, std::string id) : namespaceIndex(ns), identifier(std::move(id)) {}
  NodeId(uint16_t ns, Guid id) : namespaceIndex(ns), identifier(id) {}
  NodeId(uint16_t ns, OpaqueId id) : namespaceIndex(ns), identifier(std::move(id)) {}

  bool isNull() const;
  auto operator<=>(const NodeId&) const = default;
  bool operator==(const NodeId&) const = default;
};

// A NodeId that may name its namespace by URI (then namespaceIndex is 0) and another server.
struct ExpandedNodeId {
  NodeId nodeId;
  std::string namespaceUri;
  uint32_t serverIndex = 0;
  auto operator<=>(const ExpandedNodeId&) const = default;
  bool operator==(const ExpandedNodeId&) const = default;
};

// A hash of the namespace and the identifier, for tables keyed by NodeId.
struct NodeIdHash {
  size_t operator()(const NodeId& id) const;
};

// "i=2258", "ns=2;s=Tank.Level", "ns=1;g=09087e75-8e5e-499b-954f-f2a9603db28a", "ns=1;b=<base64>".
std::string ToString(const NodeId& id);
// As above, with "svr=N;" and "nsu=<uri>;" in front when set ("nsu=urn:x;s=Tank.Level").
std::string ToString(const ExpandedNodeId& id);

// Parse the text forms above; anything else fails with ComError (BadNodeIdInvalid).
NodeId ParseNodeId(std::string_view text);
ExpandedNodeId ParseExpandedNodeId(std::string_view text);

// Well-known nodes of namespace 0 (OPC 10000-6 Annex A, NodeIds.csv).
namespace ids {
inline constexpr uint32_t kObjectsFolder = 85;
inline constexpr uint32_t kRootFolder = 84;
inline constexpr uint32_t kViewsFolder = 87;
inline constexpr uint32_t kHierarchicalReferences = 33;
inline constexpr uint32_t kHasProperty = 46;
inline constexpr uint32_t kServerNamespaceArray = 2255;
inline constexpr uint32_t kServerStatusState = 2259;
inline constexpr uint32_t kMaxBrowseContinuationPoints = 2735;
inline constexpr uint32_t kMaxNodesPerRead = 11705;
inline constexpr uint32_t kMaxNodesPerBrowse = 11710;
}  // namespace ids

}  // namespace opcua
