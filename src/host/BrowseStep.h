// One Browse of a host's control, the same for every host: the user's work kept across Browses
// that fail, the counts and the finder following the tree, the ticks given back, and the status
// text of what came of it. The host keeps its busy state, its drawing and its start view.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "control/OPCItemBrowser.h"
#include "host/Counts.h"
#include "host/Find.h"
#include "host/Rebrowse.h"
#include "platform/ComError.h"
#include "resources/Language.h"

namespace host {

enum class BrowseOutcome {
  NoTree,       // the tree is gone
  KeptEarlier,  // Browse failed before it emptied the tree: the earlier tree stays, as it was
  NewTree,      // the tree was read anew (maybe only part of it, when Browse failed meanwhile)
};

struct BrowseResult {
  BrowseOutcome outcome = BrowseOutcome::NoTree;
  // What to tell the user; empty after a first read that went well, and after a failure that
  // came once the tree was read (then `failure` says what went wrong).
  std::u16string status;
  // A failure that escaped the control or came while the counts or the ticks were made anew.
  std::optional<platform::ComError> failure;
  // The tree is partial (the connection was lost, a branch failed); status says which.
  bool partial = false;
};

class BrowseStep {
 public:
  // showStart gives the tree of a first read the host's start view.
  explicit BrowseStep(std::function<void(widgets::TreeView&)> showStart)
      : showStart_(std::move(showStart)) {}

  // Browses and closes the information display. Again, the user's work on the last tree is given
  // back to a new tree, also after Browses in between that left none; a first read (not again)
  // starts afresh and gets the start view. The counts are rebuilt for a new tree and cleared
  // without one, the finder forgets a tree that was replaced. A platform::ComError is no throw
  // but the result's failure.
  BrowseResult run(OPCItemBrowser& control, StatusCounter& counter, Finder& finder, bool again,
                   resources::Language language);

 private:
  // The counts, the finder and the ticks or the start view made for a new tree; the status.
  std::u16string followNewTree(OPCItemBrowser& control, StatusCounter& counter, Finder& finder,
                               bool again, resources::Language language);

  std::function<void(widgets::TreeView&)> showStart_;
  TreeSnapshot snapshot_;  // the user's work on the last tree that was there
};

}  // namespace host
