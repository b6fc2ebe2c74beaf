// This file implements the simulation server object and its factories.
#include "automation/SimulationServer.h"

#include <unistd.h>

#include <climits>

#include "automation/ItemLookup.h"
#include "automation/SimulationBrowser.h"
#include "automation/UaTypeMapping.h"
#include "platform/AsciiCase.h"
#include "platform/ComError.h"
#include "platform/Convert.h"
#include "platform/Utf.h"

namespace automation {
namespace {

using platform::ComError;
using platform::Variant;

// The value of one property of an item, and its status.
std::pair<Variant, int32_t> Property(const Item& item, int32_t id) {
  // The item's own properties are searched first, so they override the built-in IDs below. If an
  // ID is listed twice, the first entry wins.
  for (const auto& [pid, value] : item.properties)
    if (pid == id) return {value, 0};
  switch (id) {
    case 1:
      return {Variant::Int16(static_cast<int16_t>(item.dataType)), 0};
    case 2:
      return {item.value, 0};
    case 3:  // a simulated value is always good
      return {Variant::Int16(0xC0), 0};
    case 4:  // ... and current
      return {Variant::Date(OaDate(opcua::DateTimeNow())), 0};
    case 5:
      return {Variant::Int32(item.accessRights), 0};
    default:
      // An unknown ID does not fail the call. It gives an Empty value and a status that ends up in
      // the errors array.
      return {Variant(), hr::kInvalidPropertyID};
  }
}

// The IDs 1, 2 and 5 become "[1,2,5]", and no IDs become "[]".
std::string IDList(const std::vector<int32_t>& ids) {
  std::string s = "[";
  for (size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + std::to_string(ids[i]);
  return s + "]";
}

// State of one connection. The namespace and its lookup are replaced together on connect and
// shared with the browsers created from them, so an older browser keeps its own pair after a
// reconnect.
class SimulationServer : public OPCServer {
 public:
  SimulationServer(std::shared_ptr<Catalog> catalog, std::shared_ptr<SimulationLog> log)
      : catalog_(std::move(catalog)), log_(std::move(log)) {}

  void connect(const std::u16string& progID, const std::optional<std::u16string>& node) override {
    // Recorded before any check, so failed calls are logged too. An absent node gives
    // "Connect(A)", an empty one "Connect(A,)".
    record("Connect(" + platform::ToUtf8(progID) + (node ? "," + platform::ToUtf8(*node) : "") +
           ")");
    if (node && !IsLocalNode(*node)) throw ComError::FromHResult(platform::hr::kRpcUnavailable);
    std::shared_ptr<const Namespace> ns = catalog_->open(progID);
    // Everything that can refuse the connection comes before the members change, so a failed
    // connect leaves an earlier connection as it was.
    RaiseIfFaulty(ns->behaviour().faults, Operation::Connect);
    ns_ = std::move(ns);
    items_ = std::make_shared<ItemLookup>(ns_);
    connected_ = true;
    run_ = 0;
    readsInRun_ = 0;
  }

  int32_t serverState() override {
    record("ServerState");
    // A read without a connection uses up nothing of the state sequence.
    if (!connected_) return OPCDisconnected;
    RaiseIfFaulty(ns_->behaviour().faults, Operation::ServerState);
    const std::vector<StateRun>& runs = ns_->behaviour().states;
    const StateRun& run = runs.at(run_);
    // The run was picked before this step, so the read that completes it still gives its state.
    // With runs of state 1 twice and state 2 once, the reads give 1, 1, 2, 2 and so on. A run with
    // times 0 still gives one read.
    if (++readsInRun_ >= run.times && run_ + 1 < runs.size()) {
      ++run_;
      readsInRun_ = 0;
    }
    // Thrown after the position has moved on, so a failing read counts as one of its run.
    if (run.fault) throw ComError::FromHResult(run.fault->hresult, run.fault->description);
    return run.state;
  }

  std::shared_ptr<OPCBrowser> createBrowser() override {
    record("CreateBrowser");
    requireConnection(Operation::CreateBrowser);
    return std::make_shared<SimulationBrowser>(ns_, items_, log_);
  }

  void getItemProperties(const std::u16string& itemID, int32_t count,
                         const platform::SafeArray& propertyIDs, Variant& values,
                         Variant& errors) override {
    bool countFits = count >= 0 && static_cast<size_t>(count) <= propertyIDs.size();
    ids_.clear();
    if (log_) {
      for (int32_t i = 0; countFits && i < count; ++i) {
        const Variant& id = propertyIDs.elements()[static_cast<size_t>(i)];
        // An ID that is not an integer is logged as INT32_MIN, because the conversion that may
        // reject it comes only after the call is recorded.
        ids_.push_back(id.isInteger() ? static_cast<int32_t>(id.asInteger()) : INT32_MIN);
      }
      record("GetItemProperties(" + platform::ToUtf8(itemID) + "," + IDList(ids_) + ")");
    }
    // Checks run in a fixed order: connection and injected server fault, count, ID conversion,
    // item, then the item's own fault. The first that fails decides the status.
    requireConnection(Operation::GetItemProperties);
    if (!countFits)
      throw ComError::FromHResult(platform::hr::kInvalidArg,
                                  u"Count does not fit the property IDs");
    ids_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      ids_[static_cast<size_t>(i)] =
          platform::ToInt32(propertyIDs.elements()[static_cast<size_t>(i)]);
    std::optional<Namespace::Handle> leaf = items_->find(itemID);
    if (!leaf)
      throw ComError::FromHResult(hr::kUnknownItemID, u"Unknown item ID \"" + itemID + u"\"");
    Item item = ns_->attributes(*leaf);
    RaiseIfFaulty(item.faults, Operation::GetItemProperties);
    values = propertyValues(item, ids_, errors);
  }

  void disconnect() override {
    record("Disconnect");
    // An injected fault leaves the server connected. The namespace outlives a disconnect, so a
    // repeated call meets the same fault.
    if (ns_) RaiseIfFaulty(ns_->behaviour().faults, Operation::Disconnect);
    connected_ = false;
  }

 private:
  void record(std::string entry) {
    if (log_) log_->add(std::move(entry));
  }

  void requireConnection(Operation op) const {
    // This test must come first: before the first connect there is no namespace to read faults
    // from.
    if (!connected_)
      throw ComError::FromHResult(platform::hr::kFail, u"The server is not connected");
    RaiseIfFaulty(ns_->behaviour().faults, op);
  }

  // The values array (1-based unless the item lies about it) and the errors array.
  static Variant propertyValues(const Item& item, const std::vector<int32_t>& ids,
                                Variant& errors) {
    auto count = static_cast<int32_t>(ids.size());
    int32_t lower = item.valuesLowerBound.value_or(1);
    int32_t size = item.valuesCount.value_or(count);
    platform::SafeArray values(platform::VarType::Variant, {platform::Bound{lower, size}});
    std::vector<Variant> status;
    status.reserve(static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j) {
      auto [value, error] = Property(item, ids[static_cast<size_t>(j)]);
      // With IDs 1 and 2 and a valuesCount of 1, only the first value is stored, while the errors
      // array still gets two entries. With a lower bound of 0 the values go to indexes 0 and 1.
      if (j < size) values.set(lower + j, std::move(value));
      status.push_back(Variant::Int32(error));
    }
    errors = Variant(platform::SafeArray::FromElements(
        platform::VarType::Int32, {platform::Bound{1, count}}, std::move(status)));
    return Variant(std::move(values));
  }

  std::shared_ptr<Catalog> catalog_;
  std::shared_ptr<SimulationLog> log_;
  std::shared_ptr<const Namespace> ns_;
  std::shared_ptr<ItemLookup> items_;  // of ns_
  // The property IDs of the call, kept between calls: one list for the whole read, not one per
  // item.
  std::vector<int32_t> ids_;
  bool connected_ = false;
  size_t run_ = 0;           // the current run of the state sequence
  uint64_t readsInRun_ = 0;  // reads already given from it
};

}  // namespace

bool IsLocalNode(std::u16string_view node) {
  // The zeroed buffer is one byte longer than the size passed on, so the name stays terminated
  // even if it is cut off.
  char host[HOST_NAME_MAX + 1] = {};
  std::string name = gethostname(host, sizeof host - 1) == 0 ? host : "";
  // Both forms of the host name count: for "pc7.example" also "pc7". Without a dot the label is
  // the whole name.
  std::string label = name.substr(0, name.find('.'));
  // An empty node means this computer. If the host name cannot be read, only these fixed names
  // match.
  for (std::string_view local : {std::string_view(), std::string_view("localhost"),
                                 std::string_view("127.0.0.1"), std::string_view("::1")})
    if (platform::AsciiEqualsIgnoringCase(node, local)) return true;
  return (!name.empty() && platform::AsciiEqualsIgnoringCase(node, name)) ||
         (!label.empty() && platform::AsciiEqualsIgnoringCase(node, label));
}

ServerFactory SimulationServerFactory() {
  return SimulationServerFactory(std::make_shared<Catalog>());
}

ServerFactory SimulationServerFactory(std::shared_ptr<Catalog> catalog,
                                      std::shared_ptr<SimulationLog> log) {
  // Each call makes a separate server with its own connection state, while all servers of one
  // factory share the catalog and the log.
  return [catalog = std::move(catalog), log = std::move(log)]() -> std::shared_ptr<OPCServer> {
    return std::make_shared<SimulationServer>(catalog, log);
  };
}

}  // namespace automation
