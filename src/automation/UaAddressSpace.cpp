// This file implements the background reading of an OPC UA address space.
#include "automation/UaAddressSpace.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "automation/UaTypeMapping.h"
#include "platform/Utf.h"

namespace automation {
namespace {

using opcua::StatusCode;
using platform::ComError;
using namespace std::chrono_literals;

constexpr uint32_t kHasProperty = 46;
constexpr uint32_t kHasSubtype = 45;
constexpr uint32_t kBranchClasses =
    static_cast<uint32_t>(opcua::NodeClass::Object) | static_cast<uint32_t>(opcua::NodeClass::View);
constexpr uint32_t kVariableClass = static_cast<uint32_t>(opcua::NodeClass::Variable);
// The attributes read of every Variable, in this order.
constexpr uint32_t kAttributes[] = {opcua::attr::kDataType, opcua::attr::kValueRank,
                                    opcua::attr::kAccessLevel, opcua::attr::kUserAccessLevel,
                                    opcua::attr::kValue};
constexpr uint8_t kAttributeCount = std::size(kAttributes);
// A server that keeps handing out continuation points without a new reference is lying.
constexpr uint8_t kMaxEmptyPages = 8;
// BadNoContinuationPoints: the node is browsed again, up to this often, with fewer points held.
constexpr uint8_t kMaxRetries = 8;
// BadContinuationPointInvalid: the node is browsed again from its start, up to this often.
constexpr uint8_t kMaxRestarts = 3;

// Objects and Views one Browse asks for at most (beside Variables, which mostly have no
// members): answers of folders decode quickly then, so what a caller waits for comes soon and
// few large answers are held at once.
constexpr uint32_t kBranchesPerBrowse = 100;
// Values read ahead and not yet taken, at most: the reading stays close to its caller, so that
// a whole address space never waits in memory. Past it only what a caller waits for is read.
constexpr uint32_t kMaxValuesAhead = 20000;

// A Value too large to keep for its caller: it is read again when asked for.
bool IsLarge(const opcua::Variant& value) {
  constexpr size_t kLargeArray = 1024;
  constexpr size_t kLargeText = 4096;
  if (value.isArray) return value.size() > kLargeArray;
  const auto* text = value.values.empty() ? nullptr : std::get_if<std::string>(&value.values[0]);
  return text && text->size() > kLargeText;
}

// A reference told apart from the others of one node's list.
size_t ReferenceHash(const opcua::ReferenceDescription& r) {
  // Mixed from the NodeIds' own hashes: no text is made for each reference of a browse.
  const opcua::NodeIdHash hash;
  size_t h = hash(r.nodeId.nodeId);
  h = h * 31 + std::hash<std::string>()(r.nodeId.namespaceUri);
  h = h * 31 + r.nodeId.serverIndex;
  h = h * 31 + hash(r.referenceTypeId);
  return h * 2 + (r.isForward ? 1 : 0);
}

// An identifier of another kind than a number makes get_if return null and never matches.
bool IsNamespaceZero(const opcua::NodeId& id, uint32_t number) {
  const uint32_t* n = std::get_if<uint32_t>(&id.identifier);
  return id.namespaceIndex == 0 && n && *n == number;
}

template <typename T>
std::optional<T> IntegerOf(const opcua::DataValue& value) {
  if (opcua::IsBad(value.status) || value.value.isArray || value.value.size() == 0)
    return std::nullopt;
  return std::visit(
      [](const auto& v) -> std::optional<T> {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) return static_cast<T>(v);
        return std::nullopt;
      },
      value.value.at(0));
}

// A NodeId as the nodes keep it: a numeric identifier in place; the bytes of a string, opaque or
// GUID identifier in a block of the address space's texts, which never moves (a NodeId of its
// own would cost a heap block of its own for every node).
struct StoredId {
  const char* bytes = nullptr;
  uint32_t value = 0;  // the numeric identifier, or the number of bytes
  uint16_t namespaceIndex = 0;
  uint8_t kind = 0;  // the alternative of NodeId::identifier

  opcua::NodeId expand() const {
    switch (kind) {
      case 0:
        return opcua::NodeId(namespaceIndex, value);
      case 1:
        return opcua::NodeId(namespaceIndex, std::string(bytes, value));
      case 2: {
        opcua::Guid guid;
        std::memcpy(&guid, bytes, sizeof guid);
        return opcua::NodeId(namespaceIndex, guid);
      }
      default:
        return opcua::NodeId(namespaceIndex, opcua::OpaqueId{std::string(bytes, value)});
    }
  }

  bool operator==(const opcua::NodeId& id) const {
    if (id.namespaceIndex != namespaceIndex || id.identifier.index() != kind) return false;
    return std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, uint32_t>)
            return v == value;
          else if constexpr (std::is_same_v<T, opcua::Guid>)
            return std::memcmp(&v, bytes, sizeof v) == 0;
          else if constexpr (std::is_same_v<T, std::string>)
            return std::string_view(bytes, value) == v;
          else
            return std::string_view(bytes, value) == v.bytes;
        },
        id.identifier);
  }
};
static_assert(sizeof(StoredId) == 16);

// Blocks of the identifiers' bytes: each is filled up to the room it was made with, so that its
// bytes never move.
constexpr size_t kTextBlock = 1 << 20;

StoredId Store(std::deque<std::string>& texts, const opcua::NodeId& id) {
  StoredId stored{nullptr, 0, id.namespaceIndex, static_cast<uint8_t>(id.identifier.index())};
  std::string_view bytes;
  if (const auto* n = std::get_if<uint32_t>(&id.identifier)) {
    stored.value = *n;
    return stored;
  } else if (const auto* s = std::get_if<std::string>(&id.identifier)) {
    bytes = *s;
  } else if (const auto* g = std::get_if<opcua::Guid>(&id.identifier)) {
    bytes = std::string_view(reinterpret_cast<const char*>(g), sizeof *g);
  } else {
    bytes = std::get<opcua::OpaqueId>(id.identifier).bytes;
  }
  if (texts.empty() || texts.back().capacity() - texts.back().size() < bytes.size())
    texts.emplace_back().reserve(std::max(kTextBlock, bytes.size()));
  std::string& block = texts.back();
  stored.bytes = block.data() + block.size();
  stored.value = static_cast<uint32_t>(bytes.size());
  block.append(bytes);
  return stored;
}

}  // namespace

// The fields stand in the order that packs them: a node of every one of a million Variables.
struct UaAddressSpace::Node {
  static constexpr uint32_t kNoType = UINT32_MAX;
  StoredId id;
  std::u16string name;
  std::vector<Index> children;
  // Variables: the Value, converted, until it is taken.
  std::unique_ptr<Value> value;
  uint32_t nodeClass = 0;  // 0 until a browse meets it
  uint32_t job = 0;        // its children job, once queued
  StatusCode browseStatus = opcua::status::kGood;
  // Variables: what the mapping takes of the attributes as they arrive (the first bad status of
  // DataType and ValueRank, that of AccessLevel, the good ones' values).
  StatusCode typeStatus = opcua::status::kGood;
  StatusCode accessStatus = opcua::status::kGood;
  uint32_t type = kNoType;  // the number of its data type
  int32_t valueRank = 0;    // when hasValueRank
  std::optional<uint8_t> accessLevel, userAccessLevel;
  bool hasValueRank = false;
  bool reached = false;  // met by the browse from the start node
  Stage browse = Stage::Idle;
  Stage read = Stage::Idle;
  uint8_t nextAttribute = 0;  // of kAttributes, the first not yet sent
  uint8_t attributesLeft = kAttributeCount;
};

// Each type is settled once: when its supertype's base is known, or it has none, or its
// supertypes lead back to it (then BaseDataType); until then it waits in its supertype's
// dependents. link leads up the waiting supertypes, shortened as it is walked.
struct UaAddressSpace::DataType {
  opcua::NodeId id;
  Stage browse = Stage::Idle;
  std::optional<uint32_t> parent;  // its supertype
  std::optional<uint32_t> base;    // its built-in base type, once known
  std::optional<uint32_t> link;    // while it waits: a supertype up its chain
  std::vector<uint32_t> dependents;
};

// One of every browsed node, a Variable's for its members included: it keeps in place only what
// a finished job needs.
struct UaAddressSpace::Job {
  enum class Kind : uint8_t { Children, Supertype };
  Job(Kind k, uint32_t t) : target(t), kind(k) {}
  uint32_t target;  // a node or a data type
  Kind kind;
  Stage stage = Stage::Queued;
  uint8_t retries = 0;
  uint8_t restarts = 0;
  uint8_t emptyPages = 0;
  // While the job runs (a finished one keeps nothing of it): its continuation point, its
  // children so far, each once, and every reference so far, as ReferenceHash.
  struct Progress {
    opcua::ByteString point;
    std::unordered_set<Index> members;
    std::unordered_set<size_t> seen;
  };
  std::unique_ptr<Progress> progress;
  Progress& running() {
    if (!progress) progress = std::make_unique<Progress>();
    return *progress;
  }
};

struct UaAddressSpace::Request {
  enum class Kind : uint8_t { Browse, BrowseNext, Read };
  explicit Request(Kind k) : kind(k) {}
  Kind kind;
  std::vector<uint32_t> jobs;
  std::vector<std::pair<Index, uint32_t>> reads;  // node, attribute
  std::future<std::vector<opcua::BrowseResult>> browsed;
  std::future<std::vector<opcua::DataValue>> values;
  // The answer, prepared outside the lock: the Values converted (null: none, or one too large to
  // keep) and the children's names; or why it failed.
  std::vector<opcua::BrowseResult> results;
  std::vector<std::vector<std::u16string>> names;  // by result and reference
  std::vector<opcua::DataValue> answers;
  std::vector<std::unique_ptr<Value>> kept;
  std::exception_ptr failure;
};

UaAddressSpace::UaAddressSpace(std::shared_ptr<opcua::Client> client, opcua::NodeId start,
                               Limits limits)
    : client_(std::move(client)), limits_(limits), namespaces_(client_->namespaceArray()) {
  std::unique_lock lock(mutex_);
  Index root = internLocked(start, static_cast<uint32_t>(opcua::NodeClass::Object));
  nodes_[root].reached = true;
  queueBrowse(root, false);
  lock.unlock();
  worker_ = std::thread([this] { run(); });
}

UaAddressSpace::~UaAddressSpace() { stop(); }

UaAddressSpace::Value UaAddressSpace::ValueOf(const opcua::DataValue& value) {
  if (opcua::IsBad(value.status)) return Value{value.status, {}, value.sourceTimestamp};
  try {
    return Value{opcua::status::kGood, ToVariant(value.value), value.sourceTimestamp};
  } catch (const ComError& e) {
    return Value{static_cast<StatusCode>(e.number()), {}, value.sourceTimestamp};
  }
}

UaAddressSpace::Limits UaAddressSpace::LimitsFor(const opcua::OperationLimits& server) {
  // Our own caps keep each response well below the message size and leave several requests
  // to overlap.
  auto capped = [](uint32_t limit, uint32_t cap) { return limit ? std::min(limit, cap) : cap; };
  // A server limit of 0 means it states none and gives our cap: for browsing, 0 gives 500, 100
  // gives 100 and 1000 gives 500. The continuation point limit passes through uncapped, since
  // browseRequest() reads 0 as no limit.
  return Limits{capped(server.maxNodesPerBrowse, 500), capped(server.maxNodesPerRead, 2500),
                server.maxBrowseContinuationPoints, 4};
}

void UaAddressSpace::stop() {
  {
    // The flag is set under the lock so that no thread can test it, miss the change and then sleep
    // through the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // After the first join the thread is no longer joinable, so the destructor may follow an
  // explicit stop().
  if (worker_.joinable()) worker_.join();
}

// --- Callers ------------------------------------------------------------------------------

std::vector<UaAddressSpace::Child> UaAddressSpace::children(Index node, bool members) {
  std::unique_lock lock(mutex_);
  queueBrowse(node, true);
  waitFor(lock, [&] { return nodes_[node].browse == Stage::Done; });
  const Node& n = nodes_[node];
  if (opcua::IsBad(n.browseStatus)) raiseNodeFailure("Browse", node, n.browseStatus);
  std::vector<Child> result;
  result.reserve(n.children.size());
  for (Index c : n.children)
    result.push_back({c, nodes_[c].name, nodes_[c].nodeClass == kVariableClass});
  if (!members) return result;
  for (const Child& c : result)
    if (c.isVariable) queueBrowse(c.index, true);
  size_t next = 0;  // the children before it are browsed
  waitFor(lock, [&] {
    while (next < result.size() &&
           (!result[next].isVariable || nodes_[result[next].index].browse == Stage::Done))
      ++next;
    return next == result.size();
  });
  for (Child& c : result) {
    const Node& child = nodes_[c.index];
    c.hasMembers = c.isVariable && (opcua::IsBad(child.browseStatus) || !child.children.empty());
  }
  return result;
}

size_t UaAddressSpace::nodeCount() const {
  std::lock_guard lock(mutex_);
  return nodes_.size();
}

std::vector<UaAddressSpace::Child> UaAddressSpace::allVariables() {
  std::unique_lock lock(mutex_);
  // Counts only children jobs. A branch queues the branches below it before its own job is
  // finished, so zero means that nothing found is left to browse.
  waitFor(lock, [&] { return browsesLeft_ == 0; });
  std::vector<Child> result;
  for (Index i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].reached && nodes_[i].nodeClass == kVariableClass)
      result.push_back({i, nodes_[i].name, true});
  return result;
}

opcua::NodeId UaAddressSpace::nodeId(Index node) const {
  std::lock_guard lock(mutex_);
  lastNamed_ = node;
  return nodes_[node].id.expand();
}

UaAddressSpace::Attributes UaAddressSpace::attributes(Index node, ValueUse use) {
  std::unique_lock lock(mutex_);
  queueRead(node, true);
  auto typeKnown = [&] {
    const Node& n = nodes_[node];
    return n.type == Node::kNoType || types_[n.type].base.has_value();
  };
  waitFor(lock, [&] { return nodes_[node].read == Stage::Done && typeKnown(); });
  Node& n = nodes_[node];
  Attributes a;
  if (n.type == Node::kNoType || !n.hasValueRank) {
    a.typeStatus = opcua::IsBad(n.typeStatus) ? n.typeStatus : opcua::status::kBadUnexpectedError;
  } else {
    a.varType = CanonicalVarType(*types_[n.type].base, n.valueRank);
  }
  if (n.accessLevel)
    a.accessRights = AccessRights(*n.accessLevel, n.userAccessLevel);
  else
    a.accessStatus =
        opcua::IsBad(n.accessStatus) ? n.accessStatus : opcua::status::kBadUnexpectedError;
  if (use != ValueUse::Keep && n.value) {
    if (use == ValueUse::Take) a.value = std::move(*n.value);
    n.value.reset();
    --valuesAhead_;
    changed_.notify_all();
  }
  return a;
}

UaAddressSpace::Index UaAddressSpace::intern(const opcua::NodeId& id) {
  std::lock_guard lock(mutex_);
  // A caller mostly asks for the node whose ID it was just given.
  if (lastNamed_ < nodes_.size() && nodes_[lastNamed_].id == id) return lastNamed_;
  return internLocked(id, 0);
}

void UaAddressSpace::waitFor(std::unique_lock<std::mutex>& lock,
                             const std::function<bool()>& ready) {
  changed_.wait(lock, [&] { return ready() || failure_ || stopping_; });
  // What was asked for wins over a failure or a stop, so anything already read can still be had
  // afterwards.
  if (ready()) return;
  if (stopping_) throw ComError::FromHResult(platform::hr::kFail, u"The server is not connected");
  throw *failure_;
}

void UaAddressSpace::raiseNodeFailure(const char* service, Index node, StatusCode status) const {
  auto fault = faults_.find(node);
  throw ComError(
      static_cast<int32_t>(status),
      platform::FromUtf8(client_->endpointUrl() + ": " + service + " of " +
                         opcua::ToString(nodes_[node].id.expand()) + ": " +
                         (fault == faults_.end() ? opcua::StatusCodeText(status) : fault->second)));
}

// --- Shared bookkeeping (under the lock) ----------------------------------------------------

UaAddressSpace::Index UaAddressSpace::internLocked(const opcua::NodeId& id, uint32_t nodeClass) {
  const uint64_t hash = opcua::NodeIdHash()(id);
  std::optional<Index> found = findNode(id, hash);
  if (!found) {
    if (nodes_.size() >= limits_.maxNodes)
      throw ComError::FromHResult(
          hr::kOutOfMemory,
          platform::FromUtf8(client_->endpointUrl() + ": the address space has more than " +
                             std::to_string(limits_.maxNodes) + " nodes; the read stops there"));
    nodes_.emplace_back().id = Store(texts_, id);
    found = static_cast<Index>(nodes_.size() - 1);
    addNode(*found, hash);
  }
  Node& node = nodes_[*found];
  if (nodeClass && !node.nodeClass) node.nodeClass = nodeClass;
  return *found;
}

std::optional<UaAddressSpace::Index> UaAddressSpace::findNode(const opcua::NodeId& id,
                                                              uint64_t hash) const {
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  for (size_t at = (hash >> 32) & mask;; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (slot == 0) return std::nullopt;
    const auto node = static_cast<Index>((slot & 0xFFFFFFFF) - 1);
    if ((slot >> 32) == (hash >> 32) && nodes_[node].id == id) return node;
  }
}

// At most three quarters of the slots are used; the table doubles past that.
void UaAddressSpace::addNode(Index node, uint64_t hash) {
  if ((slotsUsed_ + 1) * 4 > slots_.size() * 3) {
    std::vector<uint64_t> old(std::max<size_t>(1024, slots_.size() * 2));
    old.swap(slots_);
    slotsUsed_ = 0;
    for (uint64_t slot : old)
      if (slot != 0) placeNode(static_cast<Index>((slot & 0xFFFFFFFF) - 1), slot);
  }
  placeNode(node, hash);
}

void UaAddressSpace::placeNode(Index node, uint64_t hash) {
  const size_t mask = slots_.size() - 1;
  size_t at = (hash >> 32) & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = (hash >> 32 << 32) | (uint64_t{node} + 1);
  ++slotsUsed_;
}

void UaAddressSpace::queueBrowse(Index node, bool urgent) {
  Node& n = nodes_[node];
  if (n.browse == Stage::Idle) {
    n.browse = Stage::Queued;
    n.job = static_cast<uint32_t>(jobs_.size());
    jobs_.emplace_back(Job::Kind::Children, node);
    ++browsesLeft_;
    (urgent ? urgentBrowse_ : browseQueue_).push_back(n.job);
  } else if (urgent && n.browse == Stage::Queued) {
    // The job is now in two queues. Whichever entry comes second is dropped by the stage check in
    // browseRequest().
    urgentBrowse_.push_back(n.job);
  } else {
    return;
  }
  changed_.notify_all();
}

void UaAddressSpace::queueRead(Index node, bool urgent) {
  Node& n = nodes_[node];
  if (n.read == Stage::Idle) {
    n.read = Stage::Queued;
    (urgent ? urgentRead_ : readQueue_).push_back(node);
  } else if (urgent && n.read == Stage::Queued) {
    urgentRead_.push_back(node);
  } else {
    return;
  }
  changed_.notify_all();
}

uint32_t UaAddressSpace::dataTypeOf(const opcua::NodeId& id) {
  auto [it, added] = typeOf_.try_emplace(id, static_cast<uint32_t>(types_.size()));
  if (!added) return it->second;
  DataType& type = types_.emplace_back();
  type.id = id;
  const uint32_t* number = std::get_if<uint32_t>(&id.identifier);
  if (id.namespaceIndex == 0 && number && IsTerminalDataType(*number)) {
    type.base = *number;
  } else {
    type.browse = Stage::Queued;
    jobs_.emplace_back(Job::Kind::Supertype, it->second);
    urgentBrowse_.push_back(static_cast<uint32_t>(jobs_.size() - 1));
  }
  return it->second;
}

void UaAddressSpace::settleType(uint32_t type, uint32_t base) {
  std::vector<uint32_t> pending{type};
  while (!pending.empty()) {
    DataType& t = types_[pending.back()];
    pending.pop_back();
    if (t.base) continue;
    t.base = base;
    t.link.reset();
    pending.insert(pending.end(), t.dependents.begin(), t.dependents.end());
    t.dependents = {};
  }
}

// A type's base is its supertype's; a type without one, or on a cycle of supertypes, is
// BaseDataType.
void UaAddressSpace::typeBrowsed(uint32_t type) {
  DataType& t = types_[type];
  if (t.base) return;
  if (!t.parent) return settleType(type, kBaseDataType);
  const uint32_t parent = *t.parent;
  if (types_[parent].base) return settleType(type, *types_[parent].base);
  auto waiting = [&](uint32_t x) { return !types_[x].base && types_[x].link.has_value(); };
  uint32_t top = parent;
  while (waiting(top)) top = *types_[top].link;
  for (uint32_t x = parent; waiting(x) && *types_[x].link != top;)
    x = std::exchange(*types_[x].link, top);
  if (top == type) return settleType(type, kBaseDataType);
  if (types_[top].base) return settleType(type, *types_[top].base);
  t.link = parent;
  types_[parent].dependents.push_back(type);
}

// --- The worker ------------------------------------------------------------------------------

void UaAddressSpace::run() {
  std::deque<Request> flight;
  // A request that could not be sent: the requests in flight tell why first.
  std::optional<ComError> sendFailure;
  std::unique_lock lock(mutex_);
  while (!stopping_ && !failure_) {
    while (!sendFailure && flight.size() < limits_.requestsInFlight) {
      std::optional<Request> request = nextRequest();
      if (!request) break;
      lock.unlock();
      try {
        send(*request);
      } catch (const ComError& e) {
        sendFailure = e;
      }
      lock.lock();
      if (!sendFailure) flight.push_back(std::move(*request));
    }
    if (flight.empty()) {
      if (sendFailure) {
        fail(*sendFailure);
        break;
      }
      changed_.notify_all();
      changed_.wait(lock, [&] { return stopping_ || hasWork(); });
      continue;
    }
    lock.unlock();
    bool ready = waitReady(flight.front());
    if (ready) prepare(flight.front());
    lock.lock();
    if (!ready) break;
    try {
      absorb(flight.front());
    } catch (const ComError& e) {
      fail(e);
    }
    Request done = std::move(flight.front());
    flight.pop_front();
    changed_.notify_all();
    // The decoded answer is let go outside the lock.
    lock.unlock();
    done = Request(done.kind);
    lock.lock();
  }
  changed_.notify_all();
}

bool UaAddressSpace::hasWork() const {
  return !continueQueue_.empty() || !urgentBrowse_.empty() || !browseQueue_.empty() ||
         !retryReads_.empty() || !urgentRead_.empty() ||
         (!readQueue_.empty() && valuesAhead_ < kMaxValuesAhead);
}

bool UaAddressSpace::waitReady(Request& request) {
  auto ready = [&] {
    return request.kind == Request::Kind::Read
               ? request.values.wait_for(20ms) == std::future_status::ready
               : request.browsed.wait_for(20ms) == std::future_status::ready;
  };
  // Waits in steps of 20 ms because a future cannot be woken by changed_; this bounds how long
  // stop() waits here.
  while (!ready())
    if (stopping_) return false;
  return true;
}

void UaAddressSpace::fail(ComError failure) {
  // Only the first failure is kept, as later ones tend to follow from it.
  if (!failure_) failure_ = std::move(failure);
  changed_.notify_all();
}

std::optional<UaAddressSpace::Request> UaAddressSpace::nextRequest() {
  // Continuations go first: each holds a continuation point until its job ends, and those points
  // limit how many new browses may start.
  if (!continueQueue_.empty()) {
    Request request(Request::Kind::BrowseNext);
    while (!continueQueue_.empty() && request.jobs.size() < limits_.nodesPerBrowse) {
      request.jobs.push_back(continueQueue_.front());
      continueQueue_.pop_front();
    }
    return request;
  }
  if (auto request = browseRequest(true)) return request;
  if (auto request = readRequest(true)) return request;
  // Without urgent work, browses and reads take turns, and each falls back on the other when its
  // own queue gives nothing.
  lastWasBrowse_ = !lastWasBrowse_;
  if (lastWasBrowse_) {
    if (auto request = browseRequest(false)) return request;
    return readRequest(false);
  }
  if (auto request = readRequest(false)) return request;
  return browseRequest(false);
}

std::optional<UaAddressSpace::Request> UaAddressSpace::browseRequest(bool urgentOnly) {
  uint32_t room = limits_.nodesPerBrowse;
  if (limits_.continuationPoints)
    room = std::min(room,
                    limits_.continuationPoints - std::min(heldPoints_, limits_.continuationPoints));
  Request request(Request::Kind::Browse);
  uint32_t branches = 0;  // of the nodes taken, those that are no Variable
  for (std::deque<uint32_t>* queue : {&urgentBrowse_, &browseQueue_}) {
    // What a caller waits for goes first; the rest of the batch is filled with work queued
    // ahead, since a round trip costs about the same for one node as for many.
    if (urgentOnly && queue == &browseQueue_ && request.jobs.empty()) break;
    while (!queue->empty() && request.jobs.size() < room && branches < kBranchesPerBrowse) {
      uint32_t job = queue->front();
      queue->pop_front();
      if (jobs_[job].stage != Stage::Queued) continue;
      jobs_[job].stage = Stage::Sent;
      request.jobs.push_back(job);
      const Job& j = jobs_[job];
      if (j.kind != Job::Kind::Children || nodes_[j.target].nodeClass != kVariableClass) ++branches;
    }
  }
  if (request.jobs.empty()) return std::nullopt;
  heldPoints_ += static_cast<uint32_t>(request.jobs.size());
  return request;
}

std::optional<UaAddressSpace::Request> UaAddressSpace::readRequest(bool urgentOnly) {
  Request request(Request::Kind::Read);
  if (!urgentOnly && retryReads_.empty() && valuesAhead_ >= kMaxValuesAhead) return std::nullopt;
  while (!retryReads_.empty() && request.reads.size() < limits_.nodesPerRead) {
    request.reads.push_back(retryReads_.front());
    retryReads_.pop_front();
  }
  for (std::deque<Index>* queue : {&urgentRead_, &readQueue_}) {
    if (urgentOnly && queue == &readQueue_ && request.reads.empty()) break;  // as for browses
    while (!queue->empty() && request.reads.size() < limits_.nodesPerRead) {
      Node& node = nodes_[queue->front()];
      if (node.read != Stage::Queued) {
        queue->pop_front();
        continue;
      }
      while (node.nextAttribute < kAttributeCount && request.reads.size() < limits_.nodesPerRead)
        request.reads.emplace_back(queue->front(), kAttributes[node.nextAttribute++]);
      if (node.nextAttribute == kAttributeCount) {
        node.read = Stage::Sent;
        ++valuesAhead_;
        queue->pop_front();
      }
    }
  }
  if (request.reads.empty()) return std::nullopt;
  return request;
}

// Builds the request's messages under the lock's protection of what it reads, then sends it.
void UaAddressSpace::send(Request& request) {
  std::vector<opcua::BrowseDescription> browse;
  std::vector<opcua::ByteString> points;
  // The bytes of a stored NodeId never move, so the reads make their NodeIds after the lock.
  std::vector<StoredId> reads;
  {
    std::lock_guard lock(mutex_);
    for (uint32_t number : request.jobs) {
      const Job& job = jobs_[number];
      if (request.kind == Request::Kind::BrowseNext) {
        points.push_back(job.progress->point);  // set when the job was continued
      } else if (job.kind == Job::Kind::Children) {
        opcua::BrowseDescription d;
        d.nodeId = nodes_[job.target].id.expand();
        d.nodeClassMask = kBranchClasses | kVariableClass;
        d.resultMask = opcua::result_mask::kReferenceType | opcua::result_mask::kIsForward |
                       opcua::result_mask::kNodeClass | opcua::result_mask::kBrowseName;
        browse.push_back(std::move(d));
      } else {
        opcua::BrowseDescription d;
        d.nodeId = types_[job.target].id;
        d.direction = opcua::BrowseDirection::Inverse;
        d.referenceTypeId = opcua::NodeId(0, kHasSubtype);
        d.includeSubtypes = false;
        d.resultMask = opcua::result_mask::kNodeClass;
        browse.push_back(std::move(d));
      }
    }
    reads.reserve(request.reads.size());
    for (const auto& read : request.reads) reads.push_back(nodes_[read.first].id);
  }
  switch (request.kind) {
    case Request::Kind::Browse:
      request.browsed = client_->Browse(std::move(browse), 0);
      break;
    case Request::Kind::BrowseNext:
      request.browsed = client_->BrowseNext(std::move(points), false);
      break;
    case Request::Kind::Read: {
      std::vector<opcua::ReadValueId> values(reads.size());
      for (size_t i = 0; i < reads.size(); ++i) {
        values[i].nodeId = reads[i].expand();
        values[i].attributeId = request.reads[i].second;
      }
      request.values = client_->Read(std::move(values));
      break;
    }
  }
}

// Outside the lock: takes the answer and converts what the nodes keep of it.
void UaAddressSpace::prepare(Request& request) {
  try {
    if (request.kind == Request::Kind::Read) {
      request.answers = request.values.get();
      request.kept.resize(request.answers.size());
      for (size_t i = 0; i < request.answers.size() && i < request.reads.size(); ++i)
        if (request.reads[i].second == opcua::attr::kValue && !IsLarge(request.answers[i].value))
          request.kept[i] = std::make_unique<Value>(ValueOf(request.answers[i]));
    } else {
      request.results = request.browsed.get();
      request.names.resize(request.results.size());
      for (size_t i = 0; i < request.results.size(); ++i)
        for (const opcua::ReferenceDescription& reference : request.results[i].references)
          request.names[i].push_back(platform::FromUtf8(reference.browseName.name));
    }
  } catch (...) {
    request.failure = std::current_exception();
  }
}

// Takes in the answer to a request (under the lock); a failed request fails the reading.
void UaAddressSpace::absorb(Request& request) {
  std::string service = request.kind == Request::Kind::Read ? "Read" : "Browse";
  try {
    if (request.failure) std::rethrow_exception(request.failure);
    if (request.kind == Request::Kind::Read)
      absorbReads(request);
    else
      absorbBrowse(request);
  } catch (const ComError& e) {
    const size_t size =
        request.kind == Request::Kind::Read ? request.reads.size() : request.jobs.size();
    if (e.number() != static_cast<int32_t>(opcua::status::kBadTooManyOperations) || size < 2) throw;
    retryRequest(request);
  } catch (const std::exception& e) {
    throw ComError::FromHResult(
        platform::hr::kFail,
        platform::FromUtf8(client_->endpointUrl() + ": " + service + ": " + e.what()));
  }
}

// BadTooManyOperations: the server takes fewer nodes per request than it states, so the nodes
// go again in halves.
void UaAddressSpace::retryRequest(Request& request) {
  if (request.kind == Request::Kind::Read) {
    limits_.nodesPerRead =
        std::min<uint32_t>(limits_.nodesPerRead, static_cast<uint32_t>(request.reads.size() / 2));
    retryReads_.insert(retryReads_.begin(), request.reads.begin(), request.reads.end());
    return;
  }
  limits_.nodesPerBrowse =
      std::min<uint32_t>(limits_.nodesPerBrowse, static_cast<uint32_t>(request.jobs.size() / 2));
  if (request.kind == Request::Kind::BrowseNext) {
    continueQueue_.insert(continueQueue_.begin(), request.jobs.begin(), request.jobs.end());
    return;
  }
  heldPoints_ -= static_cast<uint32_t>(request.jobs.size());
  for (uint32_t number : request.jobs) jobs_[number].stage = Stage::Queued;
  urgentBrowse_.insert(urgentBrowse_.begin(), request.jobs.begin(), request.jobs.end());
}

void UaAddressSpace::absorbBrowse(Request& request) {
  std::vector<opcua::BrowseResult>& results = request.results;
  if (results.size() != request.jobs.size())
    throw ComError::FromHResult(
        platform::hr::kFail, platform::FromUtf8(client_->endpointUrl() + ": Browse answered " +
                                                std::to_string(results.size()) + " results for " +
                                                std::to_string(request.jobs.size()) + " nodes"));
  const bool next = request.kind == Request::Kind::BrowseNext;
  for (size_t i = 0; i < results.size(); ++i) {
    const uint32_t number = request.jobs[i];
    Job& job = jobs_[number];
    opcua::BrowseResult& result = results[i];
    if (opcua::IsBad(result.status)) {
      --heldPoints_;
      if (result.status == opcua::status::kBadNoContinuationPoints && !next &&
          job.retries++ < kMaxRetries) {
        // Fewer points held from now on: as many as are held now, at least one.
        uint32_t allowed = limits_.continuationPoints ? limits_.continuationPoints : UINT32_MAX;
        limits_.continuationPoints = std::max(1u, std::min(allowed, heldPoints_));
        job.stage = Stage::Queued;
        browseQueue_.push_front(number);
        continue;
      }
      if (result.status == opcua::status::kBadContinuationPointInvalid && next &&
          restartJob(number))
        continue;
      failJob(job, result.status, opcua::StatusCodeText(result.status));
      continue;
    }
    size_t added = 0;
    for (size_t r = 0; r < result.references.size(); ++r) {
      const opcua::ReferenceDescription& reference = result.references[r];
      added += job.running().seen.insert(ReferenceHash(reference)).second;
      if (job.kind == Job::Kind::Children) {
        addChild(job.target, reference, std::move(request.names[i][r]));
      } else if (!types_[job.target].parent) {
        if (std::optional<opcua::NodeId> parent = namespaces_.resolve(reference.nodeId))
          types_[job.target].parent = dataTypeOf(*parent);
      }
    }
    bool more = !result.continuationPoint.empty();
    job.emptyPages = added ? 0 : static_cast<uint8_t>(job.emptyPages + 1);
    // Servers may hand out the same point for each page of a node; only with nothing new is
    // it a server that repeats itself.
    if (more && next && !added && result.continuationPoint == job.running().point) {
      --heldPoints_;
      failJob(job, opcua::status::kBadContinuationPointInvalid,
              "the server handed back the continuation point it was given with no new "
              "reference, so the list cannot be completed");
    } else if (more && job.emptyPages > kMaxEmptyPages) {
      --heldPoints_;
      failJob(job, opcua::status::kBadContinuationPointInvalid,
              "the server sent " + std::to_string(job.emptyPages) +
                  " pages in a row without a new reference, so the list cannot be completed");
    } else if (more && job.running().seen.size() > limits_.maxNodes) {
      // References the tree does not show (methods, say) are counted too, so that a server
      // without end cannot fill the memory with them.
      --heldPoints_;
      failJob(job, opcua::status::kBadContinuationPointInvalid,
              "the server lists more than " + std::to_string(limits_.maxNodes) +
                  " references for the node");
    } else if (more) {
      job.running().point = std::move(result.continuationPoint);
      continueQueue_.push_back(number);
    } else {
      --heldPoints_;
      finishJob(job);
    }
  }
}

// BadContinuationPointInvalid: the server forgot the point, so the node is browsed again from
// its start; false once that has been tried often enough.
bool UaAddressSpace::restartJob(uint32_t number) {
  Job& job = jobs_[number];
  if (job.restarts++ >= kMaxRestarts) return false;
  job.progress.reset();
  job.emptyPages = 0;
  if (job.kind == Job::Kind::Children)
    nodes_[job.target].children.clear();
  else
    types_[job.target].parent.reset();
  job.stage = Stage::Queued;
  urgentBrowse_.push_front(number);
  return true;
}

void UaAddressSpace::failJob(Job& job, StatusCode status, std::string fault) {
  if (job.kind == Job::Kind::Children) {
    nodes_[job.target].browseStatus = status;
    faults_[job.target] = std::move(fault);
  }
  finishJob(job);
}

void UaAddressSpace::addChild(Index parent, const opcua::ReferenceDescription& reference,
                              std::u16string name) {
  const auto nodeClass = static_cast<uint32_t>(reference.nodeClass);
  if (!reference.isForward || IsNamespaceZero(reference.referenceTypeId, kHasProperty) ||
      !(nodeClass & (kBranchClasses | kVariableClass)))
    return;
  std::optional<opcua::NodeId> id = namespaces_.resolve(reference.nodeId);
  if (!id) return;
  Index child = internLocked(*id, nodeClass);
  Job& job = jobs_[nodes_[parent].job];
  if (!job.running().members.insert(child).second) return;
  nodes_[parent].children.push_back(child);
  Node& node = nodes_[child];
  if (node.reached) return;
  node.reached = true;
  node.name = std::move(name);
  if (node.nodeClass == kVariableClass) queueRead(child, false);
  queueBrowse(child, false);  // a Variable for its members
}

void UaAddressSpace::finishJob(Job& job) {
  job.stage = Stage::Done;
  job.progress.reset();
  if (job.kind == Job::Kind::Children) {
    nodes_[job.target].browse = Stage::Done;
    --browsesLeft_;
  } else {
    types_[job.target].browse = Stage::Done;
    typeBrowsed(job.target);
  }
}

void UaAddressSpace::absorbReads(Request& request) {
  const std::vector<opcua::DataValue>& values = request.answers;
  if (values.size() != request.reads.size())
    throw ComError::FromHResult(
        platform::hr::kFail,
        platform::FromUtf8(client_->endpointUrl() + ": Read answered " +
                           std::to_string(values.size()) + " values for " +
                           std::to_string(request.reads.size()) + " attributes"));
  for (size_t i = 0; i < values.size(); ++i) {
    auto [index, attribute] = request.reads[i];
    Node& node = nodes_[index];
    size_t slot = std::find(std::begin(kAttributes), std::end(kAttributes), attribute) -
                  std::begin(kAttributes);
    keep(node, slot, values[i], std::move(request.kept[i]));
    if (--node.attributesLeft == 0) node.read = Stage::Done;
  }
}

// Keeps of an attribute what the mapping takes, so that no decoded value outlives its answer but
// the Value, converted (kept); a Value too large to keep (none kept) is read again when asked for.
void UaAddressSpace::keep(Node& node, size_t slot, const opcua::DataValue& value,
                          std::unique_ptr<Value> kept) {
  if (slot == kAttributeCount - 1) {
    if (kept)
      node.value = std::move(kept);
    else
      --valuesAhead_;
    return;
  }
  // DataType's status goes before ValueRank's, whichever came first.
  if (slot == 0 || (slot == 1 && !opcua::IsBad(node.typeStatus))) node.typeStatus = value.status;
  if (slot == 2) node.accessStatus = value.status;
  switch (slot) {
    case 0:
      if (!opcua::IsBad(value.status) && !value.value.isArray && !value.value.values.empty())
        if (const auto* type = std::get_if<opcua::NodeId>(&value.value.values.front()))
          node.type = dataTypeOf(*type);
      break;
    case 1: {
      const std::optional<int32_t> rank = IntegerOf<int32_t>(value);
      node.hasValueRank = rank.has_value();
      node.valueRank = rank.value_or(0);
      break;
    }
    case 2:
      node.accessLevel = IntegerOf<uint8_t>(value);
      break;
    default:
      node.userAccessLevel = IntegerOf<uint8_t>(value);
  }
}

}  // namespace automation
