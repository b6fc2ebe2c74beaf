// This file implements find over the nodes' texts and item IDs.
#include "host/Find.h"

#include <algorithm>

#include "host/TreeItems.h"
#include "platform/AsciiCase.h"
#include "platform/TextCompare.h"

namespace host {

namespace {

// Characters of a block of texts: large enough that blocks are few, small enough to waste little.
constexpr size_t kBlockLength = size_t{1} << 20;

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

// Stores text and ID back to back in a shared block, so an entry needs one pointer and two
// lengths. If 10 characters are free and 30 are needed, a new block is started and the 10 stay
// unused; a longer text than kBlockLength gets a block of its own size. Growing blocks_ moves the
// owning pointers but not the characters, so earlier entries stay valid.
Finder::Entry Finder::keep(std::u16string_view text, std::u16string_view id) {
  const size_t length = text.size() + id.size();
  if (length > freeLength_) {
    freeLength_ = std::max(length, kBlockLength);
    blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(freeLength_));
    free_ = blocks_.back().get();
  }
  char16_t* end = std::copy(id.begin(), id.end(), std::copy(text.begin(), text.end(), free_));
  // Lowered where it was copied, while in the cache; copied again in the rare text beyond ASCII.
  char16_t units = 0;
  for (char16_t* c = free_; c != end; ++c) {
    // Or-ing the units shows in one pass whether one of them is 0x80 or above.
    units |= *c;
    *c = platform::AsciiLower(*c);
  }
  const bool ascii = units < 0x80;
  if (!ascii) std::copy(id.begin(), id.end(), std::copy(text.begin(), text.end(), free_));
  Entry e{{}, free_, text.size(), id.size(), ascii};
  free_ = end;
  freeLength_ -= length;
  return e;
}

void Finder::read(const widgets::TreeView& tvw) {
  entries_.reserve(size_t(tvw.count()));
  tvw.forEachInTreeOrder([this](const widgets::Node& node, std::u16string_view text) {
    const CItemInfo* item = ItemOf(node);
    Entry e = keep(text, item ? std::u16string_view(item->ID.str()) : u"");
    e.node = node;
    entries_.push_back(std::move(e));
  });
}

// lowered: the pattern in lower case when it is ASCII alone, else empty.
bool Finder::holdsPattern(const Entry& e, std::u16string_view text,
                          const std::u16string& lowered) const {
  // The plain search needs both sides in lower case; otherwise TextContains() compares with the
  // pattern as entered.
  if (e.lowered && !lowered.empty()) return text.find(lowered) != std::u16string_view::npos;
  return platform::TextContains(text, pattern_);
}

void Finder::search(const widgets::TreeView& tvw, std::u16string pattern) {
  pattern_ = std::move(pattern);
  matches_.clear();
  current_ = -1;
  if (pattern_.empty()) return;
  // The tree is read at the first search and reused afterwards, so a changed tree is seen after
  // forget() has been called.
  if (entries_.empty()) read(tvw);
  const std::u16string lowered = IsAscii(pattern_) ? platform::AsciiLowered(pattern_) : u"";
  widgets::Node highlighted = tvw.selectedItem();
  bool passed = highlighted.isNothing();
  for (const Entry& e : entries_) {
    // Becomes true at the highlighted node and stays so. With matches at positions 2, 6 and 9 and
    // the highlight at 5, current_ becomes 1, the match at 6.
    passed = passed || e.node == highlighted;
    // Text and ID are searched separately, so a match cannot run across the point where they meet.
    if (holdsPattern(e, std::u16string_view(e.text, e.textLength), lowered) ||
        holdsPattern(e, std::u16string_view(e.text + e.textLength, e.idLength), lowered)) {
      if (passed && current_ < 0) current_ = int32_t(matches_.size());
      matches_.push_back(e.node);
    }
  }
  // With no match from the highlight onwards, the search wraps to the first one.
  if (current_ < 0 && !matches_.empty()) current_ = 0;
}

void Finder::clear() {
  pattern_.clear();
  matches_.clear();
  current_ = -1;
}

// Entries point into the blocks, so both are dropped together. A free length of 0 makes keep()
// allocate before it stores characters again.
void Finder::forget() {
  clear();
  blocks_.clear();
  blocks_.shrink_to_fit();
  free_ = nullptr;
  freeLength_ = 0;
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
  // Adding n first keeps the value from going negative: with 5 matches, 0 becomes (0 + 5 - 1) % 5
  // = 4.
  current_ = (current_ + n - 1) % n;
  return show(tvw);
}

bool Finder::show(widgets::TreeView& tvw) const {
  if (current_ < 0) return false;
  tvw.setSelectedItem(matches_[size_t(current_)]);
  return true;
}

// Acts on the matches of the last search; after clear() the list passed on is empty.
int32_t Finder::selectAll(OPCItemBrowser& control, bool select,
                          const std::function<bool(size_t)>& keepGoing) const {
  return control.SelectNodes(matches_, select, keepGoing);
}

}  // namespace host
