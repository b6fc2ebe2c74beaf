// This file implements find over the nodes' texts and item IDs.
#include "opcbrowse/Find.h"

#include "opcbrowse/TreeItems.h"
#include "platform/TextCompare.h"

namespace opcbrowse {

void Finder::read(const widgets::TreeView& tvw) {
  for (widgets::Node node : WalkTree(tvw).nodes) {
    // Entries hold offsets, not views, because haystack_ may move as it grows. The text "Pump"
    // with ID "A.B" in an empty haystack gives text 0, id 4, end 7; a node without item data has
    // an empty ID range.
    Entry e{node, haystack_.size(), 0, 0};
    haystack_ += node.text();
    e.id = haystack_.size();
    if (const CItemInfo* item = ItemOf(node)) haystack_ += item->ID.str();
    e.end = haystack_.size();
    entries_.push_back(std::move(e));
  }
}

void Finder::search(const widgets::TreeView& tvw, std::u16string pattern) {
  pattern_ = std::move(pattern);
  matches_.clear();
  current_ = -1;
  if (pattern_.empty()) return;
  // The texts are read once and reused by later searches; clear() keeps them, so a changed tree
  // needs forget() first.
  if (entries_.empty()) read(tvw);
  std::u16string_view all = haystack_;
  widgets::Node highlighted = tvw.selectedItem();
  bool passed = highlighted.isNothing();
  for (const Entry& e : entries_) {
    passed = passed || e.node == highlighted;
    // Text and ID are searched apart, so no match can run across their border.
    if (platform::TextContains(all.substr(e.text, e.id - e.text), pattern_) ||
        platform::TextContains(all.substr(e.id, e.end - e.id), pattern_)) {
      // The current match is the first at or after the highlighted node. With matches on nodes 2,
      // 5 and 9 and node 5 highlighted it is index 1; with node 10 highlighted none follows, and
      // it falls back to 0.
      if (passed && current_ < 0) current_ = int32_t(matches_.size());
      matches_.push_back(e.node);
    }
  }
  if (current_ < 0 && !matches_.empty()) current_ = 0;
}

void Finder::clear() {
  pattern_.clear();
  matches_.clear();
  current_ = -1;
}

void Finder::forget() {
  clear();
  haystack_.clear();
  haystack_.shrink_to_fit();
  entries_.clear();
  entries_.shrink_to_fit();
}

bool Finder::next(widgets::TreeView& tvw) {
  if (matches_.empty()) return false;
  current_ = (current_ + 1) % int32_t(matches_.size());
  return show(tvw);
}

bool Finder::previous(widgets::TreeView& tvw) {
  if (matches_.empty()) return false;
  int32_t n = int32_t(matches_.size());
  // Adding n keeps the remainder from going negative: with 3 matches, index 0 steps back to 2.
  current_ = (current_ + n - 1) % n;
  return show(tvw);
}

bool Finder::show(widgets::TreeView& tvw) const {
  if (current_ < 0) return false;
  tvw.setSelectedItem(matches_[size_t(current_)]);
  return true;
}

int32_t Finder::tickAll(widgets::TreeView& tvw) const {
  int32_t toggles = 0;
  for (const widgets::Node& node : matches_) {
    // The state is read just before each toggle, so a match already ticked by then is not toggled
    // back.
    if (StateOf(node) == u'1') continue;
    ToggleAsUser(tvw, node);
    ++toggles;
  }
  return toggles;
}

}  // namespace opcbrowse
