// The OPC automation component as the control uses it: the server object and its browser.
//
// Every failure is a platform::ComError made by ComError::FromHResult from the component's status
// (E_NOTIMPL becomes 445, E_INVALIDARG 5, any other status keeps its signed value).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ComError.h"
#include "platform/Variant.h"

namespace automation {

enum ServerState : int32_t {
  OPCRunning = 1,
  OPCFailed = 2,
  OPCNoconfig = 3,
  OPCSuspended = 4,
  OPCTest = 5,
  OPCDisconnected = 6
};

// Values of OPCBrowser::organization().
inline constexpr int32_t OPCFlat = 2, OPCHierarchical = 1;

// Status codes of the component beyond the common ones of platform::hr.
namespace hr {
inline constexpr int32_t kUnknownItemID = static_cast<int32_t>(0xC0040007u);
inline constexpr int32_t kInvalidPropertyID = static_cast<int32_t>(0xC0040203u);
// E_OUTOFMEMORY: the namespace is larger than a read may hold; the read cannot go on.
inline constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
}  // namespace hr

// One current position in the namespace and one current list of names.
class OPCBrowser {
 public:
  virtual ~OPCBrowser() = default;
  // OPCFlat, OPCHierarchical (or another number a server reports).
  virtual int32_t organization() = 0;
  // Filter of the leaves listed from now on: 0 lists every leaf, otherwise leaves whose access
  // rights share a bit with the filter. Outside 0 to 3 is E_INVALIDARG.
  virtual void putAccessRights(int32_t rights) = 0;
  // The list becomes the branches at the current position.
  virtual void showBranches() = 0;
  // The list becomes the leaves at the current position (false) or every leaf of the namespace.
  virtual void showLeafs(bool flat) = 0;
  // Number of names in the current list.
  virtual int32_t count() = 0;
  // A snapshot of the current list: an enumeration started before a later ShowBranches/ShowLeafs
  // goes on over its own list. Elements are texts unless the server lies.
  virtual std::shared_ptr<const std::vector<platform::Variant>> names() = 0;
  // Into the named branch of the current position; an unknown name is E_INVALIDARG.
  virtual void moveDown(const std::u16string& branch) = 0;
  // Back to the parent; at the root the position stays.
  virtual void moveUp() = 0;
  // The fully qualified ID of a leaf of the current position (after showLeafs(true) also of any
  // leaf of the namespace); an unknown name is E_INVALIDARG.
  virtual std::u16string getItemID(const std::u16string& leaf) = 0;
  // The item's access paths: Empty for none, a text for one, a 1-based Variant array of texts
  // for several.
  virtual platform::Variant getAccessPaths(const std::u16string& itemID) = 0;
};

struct OtherEndpointUrl {
  std::u16string connected;  // the host the user gave, with the endpoint's port and path
  std::u16string named;      // the endpoint's URL as the server describes it
};

class OPCServer {
 public:
  virtual ~OPCServer() = default;
  // node: std::nullopt when no computer is named. Unknown server: hr::kServerNotFound; a node
  // that is not this computer: hr::kRpcUnavailable.
  virtual void connect(const std::u16string& progID, const std::optional<std::u16string>& node) = 0;
  // OPCDisconnected before connect and after disconnect.
  virtual int32_t serverState() = 0;
  // A browser of this connection, at the root with an empty list.
  virtual std::shared_ptr<OPCBrowser> createBrowser() = 0;
  // propertyIDs: the first `count` elements are the IDs. values gets a 1-based Variant array of
  // the values in ID order; errors a 1-based Int32 array (0, or a status per unknown ID, whose
  // value is Empty). An unknown item is hr::kUnknownItemID.
  virtual void getItemProperties(const std::u16string& itemID, int32_t count,
                                 const platform::SafeArray& propertyIDs, platform::Variant& values,
                                 platform::Variant& errors) = 0;
  virtual void disconnect() = 0;
  // The item ID in the form this server hands out, for an ID it understands in another form (an
  // OPC UA server takes "ns=" and "nsu=" alike); std::nullopt when the ID is in that form or
  // names nothing this server has.
  virtual std::optional<std::u16string> itemIDInOwnForm(const std::u16string&) {
    return std::nullopt;
  }
  // When the connection went to another URL than the one the server names for its endpoint (a
  // server behind NAT or a gateway names a host that cannot be reached): both URLs.
  virtual std::optional<OtherEndpointUrl> connectedElsewhere() { return std::nullopt; }
};

// Creates a new server object; a failure to create is ComError 429. Hosts and tests replace it.
using ServerFactory = std::function<std::shared_ptr<OPCServer>()>;

// Creation always fails with 429, as when the component is not installed.
ServerFactory MissingComponentFactory();

}  // namespace automation
