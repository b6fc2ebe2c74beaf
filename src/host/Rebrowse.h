// Browse again without losing the user's work: the selection, the open folders and the
// highlighted node are read before and given back afterwards through the control's interface.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "control/OPCItemBrowser.h"
#include "platform/Dictionary.h"

namespace host {

// What the user had made of the tree.
struct TreeSnapshot {
  platform::Dictionary<bool> selected;      // the keys of the selected items
  std::unordered_set<std::u16string> open;  // the paths of the open folders
  std::u16string highlighted;               // the path of the highlighted node
  int32_t topRow = 0;
  bool empty = true;  // there was no tree
};

TreeSnapshot TakeSnapshot(const OPCItemBrowser& control);

// Makes the new tree's selection that of the snapshot, by user toggles (each raises Change),
// choosing the highest nodes whose whole branch is to change; opens the folders that were open
// (and only those), and highlights the node that was highlighted. Returns the selected keys
// that the new tree does not have. Does nothing to a snapshot without a tree.
int32_t RestoreSnapshot(OPCItemBrowser& control, const TreeSnapshot& snapshot);

}  // namespace host
