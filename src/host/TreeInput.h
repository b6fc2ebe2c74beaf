// The user's keys and clicks as a host delivers them to the control's tree.
#pragma once

#include <cstdint>
#include <utility>

#include "widgets/TreeView.h"

namespace host {

// Keys that produce no character (and Enter), as a terminal reports them.
enum class HostKey {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Enter,
  Tab,
  BackTab,
  Escape,
  Backspace,
  Delete,
  Insert,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  ShiftF3
};

// A typed character: '+', '-' and '*' first expand, collapse or expand the branch of the
// highlighted node (the tree's own keys), then every character goes to KeyPress, which consumes it.
void TypeCharacter(widgets::TreeView& tvw, char32_t ch);

// A key without character: the arrows, Home, End, Page Up and Page Down move the highlight, Enter
// expands or collapses the highlighted node (and types a carriage return), Backspace types its
// character. Returns false for keys that mean nothing to the tree.
bool PressKey(widgets::TreeView& tvw, HostKey key);

// Parts of a node's row that a click can aim at.
enum class NodePart { Box, Picture, Label };

// The point (twips relative to the tree) in the middle of a part of the node's row: the check box
// (the toggle zone), the picture right of the zone, or the label. Expands the node's ancestors and
// scrolls its row into view first.
std::pair<float, float> PointOf(widgets::TreeView& tvw, const widgets::Node& node, NodePart part);

// A click: the button pressed and released at the point (twips relative to the tree).
void Click(widgets::TreeView& tvw, float x, float y, int16_t button = widgets::kLeftButton,
           int16_t shift = 0);

}  // namespace host
