// This file implements the OPC UA server object and the default server creation.
#include "automation/UaServer.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "automation/SimulationServer.h"
#include "automation/UaAddressSpace.h"
#include "automation/UaAddressing.h"
#include "automation/UaBrowser.h"
#include "automation/UaTypeMapping.h"
#include "platform/Convert.h"
#include "platform/Utf.h"

namespace automation {
namespace {

using platform::ComError;
using platform::FromUtf8;
using platform::ToUtf8;
using platform::Variant;

[[noreturn]] void NotConnected() {
  throw ComError::FromHResult(platform::hr::kFail, u"The server is not connected");
}

[[noreturn]] void UnknownItem(const std::u16string& itemID) {
  throw ComError::FromHResult(hr::kUnknownItemID, u"Unknown item ID \"" + itemID + u"\"");
}

// The NodeId a text names: any NodeId text form, "nsu=" resolved through the server's
// namespaces. nullopt for a text that is none or a namespace the server does not have.
std::optional<opcua::NodeId> NodeIdOf(std::string_view text, const NamespaceTable& namespaces) {
  // Malformed text and an unknown namespace both end as nullopt, so that each caller can choose
  // its own answer: an unknown item, a failed Connect, or no other form of the ID.
  try {
    return namespaces.resolve(opcua::ParseExpandedNodeId(text));
  } catch (const ComError&) {
    return std::nullopt;
  }
}

// "ns=2;s=Tank.Level", or with namespaceUris "nsu=<uri>;s=Tank.Level" (namespace 0 keeps "i=85").
std::u16string ItemIDOf(const opcua::NodeId& id, bool namespaceUris,
                        const std::vector<std::string>& namespaces) {
  // An index past the end of the namespace array has no URI to write, so such an ID keeps its
  // "ns=" form; the check also keeps the lookup below within bounds.
  if (!namespaceUris || id.namespaceIndex == 0 || id.namespaceIndex >= namespaces.size())
    return FromUtf8(opcua::ToString(id));
  opcua::ExpandedNodeId expanded{id, namespaces[id.namespaceIndex]};
  // The URI now names the namespace, so the index is cleared and the text carries just one of the
  // two.
  expanded.nodeId.namespaceIndex = 0;
  return FromUtf8(opcua::ToString(expanded));
}

// The property values and statuses of an item, in the order of the IDs; uaValue is property 2.
void FillProperties(const UaAddressSpace::Attributes& a, UaAddressSpace::Value uaValue,
                    const std::vector<int32_t>& ids, Variant& values, Variant& errors) {
  // Both result arrays count from 1, while ids counts from 0; hence the 1 + j where the results
  // are stored.
  auto count = static_cast<int32_t>(ids.size());
  platform::SafeArray v(platform::VarType::Variant, {platform::Bound{1, count}});
  platform::SafeArray e(platform::VarType::Int32, {platform::Bound{1, count}});
  for (int32_t j = 0; j < count; ++j) {
    // Each property starts as Empty with a good status, so a refused attribute only has to set the
    // status, and its value stays Empty.
    Variant value;
    opcua::StatusCode status = opcua::status::kGood;
    switch (ids[static_cast<size_t>(j)]) {
      case 1:
        status = a.typeStatus;
        if (opcua::IsGood(status)) value = Variant::Int16(a.varType);
        break;
      case 5:
        status = a.accessStatus;
        if (opcua::IsGood(status)) value = Variant::Int32(a.accessRights);
        break;
      case 2:
        // An uncertain value is still handed out, with a good status here; its uncertainty shows
        // in property 3. Only a bad status withholds the value.
        status = opcua::IsBad(uaValue.status) ? uaValue.status : opcua::status::kGood;
        if (opcua::IsGood(status)) value = std::move(uaValue.value);
        break;
      case 3:  // the value's quality, from its StatusCode
        value = Variant::Int16(DaQuality(uaValue.status));
        break;
      case 4:  // the value's time, from its SourceTimestamp (Empty when the server gave none)
        if (uaValue.sourceTimestamp != 0) value = Variant::Date(OaDate(uaValue.sourceTimestamp));
        break;
      default:
        // An unknown property ID fails in its own slot and leaves the other properties of the call
        // intact. The HRESULT goes through the StatusCode variable so that one line below stores
        // either kind.
        status = static_cast<opcua::StatusCode>(hr::kInvalidPropertyID);
    }
    v.set(1 + j, std::move(value));
    // The bits are kept as they are: a bad StatusCode has its top bit set and so becomes a
    // negative number, as a failed HRESULT is.
    e.set(1 + j, Variant::Int32(static_cast<int32_t>(status)));
  }
  values = Variant(std::move(v));
  errors = Variant(std::move(e));
}

// Connects; a user whose password was asked for is asked again, a few times, when the server
// refuses it.
std::shared_ptr<opcua::Client> ConnectAsking(const std::string& url, opcua::ClientOptions options,
                                             bool asked) {
  constexpr int kAttempts = 3;
  // The loop has no end condition: it leaves by return or by throw. The first password was asked
  // for before the call, so three attempts mean at most two more questions here.
  for (int attempt = 1;; ++attempt) {
    try {
      return opcua::Client::Connect(url, options);
    } catch (const ComError& e) {
      // A failure reported by the server carries its StatusCode as the error number, which tells a
      // refused user from other faults such as an unreachable host.
      const auto status = static_cast<opcua::StatusCode>(e.number());
      const bool refused = status == opcua::status::kBadUserAccessDenied ||
                           status == opcua::status::kBadIdentityTokenRejected;
      // A password from a file, the environment or the options would be the same on the next
      // attempt, so only one that was asked for is worth another try.
      if (!asked || !refused || attempt == kAttempts) throw;
      std::optional<std::string> again =
          options.security.askPassword(options.security.user.userName, true);
      // When no new password is given, the server's refusal is rethrown, so the caller sees the
      // reason for the failure.
      if (!again) throw;
      options.security.user.password = std::move(*again);
    }
  }
}

// Holds one connection at a time. client_ marks the object as connected: methods test it, directly
// or through space(), before they use namespaces_ or start_, which may be left over from an
// earlier or failed connection. Browsers share the client, the address space and the last item, so
// these can outlive close() and the server object itself.
class UaServer : public OPCServer {
 public:
  UaServer(std::shared_ptr<Catalog> catalog, opcua::ClientOptions options)
      : catalog_(std::move(catalog)), options_(std::move(options)) {}
  ~UaServer() override { close(); }

  void connect(const std::u16string& progID, const std::optional<std::u16string>& node) override {
    // The old connection ends before the new ProgID is resolved, so a failed connect leaves the
    // object disconnected, not on its former server.
    close();
    std::optional<UaTarget> target = FindUaTarget(progID, *catalog_);
    if (!target) throw ComError::FromHResult(platform::hr::kServerNotFound);
    connectTo(*target, node);
  }

  // Connect to a target already resolved, so that a ProgID is resolved (and its file read) once.
  // REQUIRES: not connected.
  void connectTo(const UaTarget& target, const std::optional<std::u16string>& node) {
    // A copy takes the target's timeout, security choices and password, so that nothing of one
    // connection carries over into the next.
    opcua::ClientOptions options = options_;
    // The one timeout of the entry replaces both the request and the connect timeout.
    if (target.timeout) options.requestTimeout = options.connectTimeout = *target.timeout;
    const bool asked = ApplySecurity(target, options.security);
    std::shared_ptr<opcua::Client> client =
        ConnectAsking(EndpointOnNode(target.endpoint, node), std::move(options), asked);
    // The namespace table must be set before startNode runs, because the start node's text is
    // resolved through it.
    namespaces_ = std::make_shared<NamespaceTable>(client->namespaceArray());
    start_ = startNode(*client, target.startNode);
    namespaceUriIds_ = target.namespaceUriIds;
    // Set last: if the start node is refused, client_ is still null and the object counts as
    // disconnected.
    client_ = std::move(client);
  }

  int32_t serverState() override {
    if (!client_) return OPCDisconnected;
    opcua::DataValue state =
        client_->ReadAttribute(opcua::NodeId(0, opcua::ids::kServerStatusState));
    // An empty value gets a default Scalar, so that at(0) is never called without an element.
    const opcua::Scalar first = state.value.size() == 0 ? opcua::Scalar() : state.value.at(0);
    const auto* number = std::get_if<int32_t>(&first);
    // The state is an enumeration, which OPC UA sends as an Int32. A bad status, an array or
    // another type is an error, not a state.
    if (opcua::IsBad(state.status) || state.value.isArray || !number)
      throw failure(state.status, "ServerStatus.State");
    return ToServerState(*number);
  }

  std::shared_ptr<OPCBrowser> createBrowser() override {
    // Asking for a browser starts the reading ahead if nothing has yet; without a connection it
    // throws here.
    std::shared_ptr<UaAddressSpace> space = this->space();
    // The lambda holds shared pointers and a copy of the flag, not this, so a browser can still
    // make item IDs after the server object has closed or gone.
    return std::make_shared<UaBrowser>(space, [client = client_, nsu = namespaceUriIds_,
                                               last = lastItem_, space](const opcua::NodeId& id) {
      std::u16string itemID = ItemIDOf(id, nsu, client->namespaceArray());
      // The ID and its node change under one lock, so nodeOf can't pair one item's ID with another
      // item's node.
      std::lock_guard lock(last->mutex);
      last->itemID = itemID;
      last->node = space->intern(id);
      return itemID;
    });
  }

  void getItemProperties(const std::u16string& itemID, int32_t count,
                         const platform::SafeArray& propertyIDs, Variant& values,
                         Variant& errors) override {
    std::shared_ptr<UaAddressSpace> space = this->space();
    // Count may be less than the number of IDs passed; those beyond it are ignored.
    if (count < 0 || static_cast<size_t>(count) > propertyIDs.size())
      throw ComError::FromHResult(platform::hr::kInvalidArg,
                                  u"Count does not fit the property IDs");
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
      ids.push_back(platform::ToInt32(propertyIDs.elements()[static_cast<size_t>(i)]));
    // The common case first: an ID the browser has just handed out is known with its node. Any
    // other text is parsed, then interned to get an index in the same address space.
    std::optional<UaAddressSpace::Index> index = lastItem_->nodeOf(itemID);
    if (!index) {
      std::optional<opcua::NodeId> node = NodeIdOf(ToUtf8(itemID), *namespaces_);
      if (!node) UnknownItem(itemID);
      index = space->intern(*node);
    }
    // The value, its quality and its timestamp all come from the Value attribute.
    const bool valueAsked =
        std::any_of(ids.begin(), ids.end(), [](int32_t id) { return id >= 2 && id <= 4; });
    UaAddressSpace::Attributes a = space->attributes(
        *index, valueAsked ? UaAddressSpace::ValueUse::Take : UaAddressSpace::ValueUse::Release);
    // Parsing proves only the form of an ID. Whether the node exists shows in the status of its
    // data type, and a missing node fails the whole call, not one property.
    if (a.typeStatus == opcua::status::kBadNodeIdUnknown) UnknownItem(itemID);
    // The address space hands each Value out once: a later ask reads it again.
    UaAddressSpace::Value value;
    if (valueAsked)
      value = a.value ? std::move(*a.value)
                      : UaAddressSpace::ValueOf(client_->ReadAttribute(space->nodeId(*index)));
    // The attributes may be older than a Value read just now, so a node that has since gone can be
    // noticed here first.
    if (value.status == opcua::status::kBadNodeIdUnknown) UnknownItem(itemID);
    FillProperties(a, std::move(value), ids, values, errors);
  }

  void disconnect() override { close(); }

  std::optional<std::u16string> itemIDInOwnForm(const std::u16string& itemID) override {
    // The answer is nullopt when there is nothing to convert: no connection, a text that names no
    // node here, or an ID already in its own form. With URI 2 in the table,
    // "nsu=<uri>;s=Tank.Level" becomes "ns=2;s=Tank.Level" for an entry that uses index IDs. Only
    // the text is converted; the node's existence isn't checked.
    if (!client_) return std::nullopt;
    std::optional<opcua::NodeId> node = NodeIdOf(ToUtf8(itemID), *namespaces_);
    if (!node) return std::nullopt;
    std::u16string own = ItemIDOf(*node, namespaceUriIds_, client_->namespaceArray());
    if (own == itemID) return std::nullopt;
    return own;
  }

  std::optional<OtherEndpointUrl> connectedElsewhere() override {
    // The two URLs are compared as plain text, so another spelling of the same host counts as
    // different.
    if (!client_ || client_->channelUrl() == client_->endpoint().endpointUrl) return std::nullopt;
    return OtherEndpointUrl{FromUtf8(client_->channelUrl()),
                            FromUtf8(client_->endpoint().endpointUrl)};
  }

 private:
  void close() {
    // A new object, not a cleared one: a browser of the old connection goes on writing to the old
    // LastItem, so its indexes, which belong to the old address space, can't reach the next
    // connection.
    lastItem_ = std::make_shared<LastItem>();
    if (client_) client_->Close();
    // Browsers may still share the address space, so dropping this pointer alone would not end the
    // read; it has to be stopped explicitly.
    if (space_) space_->stop();
    space_.reset();
    client_.reset();
  }

  // The address space, read ahead from the first call on.
  std::shared_ptr<UaAddressSpace> space() {
    if (!client_) NotConnected();
    // One address space serves browsers and property reads until close(). The index kept in
    // LastItem has a meaning only within it.
    if (!space_)
      space_ = std::make_shared<UaAddressSpace>(
          client_, start_, UaAddressSpace::LimitsFor(client_->operationLimits()));
    return space_;
  }

  // The start node of the entry, checked to exist, so that a wrong one fails Connect.
  opcua::NodeId startNode(opcua::Client& client, const std::string& text) const {
    std::optional<opcua::NodeId> start = NodeIdOf(text, *namespaces_);
    if (!start)
      throw ComError::FromHResult(platform::hr::kFail,
                                  FromUtf8(client.endpointUrl() + ": the start node \"" + text +
                                           "\" is no NodeId of this server"));
    // Every node has a NodeClass, so a bad status here means that the node is missing or out of
    // reach for this user.
    opcua::DataValue nodeClass = client.ReadAttribute(*start, opcua::attr::kNodeClass);
    if (opcua::IsBad(nodeClass.status))
      throw failure(nodeClass.status, "the start node " + text, client);
    return *start;
  }

  // Needs a connection. startNode runs before client_ is set and therefore uses the overload that
  // takes the client.
  ComError failure(opcua::StatusCode status, const std::string& what) const {
    return failure(status, what, *client_);
  }
  static ComError failure(opcua::StatusCode status, const std::string& what,
                          const opcua::Client& client) {
    // The caller may object to the value although the status is good, such as a server state that
    // is no Int32; an error must not carry a success code then.
    if (!opcua::IsBad(status)) status = opcua::status::kBadUnexpectedError;
    return ComError(static_cast<int32_t>(status), FromUtf8(client.endpointUrl() + ": " + what +
                                                           ": " + opcua::StatusCodeText(status)));
  }

  // The item ID a browser handed out last, with its node: the control asks for the properties of
  // the item whose ID it was just given, and its text need not be parsed and looked up again.
  struct LastItem {
    std::mutex mutex;
    std::u16string itemID;
    UaAddressSpace::Index node = 0;
    std::optional<UaAddressSpace::Index> nodeOf(const std::u16string& id) {
      std::lock_guard lock(mutex);
      if (id != itemID) return std::nullopt;
      return node;
    }
  };

  std::shared_ptr<Catalog> catalog_;
  opcua::ClientOptions options_;
  std::shared_ptr<LastItem> lastItem_ = std::make_shared<LastItem>();
  std::shared_ptr<opcua::Client> client_;
  std::shared_ptr<UaAddressSpace> space_;
  std::shared_ptr<const NamespaceTable> namespaces_;
  opcua::NodeId start_;
  bool namespaceUriIds_ = false;
};

// Chooses the OPC UA or the simulation server at Connect and passes every call on to it.
class DispatchingServer : public OPCServer {
 public:
  DispatchingServer(std::shared_ptr<Catalog> catalog, opcua::ClientOptions options)
      : catalog_(std::move(catalog)),
        options_(std::move(options)),
        simulation_(SimulationServerFactory(catalog_)) {}

  void connect(const std::u16string& progID, const std::optional<std::u16string>& node) override {
    // A faulty catalog entry throws here, before server_ changes, so the server chosen earlier
    // stays in place.
    std::optional<UaTarget> target = FindUaTarget(progID, *catalog_);
    if (!target) {
      // The new server replaces the old one before it connects; if connecting fails, it stays
      // chosen and later calls get its answers as an unconnected server.
      server_ = simulation_();
      server_->connect(progID, node);
      return;
    }
    auto ua = std::make_shared<UaServer>(catalog_, options_);
    server_ = ua;
    // The object is new, so connectTo's precondition holds, and handing over the target avoids
    // resolving the ProgID a second time.
    ua->connectTo(*target, node);
  }
  // Before the first connect there is no server to ask. The state, disconnect and the two optional
  // queries then give a neutral answer, while calls that need a server go through chosen() and
  // throw.
  int32_t serverState() override { return server_ ? server_->serverState() : OPCDisconnected; }
  std::shared_ptr<OPCBrowser> createBrowser() override { return chosen().createBrowser(); }
  void getItemProperties(const std::u16string& itemID, int32_t count,
                         const platform::SafeArray& propertyIDs, Variant& values,
                         Variant& errors) override {
    chosen().getItemProperties(itemID, count, propertyIDs, values, errors);
  }
  void disconnect() override {
    // server_ is kept, so calls after a disconnect still reach the same object and get its own
    // answers.
    if (server_) server_->disconnect();
  }
  std::optional<std::u16string> itemIDInOwnForm(const std::u16string& itemID) override {
    return server_ ? server_->itemIDInOwnForm(itemID) : std::nullopt;
  }
  std::optional<OtherEndpointUrl> connectedElsewhere() override {
    return server_ ? server_->connectedElsewhere() : std::nullopt;
  }

 private:
  OPCServer& chosen() {
    if (!server_) NotConnected();
    return *server_;
  }

  // Must stay declared before simulation_: members are initialized in the order of declaration,
  // and simulation_ is built from catalog_ because the constructor's parameter has been moved
  // from.
  std::shared_ptr<Catalog> catalog_;
  opcua::ClientOptions options_;
  ServerFactory simulation_;
  std::shared_ptr<OPCServer> server_;
};

}  // namespace

// Each call of the factory makes a new, unconnected server; the servers share the catalog, and
// each gets its own copy of the options.
ServerFactory UaServerFactory(std::shared_ptr<Catalog> catalog, opcua::ClientOptions options) {
  return
      [catalog = std::move(catalog), options = std::move(options)]() -> std::shared_ptr<OPCServer> {
        return std::make_shared<UaServer>(catalog, options);
      };
}

ServerFactory DefaultServerFactory(std::shared_ptr<Catalog> catalog, opcua::ClientOptions options) {
  return
      [catalog = std::move(catalog), options = std::move(options)]() -> std::shared_ptr<OPCServer> {
        return std::make_shared<DispatchingServer>(catalog, options);
      };
}

}  // namespace automation
