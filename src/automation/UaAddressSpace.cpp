// This file implements the background reading of an OPC UA address space.
#include "automation/UaAddressSpace.h"

#include <algorithm>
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
// Node::raw is indexed by position in kAttributes. attributes() and absorbReads() use those
// positions as plain numbers, so a change of the order above has to be made there too.
constexpr uint8_t kAttributeCount = std::size(kAttributes);
// A server that keeps handing out continuation points without references is lying.
constexpr uint8_t kMaxEmptyPages = 8;
// BadNoContinuationPoints: the node is browsed again, up to this often.
constexpr uint8_t kMaxRetries = 3;

std::string Key(const opcua::NodeId& id) { return opcua::ToString(id); }

// An identifier of another kind than a number makes get_if return null and never matches.
bool IsNamespaceZero(const opcua::NodeId& id, uint32_t number) {
  const uint32_t* n = std::get_if<uint32_t>(&id.identifier);
  return id.namespaceIndex == 0 && n && *n == number;
}

// Gives nullopt for a bad status, an array, an empty value or a type that is not an integer.
// Boolean is excluded by hand because C++ counts bool as integral.
template <typename T>
std::optional<T> IntegerOf(const opcua::DataValue& value) {
  if (opcua::IsBad(value.status) || value.value.isArray || value.value.values.empty())
    return std::nullopt;
  return std::visit(
      [](const auto& v) -> std::optional<T> {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) return static_cast<T>(v);
        return std::nullopt;
      },
      value.value.values.front());
}

}  // namespace

// One node known by index. Browse and read move separately from Idle through Queued and Sent to
// Done, and never back, except that a retried browse returns to Queued. The Queued stage is what
// tells a live queue entry from a stale one.
struct UaAddressSpace::Node {
  opcua::NodeId id;
  std::u16string name;
  uint32_t nodeClass = 0;  // 0 until a browse meets it
  bool reached = false;    // met by the browse from the start node
  Stage browse = Stage::Idle;
  Stage read = Stage::Idle;
  // Moves ahead when attributes are sent, while attributesLeft falls when answers arrive. The two
  // differ while a read is in flight, and one node's attributes may be spread over several
  // requests.
  uint8_t nextAttribute = 0;  // of kAttributes, the first not yet sent
  uint8_t attributesLeft = kAttributeCount;
  uint32_t job = 0;  // its children job, once queued
  std::vector<Index> children;
  StatusCode browseStatus = opcua::status::kGood;
  // Variables: the attributes as they came, and the index of their data type.
  std::unique_ptr<opcua::DataValue[]> raw;
  std::optional<uint32_t> type;
};

// One data type met in a DataType attribute or as a supertype. attributes() waits for base, which
// resolveTypes() finds by following parent.
struct UaAddressSpace::DataType {
  opcua::NodeId id;
  Stage browse = Stage::Idle;
  std::optional<uint32_t> parent;  // its supertype
  std::optional<uint32_t> base;    // its built-in base type, once known
};

// One browse of one target, from its first request through all its continuation pages. Jobs are
// named by their index in jobs_, which the queues and requests carry.
struct UaAddressSpace::Job {
  enum class Kind : uint8_t { Children, Supertype };
  Job(Kind k, uint32_t t) : kind(k), target(t) {}
  Kind kind;
  uint32_t target;  // a node or a data type
  Stage stage = Stage::Queued;
  uint8_t retries = 0;
  // Counted over the whole job; a page with references does not set it back.
  uint8_t emptyPages = 0;
  opcua::ByteString point;
  std::unordered_set<Index> members;  // children so far, each once
};

// One message to the server and the future of its answer. Only the future that fits the kind is
// set, and the results come in the order of jobs or reads.
struct UaAddressSpace::Request {
  enum class Kind : uint8_t { Browse, BrowseNext, Read };
  explicit Request(Kind k) : kind(k) {}
  Kind kind;
  std::vector<uint32_t> jobs;
  std::vector<std::pair<Index, uint32_t>> reads;  // node, attribute
  std::future<std::vector<opcua::BrowseResult>> browsed;
  std::future<std::vector<opcua::DataValue>> values;
};

UaAddressSpace::UaAddressSpace(std::shared_ptr<opcua::Client> client, opcua::NodeId start,
                               Limits limits)
    : client_(std::move(client)), limits_(limits) {
  std::unique_lock lock(mutex_);
  Index root = internLocked(start, static_cast<uint32_t>(opcua::NodeClass::Object));
  // Marked here because no reference led to it; a reference back to the start node then stops at
  // the reached check in addChild().
  nodes_[root].reached = true;
  queueBrowse(root, false);
  lock.unlock();
  // Started last, when the members are set up and the first job is queued.
  worker_ = std::thread([this] { run(); });
}

UaAddressSpace::~UaAddressSpace() { stop(); }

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

std::vector<UaAddressSpace::Child> UaAddressSpace::children(Index node) {
  std::unique_lock lock(mutex_);
  // Moves the node ahead of the background reading; a node already sent or done is left alone. The
  // index must be one this object gave out, as it is not checked.
  queueBrowse(node, true);
  waitFor(lock, [&] { return nodes_[node].browse == Stage::Done; });
  const Node& n = nodes_[node];
  if (opcua::IsBad(n.browseStatus)) raiseNodeFailure("Browse", n.id, n.browseStatus);
  std::vector<Child> result;
  result.reserve(n.children.size());
  for (Index c : n.children)
    result.push_back({c, nodes_[c].name, nodes_[c].nodeClass == kVariableClass});
  return result;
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
  return nodes_[node].id;
}

UaAddressSpace::Attributes UaAddressSpace::attributes(Index node) {
  std::unique_lock lock(mutex_);
  queueRead(node, true);
  // A node without a type has nothing to wait for: its DataType attribute could not be used, and
  // the status below says why.
  auto typeKnown = [&] {
    const Node& n = nodes_[node];
    return !n.type || types_[*n.type].base.has_value();
  };
  waitFor(lock, [&] { return nodes_[node].read == Stage::Done && typeKnown(); });
  const Node& n = nodes_[node];
  const opcua::DataValue* raw = n.raw.get();
  Attributes a;
  std::optional<int32_t> rank = IntegerOf<int32_t>(raw[1]);
  if (!n.type || !rank) {
    // The first bad status of data type and rank is reported. When both arrived with usable status
    // but one held no fitting value, there is no status to pass on and BadUnexpectedError stands
    // in.
    a.typeStatus = opcua::IsBad(raw[0].status)   ? raw[0].status
                   : opcua::IsBad(raw[1].status) ? raw[1].status
                                                 : opcua::status::kBadUnexpectedError;
  } else {
    a.varType = CanonicalVarType(*types_[*n.type].base, *rank);
  }
  std::optional<uint8_t> access = IntegerOf<uint8_t>(raw[2]);
  if (access)
    a.accessRights = AccessRights(*access, IntegerOf<uint8_t>(raw[3]));
  else
    a.accessStatus =
        opcua::IsBad(raw[2].status) ? raw[2].status : opcua::status::kBadUnexpectedError;
  a.value = raw[4];
  return a;
}

UaAddressSpace::Index UaAddressSpace::intern(const opcua::NodeId& id) {
  std::lock_guard lock(mutex_);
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

void UaAddressSpace::raiseNodeFailure(const char* service, const opcua::NodeId& id,
                                      StatusCode status) const {
  // The OPC UA status code itself becomes the error code, with the endpoint, service and node in
  // the text.
  throw ComError(static_cast<int32_t>(status),
                 platform::FromUtf8(client_->endpointUrl() + ": " + service + " of " +
                                    opcua::ToString(id) + ": " + opcua::StatusCodeText(status)));
}

// --- Shared bookkeeping (under the lock) ----------------------------------------------------

UaAddressSpace::Index UaAddressSpace::internLocked(const opcua::NodeId& id, uint32_t nodeClass) {
  // The size before the append is the index of the new node. Nodes are never removed, so indexes
  // stay valid for the object's life.
  auto [it, added] = indexOf_.try_emplace(Key(id), static_cast<Index>(nodes_.size()));
  if (added) {
    nodes_.emplace_back();
    nodes_.back().id = id;
  }
  Node& node = nodes_[it->second];
  // The first known class stays; a node interned with 0 gets its class when a browse meets it.
  if (nodeClass && !node.nodeClass) node.nodeClass = nodeClass;
  return it->second;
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
    // Allocated before the node can be sent, so absorbReads() finds the slots in place.
    n.raw = std::make_unique<opcua::DataValue[]>(kAttributeCount);
    (urgent ? urgentRead_ : readQueue_).push_back(node);
  } else if (urgent && n.read == Stage::Queued) {
    // A node already partly sent goes on from nextAttribute here, so no attribute is asked for
    // twice.
    urgentRead_.push_back(node);
  } else {
    return;
  }
  changed_.notify_all();
}

uint32_t UaAddressSpace::dataTypeOf(const opcua::NodeId& id) {
  auto [it, added] = typeOf_.try_emplace(Key(id), static_cast<uint32_t>(types_.size()));
  if (!added) return it->second;
  DataType& type = types_.emplace_back();
  type.id = id;
  const uint32_t* number = std::get_if<uint32_t>(&id.identifier);
  // A terminal type is its own base and needs no browse. Any other type gets a supertype job,
  // queued as urgent because a caller of attributes() may be waiting for it.
  if (id.namespaceIndex == 0 && number && IsTerminalDataType(*number)) {
    type.base = *number;
  } else {
    type.browse = Stage::Queued;
    jobs_.emplace_back(Job::Kind::Supertype, it->second);
    urgentBrowse_.push_back(static_cast<uint32_t>(jobs_.size() - 1));
  }
  return it->second;
}

// A type's base is its supertype's; a type without one, or on a cycle of supertypes, is
// BaseDataType. Only types whose chain has arrived up to a known base are settled.
void UaAddressSpace::resolveTypes() {
  for (DataType& type : types_) {
    if (type.base) continue;
    std::vector<DataType*> chain;
    DataType* at = &type;
    std::optional<uint32_t> base;
    while (!base) {
      if (at->base) {
        // Reached a settled type; its base goes to every type on the chain.
        base = at->base;
      } else if (at->browse != Stage::Done) {
        // This supertype has not arrived yet. The chain is left unsettled, and the next finished
        // supertype job tries again.
        break;
      } else if (!at->parent || chain.size() > types_.size()) {
        base = kBaseDataType;
      } else {
        chain.push_back(at);
        at = &types_[*at->parent];
        continue;
      }
    }
    if (base)
      for (DataType* t : chain) t->base = base;
    if (base) at->base = base;
  }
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
      // send() takes the lock itself, and the mutex is not recursive.
      lock.unlock();
      try {
        send(*request);
      } catch (const ComError& e) {
        sendFailure = e;
      }
      lock.lock();
      // After a failed send nothing more is sent, but the loop drains what is in flight. If one of
      // those fails too, its error is the one kept.
      if (!sendFailure) flight.push_back(std::move(*request));
    }
    if (flight.empty()) {
      if (sendFailure) {
        fail(*sendFailure);
        break;
      }
      changed_.notify_all();
      // Nothing is in flight and nothing can be sent, so the worker sleeps until queueBrowse(),
      // queueRead() or stop() notifies it.
      changed_.wait(lock, [&] { return stopping_ || hasWork(); });
      continue;
    }
    // Released during the wait so that callers can read finished nodes and queue urgent ones.
    lock.unlock();
    bool ready = waitReady(flight.front());
    lock.lock();
    // False only when stopping; the answers still in flight are abandoned.
    if (!ready) break;
    try {
      absorb(flight.front());
    } catch (const ComError& e) {
      fail(e);
    }
    flight.pop_front();
    changed_.notify_all();
  }
  changed_.notify_all();
}

bool UaAddressSpace::hasWork() const {
  return !continueQueue_.empty() || !urgentBrowse_.empty() || !browseQueue_.empty() ||
         !urgentRead_.empty() || !readQueue_.empty();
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
  // Every browsed node might come back with a continuation point, so each counts as holding one
  // from the moment it is sent. With 10 points allowed and 7 held, 3 more nodes may go out. The
  // inner min keeps the unsigned subtraction from wrapping.
  if (limits_.continuationPoints)
    room = std::min(room,
                    limits_.continuationPoints - std::min(heldPoints_, limits_.continuationPoints));
  Request request(Request::Kind::Browse);
  for (std::deque<uint32_t>* queue : {&urgentBrowse_, &browseQueue_}) {
    if (urgentOnly && queue == &browseQueue_) break;
    while (!queue->empty() && request.jobs.size() < room) {
      uint32_t job = queue->front();
      queue->pop_front();
      // A stale second entry of a job that went out through the other queue.
      if (jobs_[job].stage != Stage::Queued) continue;
      jobs_[job].stage = Stage::Sent;
      request.jobs.push_back(job);
    }
  }
  if (request.jobs.empty()) return std::nullopt;
  heldPoints_ += static_cast<uint32_t>(request.jobs.size());
  return request;
}

std::optional<UaAddressSpace::Request> UaAddressSpace::readRequest(bool urgentOnly) {
  Request request(Request::Kind::Read);
  for (std::deque<Index>* queue : {&urgentRead_, &readQueue_}) {
    if (urgentOnly && queue == &readQueue_) break;
    while (!queue->empty() && request.reads.size() < limits_.nodesPerRead) {
      Node& node = nodes_[queue->front()];
      if (node.read != Stage::Queued) {
        queue->pop_front();
        continue;
      }
      // A node may be split between requests. With 4 reads per request, the first takes four
      // attributes and the node stays Queued at the front with nextAttribute 4; the next request
      // sends the fifth.
      while (node.nextAttribute < kAttributeCount && request.reads.size() < limits_.nodesPerRead)
        request.reads.emplace_back(queue->front(), kAttributes[node.nextAttribute++]);
      if (node.nextAttribute == kAttributeCount) {
        node.read = Stage::Sent;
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
  std::vector<opcua::ReadValueId> reads;
  {
    std::lock_guard lock(mutex_);
    // Everything is copied out here so that the client is called below without the lock, and
    // callers are not held up by sending.
    for (uint32_t number : request.jobs) {
      const Job& job = jobs_[number];
      if (request.kind == Request::Kind::BrowseNext) {
        points.push_back(job.point);
      } else if (job.kind == Job::Kind::Children) {
        opcua::BrowseDescription d;
        d.nodeId = nodes_[job.target].id;
        d.nodeClassMask = kBranchClasses | kVariableClass;
        // Exactly the fields addChild() uses: the reference type to drop properties, the
        // direction, the class, and the name.
        d.resultMask = opcua::result_mask::kReferenceType | opcua::result_mask::kIsForward |
                       opcua::result_mask::kNodeClass | opcua::result_mask::kBrowseName;
        browse.push_back(std::move(d));
      } else {
        opcua::BrowseDescription d;
        d.nodeId = types_[job.target].id;
        // HasSubtype points from supertype to subtype, so the supertype is found against its
        // direction.
        d.direction = opcua::BrowseDirection::Inverse;
        d.referenceTypeId = opcua::NodeId(0, kHasSubtype);
        d.includeSubtypes = false;
        d.resultMask = opcua::result_mask::kNodeClass;
        browse.push_back(std::move(d));
      }
    }
    for (const auto& [node, attribute] : request.reads) {
      opcua::ReadValueId r;
      r.nodeId = nodes_[node].id;
      r.attributeId = attribute;
      reads.push_back(std::move(r));
    }
  }
  switch (request.kind) {
    case Request::Kind::Browse:
      request.browsed = client_->Browse(std::move(browse), 0);
      break;
    case Request::Kind::BrowseNext:
      request.browsed = client_->BrowseNext(std::move(points), false);
      break;
    case Request::Kind::Read:
      request.values = client_->Read(std::move(reads));
      break;
  }
}

// Takes in the answer to a request (under the lock); a failed request fails the reading.
void UaAddressSpace::absorb(Request& request) {
  std::string service = request.kind == Request::Kind::Read ? "Read" : "Browse";
  try {
    if (request.kind == Request::Kind::Read)
      absorbReads(request, request.values.get());
    else
      absorbBrowse(request, request.browsed.get());
  } catch (const ComError&) {
    // ComErrors pass unchanged; other exceptions get the endpoint and the service added, so that
    // run() has only one type to catch.
    throw;
  } catch (const std::exception& e) {
    throw ComError::FromHResult(
        platform::hr::kFail,
        platform::FromUtf8(client_->endpointUrl() + ": " + service + ": " + e.what()));
  }
}

void UaAddressSpace::absorbBrowse(Request& request, std::vector<opcua::BrowseResult> results) {
  // Results are matched to jobs by position alone, so a wrong number makes the whole answer
  // unusable.
  if (results.size() != request.jobs.size())
    throw ComError::FromHResult(
        platform::hr::kFail, platform::FromUtf8(client_->endpointUrl() + ": Browse answered " +
                                                std::to_string(results.size()) + " results for " +
                                                std::to_string(request.jobs.size()) + " nodes"));
  for (size_t i = 0; i < results.size(); ++i) {
    // This reference is held while addChild() and dataTypeOf() append to jobs_, so jobs_ must be a
    // container that keeps references valid on append.
    Job& job = jobs_[request.jobs[i]];
    opcua::BrowseResult& result = results[i];
    if (opcua::IsBad(result.status)) {
      // The node's reserved continuation point is given back; a retry reserves one again when it
      // is sent.
      --heldPoints_;
      // Only a first page can be retried, as a failed BrowseNext would have to start over. With
      // three retries a node is browsed at most four times before the status is kept.
      bool retry = result.status == opcua::status::kBadNoContinuationPoints &&
                   request.kind == Request::Kind::Browse && job.retries++ < kMaxRetries;
      if (retry) {
        job.stage = Stage::Queued;
        browseQueue_.push_front(request.jobs[i]);
        continue;
      }
      // Only children() of this node raises the status; the reading of other nodes goes on. A
      // supertype job that fails leaves its type without a parent, which resolveTypes() settles as
      // BaseDataType.
      if (job.kind == Job::Kind::Children) nodes_[job.target].browseStatus = result.status;
      finishJob(job);
      continue;
    }
    for (const opcua::ReferenceDescription& reference : result.references) {
      if (job.kind == Job::Kind::Children) {
        // The first supertype on this server counts, and later references are ignored.
        addChild(job.target, reference);
      } else if (!types_[job.target].parent && reference.nodeId.serverIndex == 0 &&
                 reference.nodeId.namespaceUri.empty()) {
        types_[job.target].parent = dataTypeOf(reference.nodeId.nodeId);
      }
    }
    bool more = !result.continuationPoint.empty();
    // Eight pages without references are accepted, and the ninth ends the job with an error.
    if (more && result.references.empty() && ++job.emptyPages > kMaxEmptyPages) {
      result.status = opcua::status::kBadUnexpectedError;
      more = false;
      if (job.kind == Job::Kind::Children) nodes_[job.target].browseStatus = result.status;
    }
    // The job stays Sent and keeps its point until the last page has come.
    if (more) {
      job.point = std::move(result.continuationPoint);
      continueQueue_.push_back(request.jobs[i]);
    } else {
      --heldPoints_;
      finishJob(job);
    }
  }
}

void UaAddressSpace::addChild(Index parent, const opcua::ReferenceDescription& reference) {
  const auto nodeClass = static_cast<uint32_t>(reference.nodeClass);
  // Leaves out references that lead back, to another server or to a property, and targets that are
  // neither Object, View nor Variable.
  if (!reference.isForward || reference.nodeId.serverIndex != 0 ||
      IsNamespaceZero(reference.referenceTypeId, kHasProperty) ||
      !(nodeClass & (kBranchClasses | kVariableClass)))
    return;
  opcua::NodeId id = reference.nodeId.nodeId;
  if (!reference.nodeId.namespaceUri.empty()) {
    // A target named by namespace URI is turned into its index, so that it gets the same key as a
    // node named by index. A URI the server does not list cannot be addressed, and the reference
    // is dropped.
    const std::vector<std::string>& uris = client_->namespaceArray();
    auto uri = std::find(uris.begin(), uris.end(), reference.nodeId.namespaceUri);
    if (uri == uris.end()) return;
    id.namespaceIndex = static_cast<uint16_t>(uri - uris.begin());
  }
  Index child = internLocked(id, nodeClass);
  Job& job = jobs_[nodes_[parent].job];
  // Two references of different types may lead to the same child; it is listed once.
  if (!job.members.insert(child).second) return;
  nodes_[parent].children.push_back(child);
  Node& node = nodes_[child];
  // A node with several parents, or on a loop, is a child of each parent but is named and queued
  // only the first time. This is what ends the walk on a cyclic address space.
  if (node.reached) return;
  node.reached = true;
  node.name = platform::FromUtf8(reference.browseName.name);
  // A Variable is read but not browsed, so what lies below it is not searched unless children()
  // asks for it.
  if (node.nodeClass == kVariableClass)
    queueRead(child, false);
  else
    queueBrowse(child, false);
}

void UaAddressSpace::finishJob(Job& job) {
  job.stage = Stage::Done;
  job.point.clear();
  // Assigning a new set drops the members that are needed only while pages still come in; the job
  // itself stays in jobs_ because indexes refer to it.
  job.members = {};
  if (job.kind == Job::Kind::Children) {
    nodes_[job.target].browse = Stage::Done;
    --browsesLeft_;
  } else {
    types_[job.target].browse = Stage::Done;
    // A supertype that has just arrived may complete the chains of several waiting types.
    resolveTypes();
  }
}

void UaAddressSpace::absorbReads(Request& request, std::vector<opcua::DataValue> values) {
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
    node.raw[slot] = std::move(values[i]);
    // The node is done only with its last attribute, however many requests they came in, so
    // attributes() never sees a half-filled raw.
    if (--node.attributesLeft > 0) continue;
    node.read = Stage::Done;
    // Without a usable data type node.type stays empty, which ends the wait in attributes() and
    // makes it report a type status.
    const opcua::DataValue& dataType = node.raw[0];
    if (opcua::IsBad(dataType.status) || dataType.value.isArray || dataType.value.values.empty())
      continue;
    if (const auto* type = std::get_if<opcua::NodeId>(&dataType.value.values.front()))
      node.type = dataTypeOf(*type);
  }
}

}  // namespace automation
