// The terminal host's screen, drawn by a pure function from the control's state.
//
// The control fills the screen but its last line, which holds the key help (or a status text).
// Each child control covers the cells whose centres lie inside it, drawn from the bottom of the
// stacking order up: the information line, the progress bar, the tree, the text box. A message box
// is drawn over everything.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "opcbrowse/Grid.h"
#include "platform/HostSite.h"

namespace opcbrowse {

// A modal message box while it is open.
struct MessageDialog {
  std::u16string prompt;
  std::u16string title;
  platform::MsgButtons buttons = platform::MsgButtons::OK;
  platform::MsgResult focus = platform::MsgResult::OK;  // the button Enter chooses
};

// What the host shows besides the control.
struct UiState {
  bool english = false;                 // language of the host's own texts
  std::optional<MessageDialog> dialog;  // drawn on top when set
  std::u16string status;                // replaces the key help while not empty
};

struct Rect {
  int col = 0, row = 0, cols = 0, rows = 0;
  bool contains(int c, int r) const {
    return c >= col && c < col + cols && r >= row && r < row + rows;
  }
};

// Where a message box and its buttons lie on a screen of the given size.
struct DialogLayout {
  Rect frame;
  std::vector<std::u16string> lines;  // the prompt, broken into lines that fit
  std::vector<std::pair<platform::MsgResult, Rect>> buttons;
};
DialogLayout LayoutDialog(const MessageDialog& dialog, bool english, int cols, int rows);

// The control's size in twips for a screen of the given size.
struct Extent {
  float width = 0;
  float height = 0;
};
Extent ControlExtent(int cols, int rows);

// The cells whose centres lie inside a child control's rectangle (twips).
Rect CellsOf(const widgets::Window& window);

// The whole screen.
Grid Render(const OPCItemBrowser& control, const UiState& ui, int cols, int rows);

}  // namespace opcbrowse
