// This file implements the delivery of keys and clicks to the tree.
#include "host/TreeInput.h"

#include <vector>

#include "control/OPCItemBrowser.h"
#include "host/TextCells.h"
#include "platform/ComError.h"

namespace host {

using widgets::Key;

namespace {

// A character above U+FFFF reaches the tree as two keyPress calls, lead surrogate first.
void TypeUnits(widgets::TreeView& tvw, char32_t ch) {
  for (char16_t unit : CodeUnits(ch)) tvw.keyPress(unit);
}

}  // namespace

// The three operator characters produce a keyDown and then also a keyPress, in that order; any
// other character produces keyPress alone.
void TypeCharacter(widgets::TreeView& tvw, char32_t ch) {
  if (ch == U'+') tvw.keyDown(Key::Add);
  if (ch == U'-') tvw.keyDown(Key::Subtract);
  if (ch == U'*') tvw.keyDown(Key::Multiply);
  TypeUnits(tvw, ch);
}

bool PressKey(widgets::TreeView& tvw, HostKey key) {
  switch (key) {
    case HostKey::Up:
      tvw.keyDown(Key::Up);
      return true;
    case HostKey::Down:
      tvw.keyDown(Key::Down);
      return true;
    case HostKey::Left:
      tvw.keyDown(Key::Left);
      return true;
    case HostKey::Right:
      tvw.keyDown(Key::Right);
      return true;
    case HostKey::Home:
      tvw.keyDown(Key::Home);
      return true;
    case HostKey::End:
      tvw.keyDown(Key::End);
      return true;
    case HostKey::PageUp:
      tvw.keyDown(Key::PageUp);
      return true;
    case HostKey::PageDown:
      tvw.keyDown(Key::PageDown);
      return true;
    case HostKey::Enter: {
      widgets::Node node = tvw.selectedItem();
      // Enter is turned into the tree's own collapse or expand key according to the node's present
      // state. Without a highlighted node, only the carriage return is sent.
      if (!node.isNothing()) tvw.keyDown(node.expanded() ? Key::Subtract : Key::Add);
      tvw.keyPress(u'\r');
      return true;
    }
    case HostKey::Backspace:
      tvw.keyPress(u'\b');
      return true;
    // Keys such as Tab, Escape and the function keys leave the tree untouched, and false tells the
    // caller so.
    default:
      return false;
  }
}

std::pair<float, float> PointOf(widgets::TreeView& tvw, const widgets::Node& node, NodePart part) {
  widgets::Node target = node;
  // This must come before the row is looked up: opening ancestors and scrolling change both the
  // row number and the top row used below.
  target.ensureVisible();
  int32_t row = tvw.rowOf(target);
  std::vector<widgets::Row> rows = tvw.rows(row, 1);
  if (rows.empty()) throw platform::ComError(platform::err::kElementNotFound);
  const widgets::Row& shown = rows.front();
  // Half a row is added to hit the middle: row 7 with top row 5 gives 2.5 row heights.
  float y = (float(row - tvw.topRow()) + 0.5f) * widgets::kRowHeight;
  switch (part) {
    case NodePart::Box:
      return {shown.pictureLeft + OPCItemBrowser::kToggleZone / 2, y};
    case NodePart::Picture:
      // The middle between the end of the toggle zone and the picture's right edge: a zone of 100
      // and a picture of 240 would give 170 from the picture's left.
      return {shown.pictureLeft + (OPCItemBrowser::kToggleZone + widgets::kPictureWidth) / 2, y};
    default:
      return {shown.labelLeft + shown.labelWidth / 2, y};
  }
}

// Both events carry the same point, button and shift state, so the pointer does not move between
// press and release.
void Click(widgets::TreeView& tvw, float x, float y, int16_t button, int16_t shift) {
  tvw.mouseDown(button, shift, x, y);
  tvw.mouseUp(button, shift, x, y);
}

}  // namespace host
