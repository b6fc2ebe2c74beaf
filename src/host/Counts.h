// The counts a host shows in its status line: the selected items, the change sets, and the host's
// items that the server does not have (which are in none of the control's sets).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "platform/Dictionary.h"
#include "platform/Variant.h"

namespace host {

struct StatusCounts {
  int32_t selected = 0;
  int32_t toAdd = 0;
  int32_t toChange = 0;
  int32_t toRemove = 0;
  int32_t notOnServer = 0;  // not read, when the tree is partial
  bool partial = false;     // the tree is partial: the host's items it lacks were not read
  bool operator==(const StatusCounts&) const = default;
};

// What the change sets make of one item now.
enum class ItemMark { None, Add, Change, Remove };

// Keeps the counts of one control current at small cost. An item the tree shows at several
// places counts once, as selected when any of its nodes is ticked, as the change sets count it.
// What does not change between two Browses (which items the host holds, which of them differ from
// the server's) is read once; after a change only the items' states are read again, when the counts
// are next asked for.
class StatusCounter {
 public:
  // Reads the items of the tree and the host's table. REQUIRES: called right after Browse, before
  // anything is toggled, while the ticked items are exactly the host's items that the tree shows
  // (the control's DataToChange then names those whose attributes differ).
  void rebuild(OPCItemBrowser& control, const platform::Variant& hostTable);
  // The states have changed (the control raised Change).
  void invalidate() { dirty_ = true; }
  // Forgets the tree (before Browse replaces it): all counts are 0 until the next rebuild.
  void clear();

  const StatusCounts& counts();
  // The change set the node's item is in now; None for a folder, and before the first rebuild.
  ItemMark markOf(const widgets::Node& node) const;
  // The host's items that the tree does not hold, as an item table (Empty when there are none).
  const platform::Variant& notOnServer() const { return notOnServer_; }
  // The CompareField the items were keyed by at the last rebuild.
  int32_t compareField() const { return compareField_; }

 private:
  struct Item {
    widgets::Node node;
    bool held = false;     // the host holds the key
    bool differs = false;  // ... with other attributes
    bool counted = true;   // false for the further nodes of a key shown at several places
    int32_t next = -1;     // the next node of such a key
  };
  // The state of the key whose first item is items_[first]: '1' when any of its nodes is ticked.
  char16_t KeyState(int32_t first) const;
  std::vector<Item> items_;
  // Keys the tree shows at several places: their first item and their last.
  platform::Dictionary<std::pair<int32_t, int32_t>> shared_;
  // Keys of the tree that the host holds in another form of the item ID.
  platform::Dictionary<bool> heldByAlias_;
  // The host's keys (the value: the tree has the key), and those whose attributes differ.
  platform::Dictionary<bool> held_;
  platform::Dictionary<bool> differing_;
  int32_t compareField_ = eItemID;
  platform::Variant notOnServer_;
  bool partial_ = false;
  StatusCounts counts_;
  bool dirty_ = true;
};

// The columns of an item table whose keys the tree's items do not have, as an item table
// (Empty when there are none). Keys compare as the control compares them (exactly).
platform::Variant ItemsNotOnServer(const OPCItemBrowser& control,
                                   const platform::Variant& hostTable);

}  // namespace host
