// This file implements TreeStore: node records, their links and the row sequences.
#include "widgets/TreeStore.h"

#include <algorithm>
#include <string_view>

#include "platform/TextCompare.h"

namespace widgets {

namespace {

// A fixed pseudo-random priority per slot keeps the treaps balanced whatever the input.
uint64_t Priority(uint32_t slot) {
  uint64_t z = slot + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  // The mixed bits go into the upper half and the slot into the lower, so two slots never have
  // equal priority and a given set of rows in a given order has just one treap shape.
  return (z ^ (z >> 31)) << 32 | slot;  // unique: ties broken by slot
}

// The first eight bytes of a sort key as a big-endian number, zeros after the key's end.
uint64_t HeadOf(std::string_view key) {
  uint64_t head = 0;
  for (size_t i = 0; i < sizeof head; ++i) {
    // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the bytes
    // already shifted in. The key "ab" gives 0x6162000000000000.
    head = head << 8 | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0);
  }
  return head;
}

}  // namespace

// Walks without a stack: down to the first child of an expanded node, otherwise up until some node
// has a next sibling. The climb stops at slot, so its own siblings are not entered, and slot
// itself is not passed to f. Reading through first and next sets links that were waiting.
template <class F>
void TreeStore::forEachBelow(uint32_t slot, F f) {
  for (uint32_t x = first(slot); x != kNone;) {
    f(x);
    if (nodes_[x].expanded && first(x) != kNone) {
      x = first(x);
      continue;
    }
    while (x != slot && next(x) == kNone) x = nodes_[x].parent;
    x = x == slot ? kNone : next(x);
  }
}

bool SiblingOrder::operator()(const SiblingEntry& a, const SiblingEntry& b) const {
  // Sort keys compare as their bytes do, and a key has no zero byte: prefixes that differ
  // decide, and equal ones leave it to the texts.
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  // Siblings made exact all have prefix 0, so each of their comparisons ends here.
  return store->inTextOrder(a.slot, b.slot);
}

// Texts that compare equal fall back to the slots, so of two different children exactly one is
// less, as SortedSiblings::insert requires.
bool TreeStore::inTextOrder(uint32_t a, uint32_t b) const {
  const int c = platform::TextCompare(nodes_[a].text, nodes_[b].text);
  return c != 0 ? c < 0 : a < b;
}

TreeStore::TreeStore(const ImageList* images) : images_(images) { reset(); }

// Slot numbers start again here, so the epoch moves on: a handle from before fails isLive even
// when its slot has been taken again. The sorted flag of the top level is carried over; in the
// constructor there is no sentinel yet to read it from.
void TreeStore::reset() {
  bool topSorted = !nodes_.empty() && nodes_[kSentinel].sorted;
  nodes_.clear();
  nodes_.emplace_back();
  nodes_[kSentinel].expanded = true;
  nodes_[kSentinel].sorted = topSorted;
  live_.clear();
  live_.push(false);  // the sentinel
  sortedChildren_.clear();
  sortPrefix_.clear();
  if (topSorted) sortedChildren_.emplace(kSentinel, SortedChildren());
  liveCount_ = 0;
  root_ = kNone;
  ++epoch_;
  selected = kNone;
}

void TreeStore::clear() { reset(); }

// ---- collection ----

uint32_t TreeStore::add(uint32_t parent, uint32_t before, std::u16string_view text) {
  NodeText nodeText(text);  // before the record, which a failure would leave half made
  uint32_t slot = slotCount();
  NodeRecord& rec = nodes_.emplace_back();
  rec.text = std::move(nodeText);
  // Set here although link sets it too, because a child whose links wait returns below without
  // reaching link.
  rec.parent = parent;
  live_.push(true);
  ++liveCount_;
  bool reorder = false;
  if (nodes_[parent].sorted) {
    SortedChildren& children = sortedChildren_.at(parent);
    const bool exact = children.exact;
    const SiblingEntry entry = keepSortPrefix(slot, children);
    if (mayWaitForLinks(parent, children)) {
      children.order.addUnplaced(entry);
      ++nodes_[parent].childCount;
      return slot;
    }
    before = children.order.insert(entry, SiblingOrder{this});
    // If this text turned the siblings exact, insert has placed all of them afresh by their texts,
    // and the existing links may follow a different order. The whole parent is then relinked
    // below.
    reorder = children.exact != exact;
  }
  link(slot, parent, before);
  if (showsChildren(parent)) {
    // A new record has no treap links and size 1, so the slot by itself is a sequence of one row.
    // It must be linked first, as insertBlock finds the place from prevSibling.
    nodes_[slot].shown = true;
    insertBlock(slot, slot);
  }
  if (reorder) {
    relinkInOrder(parent);
  } else if (nodes_[parent].sorted) {
    keepTextOrder(parent, {{nodes_[slot].prevSibling, slot}, {slot, nodes_[slot].nextSibling}});
  }
  return slot;
}

// The keys of one parent's children move only one way, from rank keys to collation keys to exact,
// so at any time all siblings hold prefixes of one kind. The slot must not be among the siblings
// yet, since rekey and reorder reach only the entries already there.
SiblingEntry TreeStore::keepSortPrefix(uint32_t slot, SortedChildren& siblings) {
  if (sortPrefix_.size() <= slot) sortPrefix_.resize(slotCount());
  auto collatedPrefix = [this](uint32_t c) {
    platform::TextSortKey(nodes_[c].text, sortKey_);
    return sortPrefix_[c] = HeadOf(sortKey_);
  };
  if (siblings.exact) {
    sortPrefix_[slot] = 0;
  } else if (siblings.ranked && platform::TextRankKey(nodes_[slot].text, sortKey_)) {
    sortPrefix_[slot] = HeadOf(sortKey_);
  } else if (platform::TextKeyMayMislead(nodes_[slot].text)) {
    // makeExact zeroes the prefixes of the siblings already entered; this slot is not one of them
    // and needs its own 0.
    sortPrefix_[slot] = 0;
    makeExact(siblings);
  } else {
    if (siblings.ranked) {  // the first text without a rank key: all siblings change keys
      siblings.ranked = false;
      // The lambda also stores each new prefix in sortPrefix_, from which entryOf later rebuilds
      // the entry that an erase searches for.
      siblings.order.rekey(collatedPrefix);
    }
    collatedPrefix(slot);
  }
  return entryOf(slot);
}

// Only the order is undone here, and it is sorted again when next needed. Links already set keep
// the old order until relinkInOrder runs.
void TreeStore::makeExact(SortedChildren& children) {
  children.exact = true;
  children.ranked = false;
  children.order.reorder([this](uint32_t c) { return sortPrefix_[c] = 0; });
}

void TreeStore::keepTextOrder(uint32_t parent,
                              std::initializer_list<std::pair<uint32_t, uint32_t>> neighbours) {
  SortedChildren& children = sortedChildren_.at(parent);
  // Prefixes from rank keys keep the order of TextCompare, so there is nothing to test.
  if (children.ranked) return;
  for (const auto& [low, high] : neighbours) {
    if (low != kNone && high != kNone && !inTextOrder(low, high)) {
      makeExact(children);
      relinkInOrder(parent);
      // One bad pair is enough: relinking has put all children in order, so the other pairs no
      // longer matter.
      return;
    }
  }
}

void TreeStore::siblingOrder(uint32_t parent, std::vector<uint32_t>& out) {
  SortedChildren& children = sortedChildren_.at(parent);
  auto collect = [&] {
    out.clear();
    children.order.forEachInOrder(SiblingOrder{this}, [&out](uint32_t c) { out.push_back(c); });
  };
  collect();
  if (children.ranked) return;
  for (size_t i = 1; i < out.size(); ++i) {
    if (!inTextOrder(out[i - 1], out[i])) {
      makeExact(children);  // sorting all afresh keeps each below the next
      collect();
      return;
    }
  }
}

void TreeStore::eraseSorted(uint32_t slot) {
  // The search uses the stored prefix and the current text, so this must run before either
  // changes. It also places any entries that were still unplaced.
  sortedChildren_.at(nodes_[slot].parent).order.erase(entryOf(slot), SiblingOrder{this});
}

// Placing a child among sorted siblings and linking it write to the records of its neighbours
// in text order, which lie anywhere in memory. While the children are not shown, this waits: all
// of them are sorted and linked at once when their links are next read, in one walk that asks for
// the records ahead. A parent whose children were just linked takes a quarter of its child count
// one by one before it waits again, so that adds and reads in turn cost no more than linking each.
bool TreeStore::mayWaitForLinks(uint32_t parent, SortedChildren& children) {
  NodeRecord& p = nodes_[parent];
  if (p.childLinksWaiting) return true;
  if (showsChildren(parent)) return false;  // the rows need the place now
  // After 100 children are linked together, the next 34 adds are linked singly: the 34th sees 33 *
  // 4 = 132 < 133, the 35th sees 136 against 134 and waits. A parent without children waits from
  // its first add.
  if (children.linkedOneByOne * 4 < p.childCount) {
    ++children.linkedOneByOne;
    return false;
  }
  p.childLinksWaiting = true;
  return true;
}

// Rows need no change here, because links wait only while the children are not shown. childCount
// is already right, as add and remove keep it up while the links wait.
void TreeStore::linkChildren(uint32_t parent) {
  SortedChildren& children = sortedChildren_.at(parent);
  children.linkedOneByOne = 0;
  siblingOrder(parent, linkOrder_);
  constexpr size_t kAhead = 16;
  const size_t n = linkOrder_.size();
  uint32_t prev = kNone;
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&nodes_[linkOrder_[i + kAhead]]);
    NodeRecord& c = nodes_[linkOrder_[i]];
    c.prevSibling = prev;
    c.nextSibling = i + 1 < n ? linkOrder_[i + 1] : kNone;
    prev = linkOrder_[i];
  }
  NodeRecord& p = nodes_[parent];
  p.firstChild = n == 0 ? kNone : linkOrder_.front();
  p.lastChild = prev;
  p.childLinksWaiting = false;
}

// With no `before` the child goes last. Where a neighbour is missing, the parent's firstChild or
// lastChild takes the link in its stead. The links are read directly, so those of the parent's
// children must not be waiting.
void TreeStore::link(uint32_t slot, uint32_t parent, uint32_t before) {
  NodeRecord& p = nodes_[parent];
  uint32_t prev = before == kNone ? p.lastChild : nodes_[before].prevSibling;
  nodes_[slot].parent = parent;
  nodes_[slot].prevSibling = prev;
  nodes_[slot].nextSibling = before;
  (prev == kNone ? p.firstChild : nodes_[prev].nextSibling) = slot;
  (before == kNone ? p.lastChild : nodes_[before].prevSibling) = slot;
  ++p.childCount;
}

// The parent field stays: the walk in remove still reads it, and a child being moved is soon given
// to link again.
void TreeStore::unlink(uint32_t slot) {
  NodeRecord& rec = nodes_[slot];
  NodeRecord& p = nodes_[rec.parent];
  (rec.prevSibling == kNone ? p.firstChild : nodes_[rec.prevSibling].nextSibling) = rec.nextSibling;
  (rec.nextSibling == kNone ? p.lastChild : nodes_[rec.nextSibling].prevSibling) = rec.prevSibling;
  rec.prevSibling = rec.nextSibling = kNone;
  --p.childCount;
}

void TreeStore::remove(uint32_t slot) {
  // The rows are cut while the subtree's links still stand, since lastInBlock follows them to find
  // the last row.
  if (nodes_[slot].shown) cutBlock(slot);
  uint32_t parent = nodes_[slot].parent;
  if (nodes_[parent].sorted) eraseSorted(slot);
  if (nodes_[parent].childLinksWaiting) {
    --nodes_[parent].childCount;  // its siblings are linked later, without it
  } else {
    const uint32_t prev = nodes_[slot].prevSibling, next = nodes_[slot].nextSibling;
    unlink(slot);
    // The two neighbours now meet for the first time, and an order that is not transitive may have
    // them the wrong way round.
    if (nodes_[parent].sorted) keepTextOrder(parent, {{prev, next}});
  }
  // Post-order walk of the subtree: a node is released once its children are.
  uint32_t x = slot;
  for (;;) {
    while (first(x) != kNone) x = first(x);
    for (;;) {
      const bool top = x == slot;
      // The way onward is read while the parent still has its links and its sorted children; both
      // go when the parent itself is released. For the top node no sibling is asked for, as the
      // walk must not leave the subtree.
      const uint32_t next = top ? kNone : this->next(x), up = nodes_[x].parent;
      release(x);
      if (top) {
        // With no live node left, the records are dropped and slots start again from 1. Until then
        // a released record keeps its place, so that the other slots stay valid.
        if (liveCount_ == 0) reset();
        return;
      }
      if (next != kNone) {
        x = next;
        break;
      }
      x = up;
    }
  }
}

// Clears what the node owns but leaves its neighbours and the rows alone; remove has already taken
// the subtree out of both.
void TreeStore::release(uint32_t slot) {
  NodeRecord& rec = nodes_[slot];
  rec.firstChild = rec.lastChild = kNone;
  rec.childLinksWaiting = false;
  rec.text = NodeText();
  rec.tag.reset();
  if (rec.sorted) sortedChildren_.erase(slot);
  if (selected == slot) selected = kNone;
  live_.kill(slot);
  --liveCount_;
}

// ---- node changes ----

void TreeStore::setText(uint32_t slot, std::u16string_view text) {
  NodeText nodeText(text);
  uint32_t parent = nodes_[slot].parent;
  if (!nodes_[parent].sorted) {
    nodes_[slot].text = std::move(nodeText);
    return;
  }
  const bool waiting = nodes_[parent].childLinksWaiting;
  // While the links wait, the sibling fields may be unset or out of date, so they are not used.
  const uint32_t oldPrev = waiting ? kNone : nodes_[slot].prevSibling;
  const uint32_t oldNext = waiting ? kNone : nodes_[slot].nextSibling;
  // The child leaves the order under its old text; once the text has changed, the search would
  // look in the wrong place.
  eraseSorted(slot);
  nodes_[slot].text = std::move(nodeText);
  SortedChildren& siblings = sortedChildren_.at(parent);
  SortedSiblings& order = siblings.order;
  const bool exact = siblings.exact;
  const SiblingEntry entry = keepSortPrefix(slot, siblings);
  if (waiting) {
    order.addUnplaced(entry);
    return;
  }
  const uint32_t before = order.insert(entry, SiblingOrder{this});
  if (siblings.exact != exact) {
    relinkInOrder(parent);
    return;
  }
  // The same child still follows, so links and rows can stay. Only the pairs that include the
  // changed text need a test.
  if (before == oldNext) {
    keepTextOrder(parent, {{oldPrev, slot}, {slot, oldNext}});
    return;
  }
  bool shown = nodes_[slot].shown;
  // The node moves together with its shown descendants. The block is cut before the links change
  // and put back after link, because insertBlock looks for its place through the new previous
  // sibling.
  uint32_t block = shown ? cutBlock(slot) : kNone;
  unlink(slot);
  link(slot, parent, before);
  if (shown) insertBlock(slot, block);
  // Three pairs are new: the neighbours left behind, which now meet, and the node with each of its
  // new neighbours.
  keepTextOrder(
      parent,
      {{oldPrev, oldNext}, {nodes_[slot].prevSibling, slot}, {slot, nodes_[slot].nextSibling}});
}

void TreeStore::setSorted(uint32_t slot, bool sorted) {
  if (nodes_[slot].sorted == sorted) return;
  if (!sorted) {
    linked(slot);  // the links take the sorted order, which then stays
    nodes_[slot].sorted = false;
    sortedChildren_.erase(slot);
    return;
  }
  nodes_[slot].sorted = true;
  SortedChildren& children = sortedChildren_[slot];
  for (uint32_t c = first(slot); c != kNone; c = next(c)) {
    // The children are only noted while the old links are walked; relinkInOrder then has them
    // sorted in one go. keepSortPrefix may still change the keys of those noted earlier.
    children.order.addUnplaced(keepSortPrefix(c, children));
  }
  relinkInOrder(slot);
}

void TreeStore::relinkInOrder(uint32_t slot) {
  std::vector<uint32_t> kids;
  for (uint32_t c = first(slot); c != kNone; c = next(c)) kids.push_back(c);
  std::vector<uint32_t> inOrder;
  inOrder.reserve(kids.size());
  siblingOrder(slot, inOrder);
  // Nothing has been touched so far, so children already in order cost no change to links or rows.
  if (inOrder == kids) return;
  // Take every child out with its rows and put them back in sibling order.
  bool shown = showsChildren(slot);
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  for (uint32_t c : kids) blocks.emplace_back(c, shown ? cutBlock(c) : kNone);
  // Sorted by child slot, so that each child's block is found below by binary search. Zero is the
  // smallest second value, so the pair (c, 0) finds the entry of c.
  std::sort(blocks.begin(), blocks.end());
  for (uint32_t c : kids) unlink(c);
  for (uint32_t c : inOrder) {
    // Each child is added at the end, so its previous sibling is the one placed just before it,
    // and insertBlock puts its rows right after that sibling's.
    link(c, slot, kNone);
    if (shown)
      insertBlock(c, std::lower_bound(blocks.begin(), blocks.end(), std::pair(c, 0u))->second);
  }
}

void TreeStore::setExpanded(uint32_t slot, bool expanded) {
  NodeRecord& rec = nodes_[slot];
  if (rec.expanded == expanded) return;
  if (expanded) {
    rec.expanded = true;
    // Asking for the first child also sets links that were waiting, before the rows are built from
    // them.
    if (rec.shown && first(slot) != kNone) insertAfter(slot, buildBelow(slot));
    return;
  }
  if (rec.shown && first(slot) != kNone) {
    // This needs `expanded` still true, since lastInBlock does not go below a collapsed node. The
    // cut sequence is dropped, and each record in it returns to the state of a single row that is
    // not shown.
    cutRange(nextRow(slot), lastInBlock(slot));
    forEachBelow(slot, [this](uint32_t x) {
      NodeRecord& below = nodes_[x];
      below.shown = false;
      below.left = below.right = below.up = kNone;
      below.size = 1;
    });
  }
  nodes_[slot].expanded = false;
  // A selection anywhere below the collapsed node moves up to that node, whether or not the node
  // itself is shown.
  for (uint32_t x = selected; x != kNone && x != kSentinel; x = nodes_[x].parent) {
    if (nodes_[x].parent == slot) {
      selected = slot;
      break;
    }
  }
}

int32_t TreeStore::depth(uint32_t slot) const {
  int32_t d = 0;
  // A node of the top level has depth 0 and its child 1. The sentinel has no parent, so slot must
  // not be the sentinel.
  for (uint32_t x = nodes_[slot].parent; x != kSentinel; x = nodes_[x].parent) ++d;
  return d;
}

// ---- rows ----

int32_t TreeStore::shownCount() const { return static_cast<int32_t>(size(root_)); }

int32_t TreeStore::rowOf(uint32_t slot) const {
  return nodes_[slot].shown ? static_cast<int32_t>(rank(slot)) : -1;
}

uint32_t TreeStore::nodeAtRow(int32_t row) const {
  uint32_t x = root_;
  auto k = static_cast<uint32_t>(row);
  for (;;) {
    // With three rows on the left, row 3 is x itself, and row 5 becomes row 1 of the right part,
    // as 5 - (3 + 1) = 1.
    uint32_t ls = size(nodes_[x].left);
    if (k < ls) {
      x = nodes_[x].left;
    } else if (k == ls) {
      return x;
    } else {
      k -= ls + 1;
      x = nodes_[x].right;
    }
  }
}

uint32_t TreeStore::nextRow(uint32_t slot) const {
  uint32_t x = slot;
  if (nodes_[x].right != kNone) {
    for (x = nodes_[x].right; nodes_[x].left != kNone;) x = nodes_[x].left;
    return x;
  }
  while (nodes_[x].up != kNone && nodes_[nodes_[x].up].right == x) x = nodes_[x].up;
  // The climb has left every right side, so this is the first ancestor reached from its left, or
  // kNone when slot was the last row.
  return nodes_[x].up;
}

// ---- sequences (implicit treaps, split and merge without recursion) ----

void TreeStore::setChild(uint32_t parent, bool right, uint32_t child) {
  (right ? nodes_[parent].right : nodes_[parent].left) = child;
  if (child != kNone) nodes_[child].up = parent;
}

// The spine runs from the root down, so it is walked backwards: a node's size can be summed only
// after those of its children.
void TreeStore::resize(const std::vector<uint32_t>& spine) {
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    NodeRecord& n = nodes_[*it];
    n.size = 1 + size(n.left) + size(n.right);
  }
}

// All rows of a come before those of b. The root of higher priority is hung on the open side of
// the last node placed, the right side for a node of a and the left for one of b. Only nodes on
// that path change size.
uint32_t TreeStore::merge(uint32_t a, uint32_t b) {
  if (a == kNone) return b;
  if (b == kNone) return a;
  spine_.clear();
  uint32_t root = kNone, hook = kNone;
  bool hookRight = false;
  auto attach = [&](uint32_t x) {
    if (hook == kNone) {
      root = x;
      nodes_[x].up = kNone;
    } else {
      setChild(hook, hookRight, x);
    }
  };
  while (a != kNone && b != kNone) {
    if (Priority(a) > Priority(b)) {
      attach(a);
      hook = a;
      hookRight = true;
      a = nodes_[a].right;
    } else {
      attach(b);
      hook = b;
      hookRight = false;
      b = nodes_[b].left;
    }
    spine_.push_back(hook);
  }
  // One sequence has run out; what is left of the other hangs on whole, with its sizes already
  // right.
  attach(a != kNone ? a : b);
  resize(spine_);
  return root;
}

// The first `count` rows form the first result and the rest the second. With count 3 at a node
// that has two rows on its left, the node and its left part go first, count drops to 0, and
// everything to its right goes to the second.
std::pair<uint32_t, uint32_t> TreeStore::split(uint32_t t, uint32_t count) {
  spine_.clear();
  uint32_t roots[2] = {kNone, kNone}, hooks[2] = {kNone, kNone};
  for (uint32_t x = t; x != kNone;) {
    spine_.push_back(x);
    uint32_t leftSize = size(nodes_[x].left);
    int side = count > leftSize ? 0 : 1;  // 0: x and its left part go to the first sequence
    if (hooks[side] == kNone) {
      roots[side] = x;
      nodes_[x].up = kNone;
    } else {
      setChild(hooks[side], side == 0, x);
    }
    hooks[side] = x;
    if (side == 0) {
      count -= leftSize + 1;
      x = nodes_[x].right;
    } else {
      x = nodes_[x].left;
    }
  }
  // The last node on each side may still point to a child that went to the other sequence, so its
  // open side is cut.
  if (hooks[0] != kNone) nodes_[hooks[0]].right = kNone;
  if (hooks[1] != kNone) nodes_[hooks[1]].left = kNone;
  resize(spine_);
  return {roots[0], roots[1]};
}

// Counts the rows before slot: its left part, then for each ancestor it lies to the right of, that
// ancestor and its left part. This holds only for a node in a row sequence.
uint32_t TreeStore::rank(uint32_t slot) const {
  uint32_t r = size(nodes_[slot].left);
  for (uint32_t x = slot; nodes_[x].up != kNone; x = nodes_[x].up) {
    uint32_t up = nodes_[x].up;
    if (nodes_[up].right == x) r += size(nodes_[up].left) + 1;
  }
  return r;
}

// The links of shown rows never wait: their parents show their children.
uint32_t TreeStore::lastInBlock(uint32_t slot) const {
  while (nodes_[slot].expanded && nodes_[slot].lastChild != kNone) slot = nodes_[slot].lastChild;
  return slot;
}

void TreeStore::insertAfter(uint32_t slot, uint32_t sequence) {
  // The rank is the number of rows before slot, so one more keeps slot itself in the first part.
  auto [before, after] = split(root_, rank(slot) + 1);
  root_ = merge(merge(before, sequence), after);
}

bool TreeStore::showsChildren(uint32_t slot) const {
  return slot == kSentinel || (nodes_[slot].shown && nodes_[slot].expanded);
}

void TreeStore::insertBlock(uint32_t slot, uint32_t sequence) {
  uint32_t parent = nodes_[slot].parent;
  // The rows go after the last row of the previous sibling's block, or right after the parent for
  // a first child. The sentinel has no row, so a first child of the top level goes to the very
  // front.
  if (nodes_[slot].prevSibling != kNone) {
    insertAfter(lastInBlock(nodes_[slot].prevSibling), sequence);
  } else if (parent != kSentinel) {
    insertAfter(parent, sequence);
  } else {
    root_ = merge(sequence, root_);
  }
}

uint32_t TreeStore::cutBlock(uint32_t slot) { return cutRange(slot, lastInBlock(slot)); }

uint32_t TreeStore::cutRange(uint32_t from, uint32_t to) {
  // Both ranks are taken before the first split, as they count from the start of the whole
  // sequence. For rows 4 to 6 the splits are at 4 and then at 3.
  uint32_t first = rank(from), last = rank(to);
  auto [before, rest] = split(root_, first);
  auto [range, after] = split(rest, last - first + 1);
  root_ = merge(before, after);
  return range;
}

uint32_t TreeStore::buildBelow(uint32_t slot) {
  // A treap from rows in order: a stack holds the right spine; a node leaves it complete.
  spine_.clear();
  auto finish = [this](uint32_t x) {
    NodeRecord& n = nodes_[x];
    n.size = 1 + size(n.left) + size(n.right);
  };
  // Links set during this walk use linkOrder_ as scratch, so the stack in spine_ stays intact.
  forEachBelow(slot, [&](uint32_t x) {
    NodeRecord& n = nodes_[x];
    n.shown = true;
    n.left = n.right = n.up = kNone;
    uint32_t last = kNone;
    while (!spine_.empty() && Priority(spine_.back()) < Priority(x)) {
      last = spine_.back();
      spine_.pop_back();
      finish(last);
    }
    // The nodes popped have lower priority and come before x, so the last one popped, which stands
    // above the others, becomes the left child of x.
    setChild(x, false, last);
    if (!spine_.empty()) setChild(spine_.back(), true, x);
    spine_.push_back(x);
  });
  // The nodes left on the stack are finished from the bottom up, since each is the right child of
  // the one below it on the stack.
  for (auto it = spine_.rbegin(); it != spine_.rend(); ++it) finish(*it);
  if (spine_.empty()) return kNone;
  nodes_[spine_.front()].up = kNone;
  return spine_.front();
}

}  // namespace widgets
