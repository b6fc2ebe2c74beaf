// This file implements the review views of the tree.
#include "host/Review.h"

#include "host/HostTexts.h"
#include "host/ItemDetails.h"
#include "host/TreeItems.h"
#include "platform/Convert.h"

namespace host {

namespace {

using resources::Language;

// ReviewRows returns early for All, so the second test is reached with Changes only: there any
// mark but None lists the item.
bool Shown(ReviewView view, char16_t state, ItemMark mark) {
  return view == ReviewView::Selected ? state == u'1' : mark != ItemMark::None;
}

// The keys of the host's items that the tree does not hold.
void AddNotOnServer(const platform::Variant& table, int32_t keyRow, Language language,
                    std::vector<ReviewRow>& rows) {
  // The counter's value may be no array at all; then no row is added, not even the heading.
  if (!table.isArray() || table.asArray().dims() != 2) return;
  const platform::SafeArray& cells = table.asArray();
  // The bounds are indexed from 0, so [1] is the dimension that lbound(2) and ubound(2) name.
  // Leaving here keeps a heading without entries out of the view.
  if (cells.bounds()[1].count == 0) return;
  rows.push_back({ReviewRow::Kind::Folder, widgets::Node(),
                  Text(language, {u"Nicht auf dem Server", u"Not on the server"})});
  for (int32_t j = cells.lbound(2); j <= cells.ubound(2); ++j) {
    // keyRow counts from the table's own lower bound: with rows starting at 1, a keyRow of 2 reads
    // row 3.
    const platform::Variant& key = cells.at(cells.lbound(1) + keyRow, j);
    rows.push_back({ReviewRow::Kind::NotOnServer, widgets::Node(), CellText(key)});
  }
}

}  // namespace

ReviewView NextView(ReviewView view) {
  switch (view) {
    case ReviewView::All:
      return ReviewView::Selected;
    case ReviewView::Selected:
      return ReviewView::Changes;
    default:
      return ReviewView::All;
  }
}

std::vector<ReviewRow> ReviewRows(const widgets::TreeView& tvw, const StatusCounter& counter,
                                  ReviewView view, Language language) {
  std::vector<ReviewRow> rows;
  if (view == ReviewView::All) return rows;
  // Only the folder of the last listed item is remembered. If a folder's items a and c enclose a
  // subfolder's item b in the walk, the rows are folder, a, subfolder, b, folder, c.
  widgets::Node lastFolder;
  bool any = false;
  for (const widgets::Node& node : WalkTree(tvw).nodes) {
    if (ItemOf(node) == nullptr) continue;
    ItemMark mark = counter.markOf(node);
    if (!Shown(view, StateOf(node), mark)) continue;
    widgets::Node folder = node.parent();
    // An item at the top level has no parent, and lastFolder starts out as no node too; the flag
    // gives such a first item its heading, whose text is empty.
    if (!any || !(folder == lastFolder)) {
      rows.push_back({ReviewRow::Kind::Folder, folder,
                      folder.isNothing() ? std::u16string() : ReadablePath(folder)});
      lastFolder = folder;
      any = true;
    }
    rows.push_back({ReviewRow::Kind::Item, node, node.text(), mark});
  }
  // These keys have no place in the tree order, so they follow the whole walk under a heading of
  // their own.
  if (view == ReviewView::Changes) {
    AddNotOnServer(counter.notOnServer(), TableKeyRow(counter.compareField()), language, rows);
  }
  return rows;
}

std::u16string ReviewTitle(ReviewView view, Language language) {
  std::u16string title =
      view == ReviewView::Selected
          ? Text(language, {u"Gewählte Items", u"Selected items"})
          : Text(language, {u"Änderungen, die geschrieben würden", u"Changes to be written"});
  return title + Text(language, {u"   (v: nächste Ansicht, Esc: alle)",
                                 u"   (v: next view, Esc: everything)"});
}

}  // namespace host
