// The review views of the tree: the selected items, or the changes that would be written (items
// to add, change or remove, and the host's items that the server does not have), each run of
// items under a line naming its folder.
#pragma once

#include <string>
#include <vector>

#include "host/Counts.h"
#include "resources/Language.h"
#include "widgets/TreeView.h"

namespace host {

enum class ReviewView { All, Selected, Changes };

// The view after this one, round: everything, the selected items, the changes.
ReviewView NextView(ReviewView view);

struct ReviewRow {
  enum class Kind { Folder, Item, NotOnServer };
  Kind kind = Kind::Item;
  widgets::Node node;   // the item (none for a folder line and for an item not on the server)
  std::u16string text;  // a folder's readable path, an item's text, a missing item's key
  ItemMark mark = ItemMark::None;
};

// The rows of a view (none for All), in the order of the tree. REQUIRES: the counter follows the
// tree (rebuilt after the last Browse); its counts need not be current.
std::vector<ReviewRow> ReviewRows(const widgets::TreeView& tvw, const StatusCounter& counter,
                                  ReviewView view, resources::Language language);

// The title of a view: "Selected items", "Changes to be written", and the key to the next.
std::u16string ReviewTitle(ReviewView view, resources::Language language);

}  // namespace host
