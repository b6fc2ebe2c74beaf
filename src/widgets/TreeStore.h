// The storage behind TreeView and Node handles (internal to the widgets layer).
//
// Nodes live in a block vector of records indexed by slot, in the order of adding; slot 0 is a
// hidden sentinel, the parent of the top level. Slots are not reused until the tree is empty
// again, so the live slots in slot order (LiveSlots) give Index and Item in logarithmic time.
//
// The shown rows (nodes whose ancestors are all expanded) are kept in preorder as one implicit
// treap with subtree sizes, so mapping rows to nodes costs log n however wide or deep the tree
// is. Adding below a collapsed node costs nothing there; expanding or collapsing a node costs
// log n plus the rows it shows or hides.
//
// The children of a sorted parent are kept in text order beside the links (SortedSiblings).
// While they are not shown, a new child is only noted there, and the order and the links of all
// of them are set when they are next read (see mayWaitForLinks).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Variant.h"
#include "widgets/BlockVector.h"
#include "widgets/ImageList.h"
#include "widgets/LiveSlots.h"
#include "widgets/NodeText.h"
#include "widgets/SortedSiblings.h"
#include "widgets/TreeView.h"

namespace widgets {

inline constexpr uint32_t kNone = UINT32_MAX;
inline constexpr uint32_t kSentinel = 0;
static_assert(SortedSiblings::kNoSlot == kNone);

struct NodeRecord {
  NodeText text;
  std::shared_ptr<platform::Object> tag;
  // The tree: parent, first and last child, siblings. Read the links through TreeStore's first,
  // last, next and prev: the links of a sorted parent's children may be waiting to be set.
  uint32_t parent = kNone, firstChild = kNone, lastChild = kNone, nextSibling = kNone,
           prevSibling = kNone;
  int32_t childCount = 0;
  // The row sequence, while shown: treap links and size.
  uint32_t left = kNone, right = kNone, up = kNone, size = 1;
  int32_t image = -1, selectedImage = -1, expandedImage = -1;  // image list indexes, -1 unset
  bool expanded = false;
  bool sorted = false;
  bool shown = false;
  bool childLinksWaiting = false;  // the children's links are set when next read
};

class TreeStore;

// Sibling order of a sorted parent: text ignoring case, then the order of adding.
struct SiblingOrder {
  const TreeStore* store;
  bool operator()(const SiblingEntry& a, const SiblingEntry& b) const;
};

class TreeStore : public std::enable_shared_from_this<TreeStore> {
 public:
  explicit TreeStore(const ImageList* images);

  NodeRecord& at(uint32_t slot) { return nodes_[slot]; }
  const NodeRecord& at(uint32_t slot) const { return nodes_[slot]; }
  uint32_t slotCount() const { return static_cast<uint32_t>(nodes_.size()); }
  bool isLive(uint32_t slot, uint32_t epoch) const { return epoch == epoch_ && live_.isLive(slot); }
  uint32_t epoch() const { return epoch_; }
  const ImageList* images() const { return images_; }
  // A handle to the slot; none for kNone and the sentinel.
  Node handle(uint32_t slot) {
    if (slot == kNone || slot == kSentinel) return Node();
    return Node(shared_from_this(), slot, epoch_);
  }

  /// \name Collection
  int32_t count() const { return liveCount_; }
  int32_t indexOf(uint32_t slot) const { return live_.rank(slot); }  // 1-based
  // REQUIRES: 1 <= index <= count()
  uint32_t slotAt(int32_t index) const { return live_.select(index); }
  // Links a new node as the last child of parent, or before `before` (a child of parent), or, under
  // a sorted parent, at its text position.
  uint32_t add(uint32_t parent, uint32_t before, std::u16string_view text);
  void remove(uint32_t slot);  // with the subtree
  void clear();                // all handles become deleted

  /// \name Links, set first where they wait
  uint32_t first(uint32_t slot) { return linked(slot).firstChild; }
  uint32_t last(uint32_t slot) { return linked(slot).lastChild; }
  uint32_t next(uint32_t slot) { return linkedAmongSiblings(slot).nextSibling; }
  uint32_t prev(uint32_t slot) { return linkedAmongSiblings(slot).prevSibling; }

  /// \name Node changes that move rows
  void setText(uint32_t slot, std::u16string_view text);
  void setSorted(uint32_t slot, bool sorted);
  void setExpanded(uint32_t slot, bool expanded);
  int32_t depth(uint32_t slot) const;

  /// \name Rows
  int32_t shownCount() const;
  int32_t rowOf(uint32_t slot) const;     // -1 when not shown
  uint32_t nodeAtRow(int32_t row) const;  // REQUIRES: 0 <= row < shownCount()
  uint32_t nextRow(uint32_t slot) const;  // the next shown node, kNone after the last

  TreeView* view = nullptr;  // the owning view while it exists
  uint32_t selected = kNone;
  std::u16string separator = u"\\";
  int32_t lineStyle = 0;
  // The picture key looked up last and its image list index (see ImageIndex).
  std::u16string lastImageKey;
  int32_t lastImageIndex = -1;

 private:
  friend struct SiblingOrder;

  // The children of a sorted parent in order, and how many were linked one by one since all of
  // them last were.
  struct SortedChildren {
    SortedSiblings order;
    int32_t linkedOneByOne = 0;
    // Whether the prefixes are heads of rank keys, which cost a fraction of the collator's keys
    // and tell most plain IDs apart: while every child's text has one. From the first that has
    // none on, they are heads of the collator's keys. Both keep the same order, that of
    // TextCompare, unless a text may mislead the collator's keys or their order is found to
    // disagree with TextCompare: from then on the prefixes are 0 and the texts decide (exact).
    bool ranked = true;
    bool exact = false;
  };

  NodeRecord& linked(uint32_t slot) {
    if (nodes_[slot].childLinksWaiting) linkChildren(slot);
    return nodes_[slot];
  }
  NodeRecord& linkedAmongSiblings(uint32_t slot) {
    linked(nodes_[slot].parent);
    return nodes_[slot];
  }
  bool mayWaitForLinks(uint32_t parent, SortedChildren& children);  // for a new child
  void linkChildren(uint32_t parent);  // sets the links of all children in sorted order
  // The children of a sorted parent in sibling order, into out. Each stands below the next by
  // inTextOrder: an order where one does not (the collator's keys misled it, or a child between
  // two that TextCompare orders otherwise than transitively went) is made afresh, exact.
  void siblingOrder(uint32_t parent, std::vector<uint32_t>& out);
  void makeExact(SortedChildren& children);
  bool inTextOrder(uint32_t a, uint32_t b) const;  // TextCompare, then the slots
  // The same for the linked children of a sorted parent, after a change beside the pairs of
  // neighbours given (kNone for none): relinked in an exact order where a pair is not in order.
  void keepTextOrder(uint32_t parent,
                     std::initializer_list<std::pair<uint32_t, uint32_t>> neighbours);
  // Links the linked children of slot, and their rows, in sibling order.
  void relinkInOrder(uint32_t slot);
  void reset();
  void link(uint32_t slot, uint32_t parent, uint32_t before);
  void unlink(uint32_t slot);
  // Keeps the prefix of the slot's text, before the slot enters `siblings`, its parent's.
  SiblingEntry keepSortPrefix(uint32_t slot, SortedChildren& siblings);
  SiblingEntry entryOf(uint32_t slot) const { return {sortPrefix_[slot], slot}; }
  void eraseSorted(uint32_t slot);  // from its parent's sorted siblings
  void release(uint32_t slot);

  // The row sequence.
  bool showsChildren(uint32_t slot) const;  // the sentinel, or a shown expanded node
  uint32_t size(uint32_t t) const { return t == kNone ? 0 : nodes_[t].size; }
  void setChild(uint32_t parent, bool right, uint32_t child);
  void resize(const std::vector<uint32_t>& spine);
  uint32_t merge(uint32_t a, uint32_t b);
  std::pair<uint32_t, uint32_t> split(uint32_t t, uint32_t count);
  uint32_t rank(uint32_t slot) const;
  uint32_t lastInBlock(uint32_t slot) const;  // last row of the node's shown part
  void insertAfter(uint32_t slot, uint32_t sequence);
  void insertBlock(uint32_t slot, uint32_t sequence);  // at the node's place among its siblings
  uint32_t cutBlock(uint32_t slot);                    // the node with the rows below it
  uint32_t cutRange(uint32_t from, uint32_t to);       // rows of from .. to, one sequence
  // Calls f for every descendant that shows when the node is expanded and shown, in preorder.
  template <class F>
  void forEachBelow(uint32_t slot, F f);
  uint32_t buildBelow(uint32_t slot);  // the rows below the node as a new sequence

  BlockVector<NodeRecord> nodes_;
  LiveSlots live_;
  std::unordered_map<uint32_t, SortedChildren> sortedChildren_;
  // The first bytes of the rank key or the collation key of each slot's text while it is among
  // sorted siblings: most comparisons of siblings are decided by these, without reading two
  // far-apart texts.
  std::vector<uint64_t> sortPrefix_;
  std::string sortKey_;              // scratch of keepSortPrefix
  std::vector<uint32_t> spine_;      // scratch of split, merge and building
  std::vector<uint32_t> linkOrder_;  // scratch of linkChildren
  uint32_t root_ = kNone;            // of the shown rows
  const ImageList* images_;
  int32_t liveCount_ = 0;
  uint32_t epoch_ = 1;
};

}  // namespace widgets
