// This file implements the drawing of the screen and the layout of message boxes.
#include "opcbrowse/Screen.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>

#include "host/HostTexts.h"
#include "host/ItemDetails.h"
#include "host/TreeItems.h"
#include "opcbrowse/CellGeometry.h"
#include "opcbrowse/NodePicture.h"

namespace opcbrowse {

using platform::MsgButtons;
using platform::MsgResult;

namespace {

// A cell index from a position, kept within what a screen can hold (0 for a position that is no
// number), so that no geometry can make the conversion overflow.
int CellIndex(double cells) {
  // NaN must be caught first: clamp would pass it through, and converting it to int is undefined.
  // Infinities are brought within the limits by the clamp.
  if (std::isnan(cells)) return 0;
  return static_cast<int>(std::clamp(cells, -1e6, 1e6));
}

}  // namespace

// Rounds to the nearest column edge with halves going down: 2.5 columns give 2 and 2.6 give 3. Two
// windows that share an edge get the same column for it, so they neither overlap nor leave a gap.
int ColumnAt(float twips) { return CellIndex(std::ceil(double(twips) / kTwipsPerColumn - 0.5)); }
int RowAt(float twips) { return CellIndex(std::ceil(double(twips) / kTwipsPerRow - 0.5)); }

namespace {

// The panels need this many rows; a details pane needs this many columns of the screen.
constexpr int kPanelRows = 6;
constexpr int kPaneScreenCols = 110;
constexpr int kPaneCols = 36;
constexpr int kPanePercent = 40;  // of a terminal wider than kPaneCols is 40 % of

}  // namespace

// Rows are handed out from the bottom up, and what remains is the control's. With panels on, 80
// columns by 24 rows give help in row 23, status in 22, details in 21 and rows 0 to 20 to the
// control. A part without room keeps its default, which Render tests for.
ScreenLayout LayoutScreen(const UiState& ui, int cols, int rows) {
  ScreenLayout l;
  cols = std::max(0, cols);
  rows = std::max(0, rows);
  int bottom = rows;
  // A screen of one row goes wholly to the control.
  if (rows >= 2) l.helpRow = --bottom;
  int controlCols = cols;
  if (ui.panels && rows >= kPanelRows) {
    l.statusRow = --bottom;
    if (cols >= kPaneScreenCols) {
      // At 110 columns the pane takes max(36, 44) = 44 and leaves 66 for the control. The pane
      // ends above the status row, so that row can use the full width.
      int paneCols = std::max(kPaneCols, cols * kPanePercent / 100);
      controlCols = cols - paneCols;
      l.detailsPane = Rect{controlCols, 0, paneCols, bottom};
    } else {
      l.detailsRow = --bottom;
    }
  }
  l.control = Rect{0, 0, controlCols, bottom};
  return l;
}

Extent ControlExtent(int cols, int rows, const UiState& ui) {
  // Uses the same layout as Render, so the size given to the control is exactly the cells it will
  // be drawn in.
  Rect r = LayoutScreen(ui, cols, rows).control;
  return Extent{float(r.cols) * kTwipsPerColumn, float(r.rows) * kTwipsPerRow};
}

Rect CellsOf(const widgets::Window& w) {
  int col = ColumnAt(w.left()), row = RowAt(w.top());
  // Both edges are rounded, not the width. A window 1.2 columns wide takes one column when it
  // starts at 0 and two when it starts at 0.4, but it always meets its neighbour.
  int colEnd = ColumnAt(w.left() + w.width()), rowEnd = RowAt(w.top() + w.height());
  return Rect{col, row, std::max(0, colEnd - col), std::max(0, rowEnd - row)};
}

namespace {

// Rectangles that do not meet give a size of 0 with a position that means nothing, so callers look
// at the size.
Rect Intersect(const Rect& a, const Rect& b) {
  int col = std::max(a.col, b.col), row = std::max(a.row, b.row);
  int colEnd = std::min(a.col + a.cols, b.col + b.cols);
  int rowEnd = std::min(a.row + a.rows, b.row + b.rows);
  return Rect{col, row, std::max(0, colEnd - col), std::max(0, rowEnd - row)};
}

void Blank(Grid& g, const Rect& r, uint8_t attr = kPlain) {
  for (int row = r.row; row < r.row + r.rows; ++row) g.fill(r.col, row, r.cols, U' ', attr);
}

void Frame(Grid& g, const Rect& r, uint8_t attr) {
  // Below two by two cells there is no place for four corners, so nothing is drawn.
  if (r.cols < 2 || r.rows < 2) return;
  int right = r.col + r.cols - 1, bottom = r.row + r.rows - 1;
  g.fill(r.col + 1, r.row, r.cols - 2, U'─', attr);
  g.fill(r.col + 1, bottom, r.cols - 2, U'─', attr);
  for (int row = r.row + 1; row < bottom; ++row) {
    g.put(r.col, row, U'│', attr);
    g.put(right, row, U'│', attr);
  }
  g.put(r.col, r.row, U'┌', attr);
  g.put(right, r.row, U'┐', attr);
  g.put(r.col, bottom, U'└', attr);
  g.put(right, bottom, U'┘', attr);
}

// ---- the tree ----

// What the indentation slots and the picture of one row hold; see CellGeometry.h.
struct RowPainter {
  // The painter borrows the tree and the state, and lives only as long as one DrawTree call.
  const widgets::TreeView& tvw;
  uint8_t attr;
  const UiState& ui;

  // The colour of a row: folders by their state, items by the change set they are in.
  uint8_t ColourOf(const widgets::Row& row) const {
    if (!ui.colour) return kNoColour;
    if (row.picture.starts_with(u"imgOrdner")) {
      // The last digit of the key is the state of the check box, and 2 stands for partly selected.
      return row.picture.ends_with(u'2') ? kPartialColour : kFolderColour;
    }
    // Without a mark table every item counts as unmarked and gets no colour.
    switch (ui.marks != nullptr ? ui.marks->markOf(row.node) : host::ItemMark::None) {
      case host::ItemMark::Add:
        return kAddColour;
      case host::ItemMark::Change:
        return kChangeColour;
      case host::ItemMark::Remove:
        return kRemoveColour;
      default:
        return kNoColour;
    }
  }

  // The line or button in a cell of the indentation, x twips from the tree's left edge.
  char32_t IndentCell(const widgets::Row& row, const std::vector<char>& lines, float x) const {
    // The number of indentation slots before the picture. A line style of 1 adds one slot, in
    // which the top-level nodes have their own lines.
    int level = row.depth + tvw.lineStyle();
    int slot = CellIndex(std::floor(x / widgets::kIndent));
    float offset = x - float(slot) * widgets::kIndent;
    float middle = widgets::kIndent / 2;
    // The band is one column wide and half open, so a column's centre cannot fall into it twice.
    // The vertical line or the button goes there.
    bool atMiddle = offset >= middle - kTwipsPerColumn / 2 && offset < middle + kTwipsPerColumn / 2;
    bool rightOfMiddle = offset >= middle + kTwipsPerColumn / 2;
    if (slot < level - 1) {
      // The slots before the last belong to ancestors. With line style 1, slot 0 shows the line of
      // depth 0; with 0 the top level has no slot, so slot 0 shows depth 1.
      int depth = slot + 1 - tvw.lineStyle();
      return atMiddle && depth >= 0 && depth < int(lines.size()) && lines[depth] ? U'│' : U' ';
    }
    // This is the row's own slot: the line runs from its middle to the picture.
    if (rightOfMiddle) return U'─';
    if (!atMiddle) return U' ';
    if (row.hasChildren) return row.expanded ? U'-' : U'+';
    // A line comes from above when there is an earlier sibling or a parent. A first top-level node
    // has neither, so it gets a corner that opens downwards or a plain dash.
    bool up = row.hasPrevious || row.depth > 0;
    if (up) return row.hasNext ? U'├' : U'└';
    return row.hasNext ? U'┌' : U'─';
  }

  void Paint(Grid& g, int screenRow, const Rect& cells, const widgets::Row& row,
             const std::vector<char>& lines) const {
    PictureText pic = PictureOf(row.picture);
    std::u16string picture = pic.box + u' ' + pic.mark;
    // Padded or cut to exactly the columns the picture takes, so the label begins in the same
    // column whatever the mark's length.
    picture.resize(size_t(widgets::kPictureWidth / kTwipsPerColumn), u' ');
    float labelRight = row.labelLeft + row.labelWidth;
    uint8_t coloured = attr | ColourOf(row);
    for (int col = cells.col; col < cells.col + cells.cols; ++col) {
      // Each column is judged by its centre, measured from the tree's left edge like the row's own
      // positions.
      float x = ColumnCenter(col) - tvw.left();
      if (x < row.pictureLeft) {
        g.put(col, screenRow, IndentCell(row, lines, x), attr);
      } else if (x < row.labelLeft) {
        auto j = static_cast<size_t>(CellIndex((x - row.pictureLeft) / kTwipsPerColumn));
        g.put(col, screenRow, j < picture.size() ? picture[j] : u' ', coloured);
      } else if (x < labelRight) {
        uint8_t labelAttr = coloured | (row.selected ? kReverse : kPlain);
        // The whole label is written at once from its first column, cut at the edge of the visible
        // tree and not at the label's measured width. Going on with the loop would write it again
        // one column further on.
        g.putCut(col, screenRow, row.text, labelAttr, cells.col + cells.cols);
        return;  // the rest of the row stays blank
      }
    }
  }
};

// For each depth above the first row, whether the node there has a next sibling (its line
// passes down through this row).
std::vector<char> AncestorLines(const widgets::Row& first) {
  // The nodes above the first visible row are not drawn, so their lines must be found by walking
  // up the parents. The last entry, for the row's own depth, stays 0 until DrawTree fills it.
  std::vector<char> lines(size_t(first.depth) + 1, 0);
  widgets::Node up = first.node.parent();
  for (int depth = first.depth - 1; depth >= 0 && !up.isNothing(); --depth) {
    lines[depth] = !up.next().isNothing();
    up = up.parent();
  }
  return lines;
}

void DrawTree(Grid& g, const widgets::TreeView& tvw, const Rect& clip, const UiState& ui) {
  if (!tvw.visible()) return;
  Rect cells = Intersect(CellsOf(tvw), clip);
  uint8_t attr = tvw.enabled() ? kPlain : kDim;
  Blank(g, cells, attr);
  if (cells.rows == 0 || cells.cols == 0) return;
  auto rowIndex = [&](int screenRow) {
    // Turns a screen row into an offset from the tree's top row by the row's centre. It differs
    // from 0 at the first visible row when the clip cuts off the top of the tree.
    return CellIndex(std::floor((RowCenter(screenRow) - tvw.top()) / kTwipsPerRow));
  };
  int first = rowIndex(cells.row);
  int last = rowIndex(cells.row + cells.rows - 1);
  // Fewer rows may come back than were asked for; the cells below them stay blank from the fill
  // above.
  std::vector<widgets::Row> rows = tvw.rows(tvw.topRow() + first, last - first + 1);
  if (rows.empty()) return;
  std::vector<char> lines = AncestorLines(rows.front());
  RowPainter painter{tvw, attr, ui};
  for (size_t i = 0; i < rows.size(); ++i) {
    const widgets::Row& row = rows[i];
    // Going back up the tree drops the entries of deeper levels: from depth 3 to depth 1, only 0
    // and 1 remain. Without this, old lines would show under the wrong parent.
    lines.resize(size_t(row.depth) + 1);
    painter.Paint(g, cells.row + int(i), cells, row, lines);
    // Kept for the rows below: descendants read this entry for their vertical line, while the row
    // itself uses hasNext.
    lines[row.depth] = row.hasNext;
  }
}

// A review view over the tree's cells: its title, then its rows from reviewTop on, the cursor's
// row reversed; an item shows its check box and the mark of its change set.
void DrawReview(Grid& g, const Rect& area, const UiState& ui) {
  Blank(g, area);
  if (area.rows == 0) return;
  int end = area.col + area.cols;
  g.putCut(area.col, area.row, host::ReviewTitle(ui.view, ui.language), kBold, end);
  // The title has taken the first row, so one row fewer is left for the list.
  for (int i = 0; i + 1 < area.rows; ++i) {
    size_t index = size_t(ui.reviewTop + i);
    if (index >= ui.review.size()) break;
    const host::ReviewRow& r = ui.review[index];
    int row = area.row + 1 + i;
    uint8_t cursor = int(index) == ui.reviewCursor ? kReverse : kPlain;
    switch (r.kind) {
      case host::ReviewRow::Kind::Folder:
        g.putCut(area.col, row, r.text, kDim | cursor, end);
        break;
      case host::ReviewRow::Kind::NotOnServer:
        g.putCut(area.col + 2, row, u"    ? " + r.text, cursor, end);
        break;
      case host::ReviewRow::Kind::Item: {
        // Both tables are indexed by the number of the mark, so their order must follow that of
        // the enum: none, add, change, remove.
        static constexpr char16_t kMarks[] = {u' ', u'+', u'~', u'-'};
        static constexpr uint8_t kColours[] = {kNoColour, kAddColour, kChangeColour, kRemoveColour};
        size_t mark = size_t(r.mark);
        // Only state 1 shows a tick; every other state is drawn as an open box.
        std::u16string box = host::StateOf(r.node) == u'1' ? u"[x] " : u"[ ] ";
        g.putCut(area.col + 2, row, std::u16string(1, kMarks[mark]) + u" " + box + r.text,
                 cursor | (ui.colour ? kColours[mark] : uint8_t(kNoColour)), end);
        break;
      }
    }
  }
}

// ---- the other child controls ----

void DrawLabel(Grid& g, const widgets::Label& label, const Rect& clip) {
  if (!label.visible()) return;
  Rect cells = Intersect(CellsOf(label), clip);
  Blank(g, cells);
  // The caption takes one row and is cut at the label's edge without an ellipsis; further rows
  // stay blank.
  if (cells.rows > 0) g.put(cells.col, cells.row, label.caption(), kPlain, cells.col + cells.cols);
}

void DrawProgress(Grid& g, const widgets::ProgressBar& bar, const Rect& clip) {
  if (!bar.visible()) return;
  Rect all = CellsOf(bar);
  Rect cells = Intersect(all, clip);
  double part = double(bar.value() - bar.min()) / double(bar.max() - bar.min());
  // The filled part is counted on the whole bar, not on its visible cells, so clipping does not
  // change the proportion shown. A value of 25 between 0 and 100 on ten columns is 2.5, rounded to
  // 3.
  int filled = static_cast<int>(std::lround(std::clamp(part, 0.0, 1.0) * all.cols));
  for (int row = cells.row; row < cells.row + cells.rows; ++row) {
    for (int col = cells.col; col < cells.col + cells.cols; ++col) {
      g.put(col, row, col - all.col < filled ? U'█' : U'░');
    }
  }
}

void DrawTextBox(Grid& g, const widgets::TextBox& box, const Rect& clip) {
  if (!box.visible()) return;
  Rect all = CellsOf(box);
  Rect cells = Intersect(all, clip);
  Blank(g, cells);
  // The frame is drawn only when the whole box is in view, since a clipped one would lack sides.
  // Otherwise the text stands alone in the first visible row.
  if (all.rows >= 2 && all.cols >= 2 && cells.cols == all.cols && cells.rows == all.rows) {
    Frame(g, all, kDim);
    g.put(all.col + 1, all.row + 1, box.text(), kPlain, all.col + all.cols - 1);
  } else if (cells.rows > 0) {
    g.put(cells.col, cells.row, box.text(), kPlain, cells.col + cells.cols);
  }
}

// ---- message boxes ----

// Breaks one paragraph into lines of at most width cells, at blanks where it can.
void Wrap(std::u16string_view text, int width, std::vector<std::u16string>& out) {
  std::u16string line;
  int lineWidth = 0;
  auto flush = [&] {
    out.push_back(line);
    line.clear();
    lineWidth = 0;
  };
  size_t pos = 0;
  // The loop runs at least once, so an empty paragraph still gives one empty line, which keeps
  // blank lines in a prompt.
  do {
    size_t end = std::min(text.find(u' ', pos), text.size());
    std::u16string_view word = text.substr(pos, end - pos);
    // The 1 is the blank before the word. At width 5, "ab cdefghi" becomes "ab", "cdefg", "hi":
    // the long word first moves to a new line and is then broken.
    if (!line.empty() && lineWidth + 1 + host::TextWidth(word) > width) flush();
    // Two blanks between words give an empty word here and so are both kept within a line, while
    // blanks at the start of a paragraph are dropped.
    if (!line.empty()) {
      line += u' ';
      ++lineWidth;
    }
    // A word longer than the line is broken between characters.
    for (size_t i = 0; i < word.size();) {
      size_t start = i;
      UChar32 ch;
      // Reads a surrogate pair as one character, so a break never falls between its halves.
      U16_NEXT(word.data(), i, word.size(), ch);
      int w = host::CharWidth(static_cast<char32_t>(ch));
      // An empty line takes the character even when it is too wide, as a wide one is at width 1.
      // Flushing there would only add empty lines.
      if (lineWidth + w > width && !line.empty()) flush();
      line += word.substr(start, i - start);
      lineWidth += w;
    }
    // Steps over the blank. After the last word this lies beyond the text's end and stops the
    // loop.
    pos = end + 1;
  } while (pos <= text.size());
  flush();
}

std::vector<std::u16string> PromptLines(const std::u16string& prompt, int width) {
  std::vector<std::u16string> lines;
  size_t pos = 0;
  while (true) {
    size_t end = prompt.find_first_of(u"\r\n", pos);
    std::u16string paragraph = prompt.substr(pos, end == std::u16string::npos ? end : end - pos);
    // The grid shows control characters as U+FFFD, so tabs are turned into blanks, where Wrap can
    // also break.
    std::replace(paragraph.begin(), paragraph.end(), u'\t', u' ');
    Wrap(paragraph, width, lines);
    if (end == std::u16string::npos) break;
    // The pair "\r\n" counts as one break, a single "\r" or "\n" as one each.
    pos = end + (prompt.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
    // A break at the very end closes the last line and does not open an empty one.
    if (pos == prompt.size()) break;
  }
  return lines;
}

// LayoutDialog measures this caption and DrawDialog draws it, so the two stay in step.
std::u16string ButtonCaption(MsgResult button, resources::Language language) {
  return u"[ " + host::ButtonText(button, language) + u" ]";
}

}  // namespace

DialogLayout LayoutDialog(const MessageDialog& dialog, resources::Language language, int cols,
                          int rows) {
  DialogLayout out;
  std::vector<MsgResult> buttons;
  // A dialog's own choices take the place of the standard buttons, so either the buttons or the
  // choices of the result are empty.
  if (dialog.choices.empty()) {
    buttons = dialog.buttons == MsgButtons::YesNo
                  ? std::vector<MsgResult>{MsgResult::Yes, MsgResult::No}
                  : std::vector<MsgResult>{MsgResult::OK};
  }
  std::vector<std::u16string> captions;
  for (MsgResult b : buttons) captions.push_back(ButtonCaption(b, language));
  for (const std::u16string& choice : dialog.choices) captions.push_back(u"[ " + choice + u" ]");
  // Each caption adds a gap of 3, and the start of -3 takes the last gap off again. "[ Yes ]" and
  // "[ No ]" give -3 + 10 + 9 = 16.
  int buttonsWidth = -3;
  for (const std::u16string& caption : captions) buttonsWidth += host::TextWidth(caption) + 3;
  // The frame and its padding take 4 columns and 2 more stay free around the box: 40 columns allow
  // 34 for text. Wide screens stop at 72, and at least 1 is left for Wrap to work with.
  int maxText = std::max(1, std::min(cols - 6, 72));
  out.lines = PromptLines(dialog.prompt, maxText);
  // The 2 are the blanks that DrawDialog puts around the title.
  int inner = std::max(buttonsWidth, host::TextWidth(dialog.title) + 2);
  for (const auto& line : out.lines) inner = std::max(inner, host::TextWidth(line));
  int width = std::min(cols, inner + 4);
  // Two borders, the buttons and an empty row above them make 4. Three lines of text give a height
  // of 7, with the buttons in row 5 of the box. Lines beyond the room are dropped so that the
  // buttons stay visible.
  int maxLines = std::max(0, rows - 4);
  if (int(out.lines.size()) > maxLines) out.lines.resize(size_t(maxLines));
  int height = std::min(rows, int(out.lines.size()) + 4);
  out.frame = Rect{(cols - width) / 2, (rows - height) / 2, width, height};
  int col = out.frame.col + (width - buttonsWidth) / 2;
  int row = out.frame.row + height - 2;
  for (size_t i = 0; i < captions.size(); ++i) {
    int w = host::TextWidth(captions[i]);
    const Rect rect{col, row, w, 1};
    // The captions were collected with the buttons first, so the index tells which list a
    // rectangle belongs to.
    if (i < buttons.size()) {
      out.buttons.push_back({buttons[i], rect});
    } else {
      out.choices.push_back(rect);
    }
    col += w + 3;
  }
  return out;
}

namespace {

void DrawDialog(Grid& g, const MessageDialog& dialog, resources::Language language) {
  // The layout is worked out again from the grid's size. Another caller gets the same rectangles
  // only with the same dialog, language and screen size.
  DialogLayout layout = LayoutDialog(dialog, language, g.cols(), g.rows());
  const Rect& f = layout.frame;
  Blank(g, f);
  Frame(g, f, kBold);
  if (f.cols > 4) {
    // Written over the top border after the frame is drawn; the end column spares the right
    // corner.
    g.put(f.col + 2, f.row, u" " + dialog.title + u" ", kBold, f.col + f.cols - 1);
  }
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    g.put(f.col + 2, f.row + 1 + int(i), layout.lines[i], kPlain, f.col + f.cols - 2);
  }
  for (const auto& [button, r] : layout.buttons) {
    // Standard buttons are highlighted by their value, the dialog's own choices below by their
    // index.
    uint8_t attr = button == dialog.focus ? kReverse | kBold : kPlain;
    g.put(r.col, r.row, ButtonCaption(button, language), attr, f.col + f.cols - 1);
  }
  for (size_t i = 0; i < layout.choices.size(); ++i) {
    const Rect& r = layout.choices[i];
    uint8_t attr = i == dialog.choice ? kReverse | kBold : kPlain;
    g.put(r.col, r.row, u"[ " + dialog.choices[i] + u" ]", attr, f.col + f.cols - 1);
  }
}

}  // namespace

namespace {

// ---- the host's own lines ----

// The details of the highlighted node: for an item its fields (its ID holds its path), for a
// folder its path.
void DrawDetailsLine(Grid& g, int row, const std::vector<host::DetailRow>& rows,
                     resources::Language language) {
  std::u16string line;
  // With several rows the first is left out and the others are shown as "label: value". A single
  // row shows its value alone.
  for (size_t i = rows.size() > 1 ? 1 : 0; i < rows.size(); ++i) {
    const host::DetailRow& r = rows[i];
    if (!line.empty()) line += u"  ";
    line += rows.size() > 1 ? r.label + u": " + r.value : r.value;
    // hostValue may be read only when the row differs, so whoever sets differs must set it too.
    if (r.differs) line += u" ≠ " + host::HostValueLabel(language) + *r.hostValue;
  }
  g.putCut(0, row, line, kPlain, g.cols());
}

// Label over value, long values wrapped; the host's value under the server's where they differ.
void DrawDetailsPane(Grid& g, const Rect& pane, const std::vector<host::DetailRow>& rows,
                     resources::Language language) {
  Blank(g, pane);
  for (int row = pane.row; row < pane.row + pane.rows; ++row) g.put(pane.col, row, U'│', kDim);
  int col = pane.col + 2, end = pane.col + pane.cols, bottom = pane.row + pane.rows;
  int row = pane.row;
  // The lines share the running row with the labels. What does not fit above the bottom is
  // dropped, which keeps the status row free.
  auto wrapped = [&](const std::u16string& text, int indent, uint8_t attr) {
    std::vector<std::u16string> lines;
    Wrap(text, std::max(1, end - col - indent), lines);
    for (const std::u16string& line : lines) {
      if (row < bottom) g.putCut(col + indent, row++, line, attr, end);
    }
  };
  for (const host::DetailRow& r : rows) {
    // A label needs a row for its value as well, so none is left standing alone at the foot.
    if (row + 1 >= bottom) break;
    g.putCut(col, row++, r.label + u":", kDim, end);
    // Comparing addresses picks out the first row, whose value is shown in bold.
    wrapped(r.value, 1, &r == &rows.front() ? kBold : kPlain);
    if (r.differs) wrapped(u"≠ " + host::HostValueLabel(language) + *r.hostValue, 1, kBold);
  }
}

// The highlighted node's rows: the host's row beside the server's for an item to change, the
// current value after them.
std::vector<host::DetailRow> DetailsOf(const OPCItemBrowser& control, const UiState& ui) {
  widgets::Node node = control.tvw().selectedItem();
  // The node is tested before markOf is asked, since nothing may be selected.
  bool change =
      ui.marks != nullptr && !node.isNothing() && ui.marks->markOf(node) == host::ItemMark::Change;
  std::vector<host::DetailRow> rows = host::DetailRows(
      node, control.get_CompareField(), ui.language, change ? ui.hostTable : nullptr);
  if (ui.live && !rows.empty()) {
    std::vector<host::DetailRow> live = host::LiveValueRows(*ui.live, ui.language);
    // The live rows go in after the fourth row, or at the end when there are fewer: with 3 rows
    // they start at index 3.
    rows.insert(rows.begin() + std::min<ptrdiff_t>(4, ptrdiff_t(rows.size())), live.begin(),
                live.end());
  }
  return rows;
}

// The counts, with the message beside them when it fits.
void DrawStatusLine(Grid& g, int row, const UiState& ui, bool beside) {
  std::u16string line = ui.counts ? host::CountsText(*ui.counts, ui.language) : u"";
  // The three blanks here are the 3 that FitsBesideCounts adds; both must change together.
  if (beside && !ui.status.empty()) line += (line.empty() ? u"" : u"   ") + ui.status;
  g.putCut(0, row, line, kPlain, g.cols());
}

bool FitsBesideCounts(const UiState& ui, int cols) {
  // With one of the two missing there is nothing to set side by side, so the status line takes
  // what there is and cuts it if need be.
  if (!ui.counts || ui.status.empty()) return true;
  return host::TextWidth(host::CountsText(*ui.counts, ui.language)) + 3 +
             host::TextWidth(ui.status) <=
         cols;
}

// A message too long to stand beside the counts: over the details line, or wrapped at the foot
// of the details pane.
void DrawLongMessage(Grid& g, const ScreenLayout& layout, const std::u16string& message) {
  if (layout.detailsRow >= 0) {
    // The details have already been drawn in this row, so it is cleared first; a shorter message
    // would leave their end showing.
    g.fill(0, layout.detailsRow, g.cols(), U' ', kPlain);
    g.putCut(0, layout.detailsRow, message, kBold, g.cols());
    return;
  }
  const Rect& pane = layout.detailsPane;
  std::vector<std::u16string> lines;
  Wrap(message, std::max(1, pane.cols - 3), lines);
  int rows = std::min(int(lines.size()), pane.rows);
  for (int i = 0; i < rows; ++i) {
    // Counts up from the foot: three lines in a pane of 20 rows from row 0 take rows 17, 18 and
    // 19. A message taller than the pane loses its last lines.
    int row = pane.row + pane.rows - rows + i;
    // Starts one column in, so the pane's dividing line is kept.
    g.fill(pane.col + 1, row, pane.cols - 1, U' ', kPlain);
    g.putCut(pane.col + 2, row, lines[size_t(i)], kBold, pane.col + pane.cols);
  }
}

void DrawEditor(Grid& g, int row, const LineEditor& editor) {
  int col = g.put(0, row, editor.prompt, kReverse);
  // The end of a text too long for the line stays in view, where the cursor is.
  std::u16string text = editor.text;
  // One column is held back for the cursor.
  int room = std::max(0, g.cols() - col - 1);
  while (!text.empty() && host::TextWidth(text) > room) {
    // The text is shortened from the front. When it starts with the first half of a surrogate
    // pair, both units go: 0xD83D & 0xFC00 is 0xD800, so 2 are erased.
    text.erase(0, (text[0] & 0xFC00) == 0xD800 ? 2 : 1);
  }
  col = g.put(col, row, text, kReverse);
  g.put(col, row, U'_', kReverse | kBold);
}

// Typing shows the pattern with a cursor (an offered one is marked as a selection is: typing
// replaces it); moving between the matches shows it in bold.
void DrawFindLine(Grid& g, int row, const FindLine& find, resources::Language language) {
  int col = g.put(0, row, host::FindPrompt(language), kReverse);
  if (find.editing) {
    col = g.put(col, row, find.pattern, find.offered ? kPlain : kReverse);
    col = g.put(col, row, U'_', kReverse | kBold);
  } else {
    col = g.put(col, row, find.pattern, kBold);
  }
  // Without a pattern there is nothing to count, so only the hints follow. They are the first to
  // be cut on a narrow screen.
  std::u16string rest =
      u"   " +
      (find.pattern.empty() ? std::u16string()
                            : host::MatchText(find.current, find.total, language) + u"   ") +
      host::FindHints(language, find.editing);
  g.putCut(col, row, rest, kReverse, g.cols());
}

// A help taller than the screen shows from helpTop on, the title always on top.
void DrawHelp(Grid& g, const UiState& ui) {
  std::vector<std::u16string> lines = host::HelpLines(ui.language, ui.settings);
  int room = std::max(1, g.rows() - 2);
  if (int(lines.size()) > room) {
    int top = std::clamp(ui.helpTop, 0, int(lines.size()) - room);
    lines.erase(lines.begin() + 1, lines.begin() + 1 + top);
  }
  int width = 0;
  for (const auto& line : lines) width = std::max(width, host::TextWidth(line));
  Rect f{0, 0, std::min(g.cols(), width + 4), std::min(g.rows(), int(lines.size()) + 2)};
  f.col = (g.cols() - f.cols) / 2;
  f.row = (g.rows() - f.rows) / 2;
  Blank(g, f);
  Frame(g, f, kBold);
  // The frame has at most two rows more than there are lines, so the index stays within them even
  // when the screen cuts the help short.
  for (int i = 0; i < f.rows - 2; ++i) {
    g.putCut(f.col + 2, f.row + 1 + i, lines[size_t(i)], i == 0 ? kBold : kPlain,
             f.col + f.cols - 1);
  }
}

// What a cell shows on a terminal without line drawing or outside UTF-8.
char32_t AsciiOf(char32_t ch) {
  // One character replaces one character, so columns stay aligned. Letters that need two were
  // already spelled out when put wrote the text.
  if (ch < 0x80) return ch;
  switch (ch) {
    case U'│':
      return U'|';
    case U'─':
      return U'-';
    case U'├':
    case U'└':
    case U'┌':
    case U'┐':
    case U'┘':
      return U'+';
    case U'▸':
    case U'→':
    case U'›':
      return U'>';
    case U'▾':
    case U'↓':
      return U'v';
    case U'←':
      return U'<';
    case U'↑':
      return U'^';
    case U'█':
      return U'#';
    case U'░':
      return U'.';
    case U'…':
      return U'~';
    case U'≠':
      return U'#';
    default:
      return U'?';
  }
}

Grid Ascii(const Grid& g) {
  Grid out(g.cols(), g.rows());
  for (int row = 0; row < g.rows(); ++row) {
    for (int col = 0; col < g.cols(); ++col) {
      const Cell& c = g.at(col, row);
      // The right half of a wide character becomes a blank, so a wide one turns into two cells,
      // "?" and a blank, and what follows keeps its column.
      out.put(col, row, c.ch == 0 ? U' ' : AsciiOf(c.ch), c.attr);
    }
  }
  return out;
}

}  // namespace

Grid Render(const OPCItemBrowser& control, const UiState& ui, int cols, int rows) {
  Grid g(cols, rows);
  // Must come before the first text is put, because it affects only what is written after it.
  if (ui.ascii) g.transliterate();
  // Takes the grid's sizes and not the arguments, since the grid has turned negative ones into 0.
  ScreenLayout layout = LayoutScreen(ui, g.cols(), g.rows());
  const Rect& clip = layout.control;
  DrawLabel(g, control.lblInfo(), clip);
  DrawProgress(g, control.pgs(), clip);
  if (ui.view == host::ReviewView::All) {
    DrawTree(g, control.tvw(), clip, ui);
  } else {
    DrawReview(g, clip, ui);
  }
  // Drawn after the tree or review, so that the text box covers them where they overlap.
  DrawTextBox(g, control.txt(), clip);
  std::vector<host::DetailRow> details = DetailsOf(control, ui);
  if (layout.detailsRow >= 0) DrawDetailsLine(g, layout.detailsRow, details, ui.language);
  if (layout.detailsPane.cols > 0) DrawDetailsPane(g, layout.detailsPane, details, ui.language);
  if (layout.statusRow >= 0) {
    bool beside = FitsBesideCounts(ui, g.cols());
    DrawStatusLine(g, layout.statusRow, ui, beside);
    // Must follow the details, because the message is written over their row or over the foot of
    // their pane.
    if (!beside) DrawLongMessage(g, layout, ui.status);
  }
  if (layout.helpRow >= 0) {
    g.fill(0, layout.helpRow, g.cols(), U' ', kReverse);
    // One row serves four uses, in this order: an open editor, the find line, a message, the key
    // help.
    if (ui.editor) {
      DrawEditor(g, layout.helpRow, *ui.editor);
    } else if (ui.find) {
      DrawFindLine(g, layout.helpRow, *ui.find, ui.language);
    } else {
      // A message comes here only when the screen has no status row; otherwise it is already shown
      // above.
      bool message = layout.statusRow < 0 && !ui.status.empty();
      g.putCut(0, layout.helpRow,
               message ? ui.status
               : ui.view != host::ReviewView::All
                   ? host::ReviewKeyHelp(ui.language)
                   : host::KeyHelp(ui.language, g.cols(), {ui.settings, !ui.busy}),
               kReverse, g.cols());
    }
  }
  // Help and dialog come last because they lie over everything else, the dialog over the help.
  if (ui.help) DrawHelp(g, ui);
  if (ui.dialog) DrawDialog(g, *ui.dialog, ui.language);
  // The conversion works on the finished picture, so the drawing code above can use line
  // characters without asking what the terminal can show.
  return ui.ascii ? Ascii(g) : g;
}

}  // namespace opcbrowse
