// What an OPC UA server object knows of the server's address space, read ahead in the background.
//
// From the start node a worker thread browses breadth-first: forward hierarchical references
// (subtypes included) to Objects, Views and Variables, HasProperty left out, each node once; a
// Variable is browsed too, for its members (structures, arrays of structures). It
// batches as many nodes per Browse and Read as the server's OperationLimits allow, keeps several
// requests in flight, follows continuation points and never holds more of them than the server
// allows. For every Variable it reads DataType, ValueRank, AccessLevel, UserAccessLevel and
// Value, and walks each data type up the HasSubtype hierarchy to its built-in base type. Callers
// on other threads are answered from what has arrived; a call waits only for what it needs, and
// what it waits for goes to the front of the queue. Memory is linear in the number of nodes: of
// the attributes only what the mapping takes is kept, and the Value, converted, only until one
// caller takes it (at most 20,000 wait; one of more than 1,024 elements or 4,096 bytes is never
// kept); a node keeps its NodeId in 16 bytes, the identifier's bytes in blocks of their own, and
// a browse job holds its continuation point and progress only while it runs. Each answer is taken,
// and its Values and names converted, outside the lock, and let go after it, so that callers wait
// on the lock only for the bookkeeping. A Browse asks for at most 100 Objects and Views, so that
// answers decode quickly.
//
// Server limits are met by retrying: BadTooManyOperations halves the batch, BadNoContinuation-
// Points holds fewer continuation points, BadContinuationPointInvalid browses the node again from
// its start. A list the server cannot complete (a continuation point handed back unchanged,
// pages without a new reference, retries used up) fails that node's browse; no list is ever
// reported whole when it is not; nor are more than Limits::maxNodes references for one node.
// More than Limits::maxNodes distinct nodes end the reading with hr::kOutOfMemory.
//
// A failure of the connection ends the reading; every later call that needs what did not arrive
// throws it. stop() (also the destructor) ends the worker without waiting for the server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "automation/UaAddressing.h"
#include "opcua/Client.h"
#include "platform/ComError.h"
#include "platform/Variant.h"

namespace automation {

class UaAddressSpace {
 public:
  using Index = uint32_t;  // a node of the address space; the start node is 0

  struct Child {
    Index index;
    std::u16string name;      // the browse name's text
    bool isVariable;          // else an Object or a View
    bool hasMembers = false;  // a Variable with members (asked for with children(node, true))
  };

  // A Value as the DA model hands it out: its status and, when good, the value as a Variant. A
  // value that does not convert has that failure's number as its status: it fails its item only.
  struct Value {
    opcua::StatusCode status = opcua::status::kGood;
    platform::Variant value;
    opcua::DateTime sourceTimestamp = 0;  // 0: the server gave none
  };
  static Value ValueOf(const opcua::DataValue& value);

  // The attributes of a Variable; an attribute the server refused keeps its status.
  struct Attributes {
    opcua::StatusCode typeStatus = opcua::status::kGood;  // of DataType or ValueRank
    int16_t varType = 12;                                 // when typeStatus is good
    opcua::StatusCode accessStatus = opcua::status::kGood;
    int32_t accessRights = 0;  // when accessStatus is good
    // The Value as it came, for the one caller that takes it; later callers read it again.
    std::optional<Value> value;
  };

  struct Limits {
    uint32_t nodesPerBrowse;
    uint32_t nodesPerRead;
    uint32_t continuationPoints;  // 0: the server states no limit
    uint32_t requestsInFlight;
    uint32_t maxNodes = kMaxNodes;  // distinct nodes a reading may hold
  };
  // What a reading holds at most: far more than real servers have, far less than a lying one
  // could make the client hold.
  static constexpr uint32_t kMaxNodes = 10'000'000;

  // Starts the worker at once. limits: the server's, with 0 replaced by a default of ours.
  UaAddressSpace(std::shared_ptr<opcua::Client> client, opcua::NodeId start, Limits limits);
  ~UaAddressSpace();
  UaAddressSpace(const UaAddressSpace&) = delete;
  UaAddressSpace& operator=(const UaAddressSpace&) = delete;

  // The worker's limits for a server: its OperationLimits, ours where it states none.
  static Limits LimitsFor(const opcua::OperationLimits& server);

  // Ends the worker; afterwards calls that need what has not arrived fail with E_FAIL.
  void stop();

  // The children of a node in the server's order, each node once, once they have arrived; with
  // members, also whether each Variable has members of its own (once those have arrived).
  std::vector<Child> children(Index node, bool members = false);
  // Distinct nodes known so far.
  size_t nodeCount() const;
  // Every Variable reachable from the start node, each once, breadth-first, once all arrived.
  std::vector<Child> allVariables();
  opcua::NodeId nodeId(Index node) const;
  // What attributes() does with the Value it keeps: leave it for a later caller, hand it out, or
  // let it go (the caller has what it wants of the item). Once handed out or let go it is no
  // longer kept, so that a read of the whole address space holds no values.
  enum class ValueUse : uint8_t { Keep, Take, Release };
  // A Variable's attributes once they have arrived.
  Attributes attributes(Index node, ValueUse use = ValueUse::Keep);
  // The node of an ID, learnt now if the browse has not met it (then its attributes are read
  // first of all).
  Index intern(const opcua::NodeId& id);

 private:
  enum class Stage : uint8_t { Idle, Queued, Sent, Done };
  struct Node;
  struct DataType;
  struct Job;
  struct Request;

  // The worker.
  void run();
  std::optional<Request> nextRequest();
  std::optional<Request> browseRequest(bool urgentOnly);
  std::optional<Request> readRequest(bool urgentOnly);
  void send(Request& request);
  void prepare(Request& request);
  void absorb(Request& request);
  void absorbBrowse(Request& request);
  void absorbReads(Request& request);
  void keep(Node& node, size_t slot, const opcua::DataValue& value, std::unique_ptr<Value> kept);
  std::optional<Index> findNode(const opcua::NodeId& id, uint64_t hash) const;
  void addNode(Index node, uint64_t hash);
  void placeNode(Index node, uint64_t hash);
  void finishJob(Job& job);
  void failJob(Job& job, opcua::StatusCode status, std::string fault);
  bool restartJob(uint32_t number);
  void retryRequest(Request& request);
  void addChild(Index parent, const opcua::ReferenceDescription& reference, std::u16string name);
  void settleType(uint32_t type, uint32_t base);
  void typeBrowsed(uint32_t type);
  bool hasWork() const;
  bool waitReady(Request& request);
  void fail(platform::ComError failure);
  [[noreturn]] void raiseNodeFailure(const char* service, Index node,
                                     opcua::StatusCode status) const;

  // Shared with callers.
  Index internLocked(const opcua::NodeId& id, uint32_t nodeClass);
  void queueBrowse(Index node, bool urgent);
  void queueRead(Index node, bool urgent);
  uint32_t dataTypeOf(const opcua::NodeId& id);
  void waitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);

  std::shared_ptr<opcua::Client> client_;
  Limits limits_;
  NamespaceTable namespaces_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;  // something arrived, failed or was asked for
  std::deque<Node> nodes_;
  std::deque<std::string> texts_;  // the bytes of the nodes' identifiers
  mutable Index lastNamed_ = 0;    // the node nodeId() was last asked for
  // The nodes by their NodeId, which only nodes_ holds: open addressing over node numbers. A slot
  // holds the upper half of the NodeId's hash, which also places it, beside the node's number + 1
  // (0: empty): a probe reads a node only when the halves match, and growing hashes nothing.
  std::vector<uint64_t> slots_;
  size_t slotsUsed_ = 0;
  std::deque<DataType> types_;
  std::unordered_map<opcua::NodeId, uint32_t, opcua::NodeIdHash> typeOf_;
  std::deque<Job> jobs_;  // browses with their continuation points, by job number
  std::deque<uint32_t> browseQueue_, urgentBrowse_, continueQueue_;
  std::deque<Index> readQueue_, urgentRead_;
  std::deque<std::pair<Index, uint32_t>> retryReads_;  // of a Read the server refused as too big
  std::unordered_map<Index, std::string> faults_;      // why a node's browse failed, where known
  uint32_t heldPoints_ = 0;   // continuation points held or that requests in flight may create
  uint32_t browsesLeft_ = 0;  // children jobs not done
  uint32_t valuesAhead_ = 0;  // Variables whose reads were sent and whose Value was not taken
  bool lastWasBrowse_ = false;
  std::optional<platform::ComError> failure_;
  std::atomic<bool> stopping_ = false;
  std::thread worker_;
};

}  // namespace automation
