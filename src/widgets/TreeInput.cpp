// This file implements the tree's rows, scrolling, hit testing and the user's mouse and keys.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/TextCompare.h"
#include "widgets/TreeStore.h"
#include "widgets/TreeView.h"

namespace widgets {

namespace {

// Horizontal places of a node's row, in twips; float as the hosts compute them.
struct RowGeometry {
  int32_t level;  // indentation steps
  float pictureLeft;
  // The first place to the right of the label; hit tests count it as outside.
  float labelRight;
};

RowGeometry GeometryOf(const TreeStore& s, uint32_t slot, int32_t depth) {
  // lineStyle shifts all rows alike: with 1, a node of depth 2 is at level 3 and its picture
  // starts at three times kIndent.
  int32_t level = depth + s.lineStyle;
  double picture = double(kIndent) * level;
  // The label's width is reckoned at kCharWidth for each UTF-16 code unit, not measured, so a
  // surrogate pair counts as two characters.
  double label = picture + kPictureWidth + double(kCharWidth) * s.at(slot).text.size();
  return {level, static_cast<float>(picture), static_cast<float>(label)};
}

int32_t Clamp(double rows) {
  // Cut off before the cast, because converting a double beyond the int32_t range is undefined.
  return static_cast<int32_t>(std::min<double>(rows, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- rows and scrolling ----

int32_t TreeView::shownRowCount() const { return store_->shownCount(); }

int32_t TreeView::visibleRowCount() const {
  // Counts whole rows only, 3 for a height of 3.5 rows, but at least 1, so that scrolling and
  // paging have a row to work with even in a very low window.
  return std::max(1, Clamp(std::floor(height() / kRowHeight)));
}

int32_t TreeView::topRow() const {
  // The stored row is clamped at each reading, so it may go stale when branches close or the
  // height changes. With 100 rows shown and 20 visible the top is at most 80; with 10 shown it is
  // 0.
  return std::clamp(topRow_, 0, std::max(0, shownRowCount() - visibleRowCount()));
}

void TreeView::setTopRow(int32_t row) {
  topRow_ = row;
  topRow_ = topRow();
}

void TreeView::scrollToRow(int32_t row) {
  // keyDown() passes -1 when nothing is selected.
  if (row < 0) return;
  int32_t top = topRow();
  if (row < top) setTopRow(row);
  // Moves no further than needed: with top 10 and 5 visible rows, row 17 gives top 13 and becomes
  // the last whole row, while row 7 would become the top.
  if (row >= top + visibleRowCount()) setTopRow(row - visibleRowCount() + 1);
}

int32_t TreeView::rowOf(const Node& node) const { return store_->rowOf(slotOf(node)); }

std::vector<Row> TreeView::rows(int32_t first, int32_t count) const {
  TreeStore& s = *store_;
  std::vector<Row> out;
  if (first < 0 || count <= 0 || first >= s.shownCount()) return out;
  // Limited to the rows that exist, so a huge count reserves no more than that; first + count is
  // never formed and cannot overflow.
  out.reserve(std::min(count, s.shownCount() - first));
  uint32_t x = s.nodeAtRow(first);
  // Worked out once for the first row; the loop then carries it along from row to row.
  int32_t depth = s.depth(x);
  while (x != kNone && static_cast<int32_t>(out.size()) < count) {
    const NodeRecord& rec = s.at(x);
    RowGeometry g = GeometryOf(s, x, depth);
    Row& row = out.emplace_back();
    row.node = s.handle(x);
    row.depth = depth;
    row.hasChildren = rec.childCount > 0;
    row.expanded = rec.expanded;
    row.hasPrevious = s.prev(x) != kNone;
    row.hasNext = s.next(x) != kNone;
    row.selected = s.selected == x;
    // Asks the handle stored in row.node above, so it must come after that assignment.
    row.picture = row.node.shownImage();
    row.text = rec.text.view();
    row.pictureLeft = g.pictureLeft;
    row.labelLeft = g.pictureLeft + kPictureWidth;
    row.labelWidth = g.labelRight - row.labelLeft;
    uint32_t next = s.nextRow(x);
    if (next == kNone) break;
    // The next row's parent is this row or one of its ancestors.
    for (uint32_t up = x; up != s.at(next).parent; up = s.at(up).parent) --depth;
    // The loop above stopped at the parent's depth and the row lies one below it. After a row of
    // depth 3, its child takes no steps up and gets 4, its sibling one step and 3, its parent's
    // sibling two steps and 2.
    ++depth;
    x = next;
  }
  return out;
}

// ---- hit testing ----

uint32_t TreeView::rowAt(float y) const {
  // Written as a negated range so that a NaN is turned away too.
  if (!(y >= 0 && y < height())) return kNone;
  // A row cut off by the lower edge can be hit, though visibleRowCount() leaves it out. The sum
  // stays a double until it is known to be below the row count.
  double row = topRow() + std::floor(y / kRowHeight);
  if (row >= shownRowCount()) return kNone;
  return store_->nodeAtRow(static_cast<int32_t>(row));
}

Node TreeView::hitTest(float x, float y) const {
  if (!(x >= 0 && x < width())) return Node();
  uint32_t slot = rowAt(y);
  if (slot == kNone) return Node();
  RowGeometry g = GeometryOf(*store_, slot, store_->depth(slot));
  return x >= g.pictureLeft && x < g.labelRight ? store_->handle(slot) : Node();
}

// ---- mouse ----

void TreeView::mouseDown(int16_t button, int16_t shift, float x, float y) {
  if (!enabled() || !visible()) return;
  // Any other button clears the mark, so mouseUp() reports a click only if the last press taken
  // was the left one.
  leftPressed_ = button == kLeftButton;
  // The handler runs before the row is looked up, so the hit test sees the tree as the handler
  // leaves it.
  if (events_ != nullptr) events_->mouseDown(button, shift, x, y);
  if (button != kLeftButton || !(x >= 0 && x < width())) return;
  uint32_t slot = rowAt(y);
  if (slot == kNone) return;
  TreeStore& s = *store_;
  RowGeometry g = GeometryOf(s, slot, s.depth(slot));
  if (x >= g.pictureLeft && x < g.labelRight) {
    select(slot);
  } else if (g.level > 0 && x >= g.pictureLeft - kIndent && x < g.pictureLeft &&
             s.at(slot).childCount > 0) {
    // The place hit is the one indentation step just left of the picture. At level 1 it runs from
    // 0 to kIndent; level 0 has no such step, so its nodes open by key only.
    s.setExpanded(slot, !s.at(slot).expanded);
  }
}

void TreeView::mouseUp(int16_t button, int16_t shift, float x, float y) {
  // Cleared before the checks, so a release while disabled uses up the press as well.
  bool pressed = std::exchange(leftPressed_, false);
  if (!enabled() || !visible() || button != kLeftButton || !pressed) return;
  // A release outside the control gives no click; within it, the node under the mouse does not
  // matter.
  bool over = x >= 0 && x < width() && y >= 0 && y < height();
  if (over && events_ != nullptr) events_->click();
}

// ---- keys ----

void TreeView::keyPress(char16_t character) {
  if (!enabled() || !visible()) return;
  auto keyAscii = static_cast<int16_t>(character);
  if (events_ != nullptr) events_->keyPress(keyAscii);
  TreeStore& s = *store_;
  int32_t shown = s.shownCount();
  if (keyAscii == 0 || shown == 0) return;
  std::u16string typed(1, static_cast<char16_t>(keyAscii));
  // Starts behind the selected row, so typing the same letter again goes on to the next match.
  uint32_t x = s.selected == kNone ? s.nodeAtRow(0) : s.nextRow(s.selected);
  for (int32_t i = 0; i < shown; ++i, x = s.nextRow(x)) {
    // Wraps round to the top, and shown steps try each row once: with 5 rows and row 3 selected
    // the order is 4, 0, 1, 2, 3.
    if (x == kNone) x = s.nodeAtRow(0);
    if (platform::TextStartsWith(s.at(x).text, typed)) {
      select(x);
      scrollToRow(s.rowOf(x));
      return;
    }
  }
}

void TreeView::keyDown(Key key) {
  if (!enabled() || !visible()) return;
  TreeStore& s = *store_;
  int32_t shown = s.shownCount();
  if (shown == 0) return;
  uint32_t sel = s.selected;
  if (sel == kNone) {
    if (key == Key::End) select(s.nodeAtRow(shown - 1));
    if (key == Key::Up || key == Key::Down || key == Key::Home || key == Key::PageUp ||
        key == Key::PageDown) {
      select(s.nodeAtRow(0));
    }
    // Left, Right, Add, Subtract and Multiply select nothing here, and -1 then leaves the
    // scrolling alone.
    scrollToRow(s.selected == kNone ? -1 : s.rowOf(s.selected));
    return;
  }
  int32_t row = s.rowOf(sel);
  // One row less than a page, so a row of the old page stays in view; at least 1, so the key still
  // moves when a single row fits.
  int32_t page = std::max(1, visibleRowCount() - 1);
  const NodeRecord& rec = s.at(sel);
  // Targets beyond either end stop at the first or last row: with 20 rows, row 15 and a page of 9,
  // 24 becomes 19. The 64-bit target keeps the sum from overflowing.
  auto moveTo = [&](int64_t target) {
    select(s.nodeAtRow(static_cast<int32_t>(std::clamp<int64_t>(target, 0, shown - 1))));
  };
  switch (key) {
    case Key::Up:
      moveTo(int64_t(row) - 1);
      break;
    case Key::Down:
      moveTo(int64_t(row) + 1);
      break;
    case Key::Home:
      moveTo(0);
      break;
    case Key::End:
      moveTo(shown - 1);
      break;
    case Key::PageUp:
      moveTo(int64_t(row) - page);
      break;
    case Key::PageDown:
      moveTo(int64_t(row) + page);
      break;
    case Key::Left:
      // The first press closes an open node, the next goes to its parent. A parent of kSentinel
      // marks the top level, where nothing is left to go to.
      if (rec.expanded && rec.childCount > 0) {
        s.setExpanded(sel, false);
      } else if (rec.parent != kSentinel) {
        select(rec.parent);
      }
      break;
    case Key::Right:
      // The first press opens the node, the next goes to its first child; a node without children
      // ignores the key.
      if (rec.childCount > 0 && !rec.expanded) {
        s.setExpanded(sel, true);
      } else if (rec.childCount > 0) {
        select(s.first(sel));
      }
      break;
    case Key::Add:
      s.setExpanded(sel, true);
      break;
    case Key::Subtract:
      s.setExpanded(sel, false);
      break;
    case Key::Multiply:
      expandBranch(sel);
      break;
  }
  // Looks the row up again, since row still belongs to the node selected before the key.
  scrollToRow(s.rowOf(s.selected));
}

void TreeView::expandBranch(uint32_t slot) {
  TreeStore& s = *store_;
  // Walks the branch in order by its parent and sibling links, without recursion, so a deep tree
  // needs no more stack. For A with children B and D, and C under B, it opens A and B, climbs from
  // C to B, passes on to D and climbs back to A.
  uint32_t x = slot;
  for (;;) {
    if (s.at(x).childCount > 0) {
      s.setExpanded(x, true);
      x = s.first(x);
      continue;
    }
    while (x != slot && s.next(x) == kNone) x = s.at(x).parent;
    // Back at the start, the branch is done. A start without children gets here at once, and the
    // siblings of slot are never entered.
    if (x == slot) return;
    x = s.next(x);
  }
}

}  // namespace widgets
