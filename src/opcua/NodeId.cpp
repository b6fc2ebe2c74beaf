// This file implements NodeId's text form.
#include "opcua/NodeId.h"

#include "platform/ComError.h"

namespace opcua {

bool NodeId::isNull() const { return *this == NodeId(); }
std::string ToString(const NodeId&) { throw platform::ComError(platform::err::kNotImplemented); }
std::string ToString(const ExpandedNodeId&) {
  throw platform::ComError(platform::err::kNotImplemented);
}
NodeId ParseNodeId(std::string_view) { throw platform::ComError(platform::err::kNotImplemented); }
ExpandedNodeId ParseExpandedNodeId(std::string_view) {
  throw platform::ComError(platform::err::kNotImplemented);
}

}  // namespace opcua
