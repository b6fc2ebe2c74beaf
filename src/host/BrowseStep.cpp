// This file implements one Browse of a host's control with the user's work kept.
#include "host/BrowseStep.h"

#include "host/HostTexts.h"

namespace host {

using platform::ComError;
using resources::Language;

namespace {

// The branch that fell short, its levels joined by "/"; the ProgID for the top level.
std::u16string BranchText(const OPCItemBrowser& control) {
  std::u16string branch = control.PartialTree()->sBranch;
  if (branch.empty()) return control.get_OPCServerProgID();
  const std::u16string separator = control.tvw().pathSeparator();
  for (char16_t& c : branch)
    if (separator.size() == 1 && c == separator[0]) c = u'/';
  return branch;
}

}  // namespace

BrowseResult BrowseStep::run(OPCItemBrowser& control, StatusCounter& counter, Finder& finder,
                             bool again, Language language) {
  widgets::TreeView& tvw = control.tvw();
  widgets::Node first = tvw.count() > 0 ? tvw.item(1) : widgets::Node();
  BrowseResult result;
  enmBrowseSuccess browsed = eFailed;
  try {
    // The user's work is kept until a Browse gives a new tree, also across Browses that fail.
    if (!again) {
      snapshot_ = TreeSnapshot();
    } else if (!first.isNothing()) {
      snapshot_ = TakeSnapshot(control);
    }
    browsed = control.Browse();
    // A stage that stopped early leaves the display open; a partial tree's line says so.
    if (browsed != eErrors) control.put_Information(u"");
  } catch (const ComError& e) {
    result.failure = e;
  }
  std::u16string progID = control.get_OPCServerProgID();
  if (tvw.count() == 0) {
    result.outcome = BrowseOutcome::NoTree;
    counter.clear();
    finder.forget();
    result.status = BrowseFailedText(progID, language);
  } else if (!first.isNothing() && tvw.item(1) == first) {
    // The counts and the finder still hold this very tree.
    result.outcome = BrowseOutcome::KeptEarlier;
    result.status = BrowseFailedKeptText(progID, true, language);
  } else {
    result.outcome = BrowseOutcome::NewTree;
    try {
      result.status = followNewTree(control, counter, finder, again, language);
      if (browsed == eFailed) result.status = BrowseFailedKeptText(progID, false, language);
      if (browsed == eErrors && control.PartialTree()) {
        result.partial = true;
        result.status = PartialTreeText(*control.PartialTree(), BranchText(control), language);
      }
    } catch (const ComError& e) {
      result.failure = e;
    }
  }
  return result;
}

std::u16string BrowseStep::followNewTree(OPCItemBrowser& control, StatusCounter& counter,
                                         Finder& finder, bool again, Language language) {
  finder.forget();  // its texts are the replaced tree's
  counter.rebuild(control, control.get_Data());
  int32_t notRestored = 0;
  if (snapshot_.empty) {
    showStart_(control.tvw());  // no work of the user's to give back
  } else {
    notRestored = RestoreSnapshot(control, snapshot_);
  }
  return again ? BrowsedAgainText(notRestored, language) : std::u16string();
}

}  // namespace host
