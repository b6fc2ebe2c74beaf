// The namespace behind a simulation server: branches, leaves and the behaviour to simulate.
//
// Branches and leaves are addressed by handles that only the namespace interprets, so a
// generated namespace of a million items can compute its names instead of storing them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Variant.h"

namespace automation {

// The calls of the server object and its browser, for injected faults and the call log.
enum class Operation {
  Connect,
  ServerState,
  CreateBrowser,
  GetItemProperties,
  Disconnect,
  Organization,
  AccessRights,
  ShowBranches,
  ShowLeafs,
  Count,
  Names,
  MoveDown,
  MoveUp,
  GetItemID,
  GetAccessPaths,
};

// The name of an operation in namespace files ("getItemID"), and back.
std::string_view OperationName(Operation op);
std::optional<Operation> OperationByName(std::string_view name);

// A failure to inject: the status and, if not empty, a description of the server's own.
struct Fault {
  int32_t hresult = 0;
  std::u16string description;
};
using Faults = std::map<Operation, Fault>;

// Raises the fault injected for op, if any.
void RaiseIfFaulty(const Faults& faults, Operation op);

// `times` successive ServerState reads give `state`, or fail with `fault` when it is set.
struct StateRun {
  int32_t state = 1;
  uint64_t times = 1;
  std::optional<Fault> fault;
};

// What the server does besides holding its namespace. After the last run the last read repeats.
struct ServerBehaviour {
  std::vector<StateRun> states{StateRun{}};
  Faults faults;  // of every call of that operation
};

// A branch's attributes (the root has no name).
struct Branch {
  std::u16string name;
  std::optional<platform::Variant> listedAs;  // a lying server lists this instead of the name
  Faults faults;  // ShowBranches/ShowLeafs/Count/Names of its lists, MoveDown, MoveUp
  std::optional<int32_t> count;  // a lying server's Count for the lists of this branch
};

// A leaf's attributes.
struct Item {
  std::u16string name;
  std::u16string itemID;
  std::optional<platform::Variant> listedAs;
  int32_t dataType = 8;      // canonical data type, a VARTYPE number (may hold the array flag)
  int32_t accessRights = 3;  // 1 readable, 2 writable, 3 both
  platform::Variant value;   // current value
  std::vector<std::u16string> accessPaths;
  // Property values that replace those of IDs 1, 2 and 5 or add further IDs.
  std::vector<std::pair<int32_t, platform::Variant>> properties;
  Faults faults;  // GetItemID, GetItemProperties, GetAccessPaths of this item
  // A lying server's values array of GetItemProperties: another lower bound or element count.
  std::optional<int32_t> valuesLowerBound, valuesCount;
};

class Namespace {
 public:
  using Handle = uint64_t;
  static constexpr Handle kRoot = 0;

  virtual ~Namespace() = default;

  // OPCFlat, OPCHierarchical or another number the server reports (read as hierarchical).
  virtual int32_t organization() const = 0;
  bool flat() const;
  virtual const ServerBehaviour& behaviour() const = 0;

  // Sub-branches of a branch, in list order; REQUIRES: i < branchCount(branch).
  virtual uint64_t branchCount(Handle branch) const = 0;
  virtual Handle branchAt(Handle branch, uint64_t i) const = 0;
  virtual Branch branch(Handle branch) const = 0;
  // The first sub-branch of that name.
  virtual std::optional<Handle> findBranch(Handle parent, std::u16string_view name) const = 0;

  // Leaves of a branch, and every leaf of the namespace (the flat list), in list order.
  virtual uint64_t leafCount(Handle branch) const = 0;
  virtual Handle leafAt(Handle branch, uint64_t i) const = 0;
  virtual uint64_t allLeafCount() const = 0;
  virtual Handle allLeafAt(uint64_t i) const = 0;
  // What a list shows for a leaf: its name, or what a lying server lists instead.
  virtual platform::Variant listedName(Handle leaf) const = 0;
  virtual Item item(Handle leaf) const = 0;
  // Parts of item(leaf), for the calls that need no more; by default taken from the whole item.
  // attributes is the item with its name and ID left empty.
  virtual Item attributes(Handle leaf) const { return item(leaf); }
  virtual std::u16string itemID(Handle leaf) const { return item(leaf).itemID; }
  virtual Faults itemFaults(Handle leaf) const { return item(leaf).faults; }
  virtual std::vector<std::u16string> accessPaths(Handle leaf) const {
    return item(leaf).accessPaths;
  }
  // The first leaf of that name in the branch, or in the flat list.
  virtual std::optional<Handle> findLeaf(Handle branch, std::u16string_view name) const = 0;
  virtual std::optional<Handle> findLeafAnywhere(std::u16string_view name) const = 0;
  // The first leaf with that item ID.
  virtual std::optional<Handle> findItem(std::u16string_view itemID) const = 0;
};

}  // namespace automation
