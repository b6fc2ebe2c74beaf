// The terminal host's screen, drawn by a pure function from the control's state.
//
// The control fills the screen but its last line, which holds the key help (or the find line, or
// a status text). With the panels shown, a status line with the counts (and the host's messages)
// lies above it, and the highlighted item's details either in a line above that or, on a wide
// terminal, in a pane right of the control. Each child control covers the cells whose centres lie
// inside it, drawn from the bottom of the stacking order up: the information line, the progress
// bar, the tree, the text box. A message box, and the help screen, are drawn over everything.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/OPCItemBrowser.h"
#include "host/Counts.h"
#include "host/LiveValue.h"
#include "host/Review.h"
#include "opcbrowse/Grid.h"
#include "platform/HostSite.h"
#include "resources/Language.h"

namespace opcbrowse {

// A modal message box while it is open.
struct MessageDialog {
  std::u16string prompt;
  std::u16string title;
  platform::MsgButtons buttons = platform::MsgButtons::OK;
  platform::MsgResult focus = platform::MsgResult::OK;  // the button Enter chooses
  // A question of the host's own: these buttons in place of OK or Yes/No, the answer their
  // index; `choice` is the one Enter chooses.
  std::vector<std::u16string> choices;
  size_t choice = 0;
};

// The find line while it is open.
struct FindLine {
  std::u16string pattern;
  int32_t current = -1;  // the current match from 0
  int32_t total = 0;
  bool editing = true;   // typing the pattern; else moving between the matches (after Enter)
  bool offered = false;  // the last pattern offered again: the first character typed replaces it
};

// A line of text the user edits at the bottom (a path to write to), while it is open.
struct LineEditor {
  std::u16string prompt;
  std::u16string text;
};

// What the host shows besides the control.
struct UiState {
  resources::Language language = resources::Language::German();  // of the host's own texts
  std::optional<MessageDialog> dialog;                           // drawn on top when set
  std::u16string status;  // a message: in the status line, else in place of the key help
  bool panels = false;    // the details of the highlighted item and the status counts
  std::optional<host::StatusCounts> counts;       // shown in the status line
  const host::StatusCounter* marks = nullptr;     // colours the items by their change set
  const platform::Variant* hostTable = nullptr;   // the host's rows of the items to change
  std::optional<host::LiveValue> live;            // of the highlighted item
  host::ReviewView view = host::ReviewView::All;  // a review view replaces the tree
  std::vector<host::ReviewRow> review;            // its rows
  int reviewCursor = 0;                           // the row the keys act on
  int reviewTop = 0;                              // the first row shown
  std::optional<FindLine> find;                   // replaces the key help while open
  std::optional<LineEditor> editor;               // replaces the key help and the find line
  bool help = false;                              // the help screen over everything
  int helpTop = 0;                                // its first line shown, when it does not fit
  bool settings = true;                           // F2 has a settings file to save to
  bool busy = false;                              // inside Browse: only quitting is offered
  bool ascii = false;                             // plain ASCII instead of line drawing and arrows
  bool colour = false;                            // colours that carry meaning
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
  std::vector<Rect> choices;  // for a dialog with choices, in place of buttons
};
DialogLayout LayoutDialog(const MessageDialog& dialog, resources::Language language, int cols,
                          int rows);

// Where the parts of the screen lie; a part that does not show has no cells (row -1).
struct ScreenLayout {
  Rect control;
  Rect detailsPane;     // on a wide terminal
  int detailsRow = -1;  // on a narrow one
  int statusRow = -1;
  int helpRow = -1;
};
ScreenLayout LayoutScreen(const UiState& ui, int cols, int rows);

// The control's size in twips for a screen of the given size.
struct Extent {
  float width = 0;
  float height = 0;
};
Extent ControlExtent(int cols, int rows, const UiState& ui = UiState());

// The cells whose centres lie inside a child control's rectangle (twips).
Rect CellsOf(const widgets::Window& window);

// The whole screen.
Grid Render(const OPCItemBrowser& control, const UiState& ui, int cols, int rows);

}  // namespace opcbrowse
