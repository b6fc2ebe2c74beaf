// This file implements the character grid.
#include "opcbrowse/Grid.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <utility>

#include "platform/Utf.h"

namespace opcbrowse {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// What a character is drawn as: itself, U+FFFD for a control character, 0 for nothing.
char32_t Shown(char32_t ch) {
  // Tested before the width, so a control character becomes visible as U+FFFD whatever width it is
  // given.
  if (u_charType(static_cast<UChar32>(ch)) == U_CONTROL_CHAR) return kReplacement;
  return host::CharWidth(ch) == 0 ? 0 : ch;
}

// The German letters as plain ASCII spells them; none for any other character.
const char32_t* Spelled(char32_t ch) {
  static constexpr std::pair<char32_t, const char32_t*> kSpellings[] = {
      {U'ä', U"ae"}, {U'ö', U"oe"}, {U'ü', U"ue"}, {U'Ä', U"Ae"},
      {U'Ö', U"Oe"}, {U'Ü', U"Ue"}, {U'ß', U"ss"},
  };
  for (const auto& [letter, spelling] : kSpellings) {
    if (letter == ch) return spelling;
  }
  return nullptr;
}

}  // namespace

Grid::Grid(int cols, int rows)
    : cols_(std::max(0, cols)), rows_(std::max(0, rows)), cells_(size_t(cols_) * rows_) {}

Cell* Grid::cell(int col, int row) {
  // Null for a position outside the grid is what clips the drawing: the writers test it and skip
  // the cell.
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return nullptr;
  return &cells_[size_t(row) * cols_ + col];
}

// Returns the column after the character even when the cell was clipped; a character that is drawn
// as nothing leaves the column unchanged.
int Grid::put(int col, int row, char32_t ch, uint8_t attr) {
  char32_t shown = Shown(ch);
  if (shown == 0) return col;
  int width = host::CharWidth(shown);
  // A wide character cannot be split, so in the last column a blank takes its place.
  if (width == 2 && col + 1 >= cols_) {
    shown = U' ';
    width = 1;
  }
  if (Cell* c = cell(col, row)) *c = Cell{shown, attr};
  if (width == 2) {
    // The second half of a wide character holds 0, which text() skips so that the character comes
    // out once.
    if (Cell* c = cell(col + 1, row)) *c = Cell{0, attr};
  }
  return col + width;
}

int Grid::put(int col, int row, std::u16string_view text, uint8_t attr, int endCol) {
  // endCol is exclusive and never beyond the grid, so the loop can stop there without testing
  // cols_ as well.
  endCol = std::min(endCol, cols_);
  for (char32_t ch : host::CodePoints(text)) {
    if (col >= endCol) break;
    if (const char32_t* spelled = transliterate_ ? Spelled(ch) : nullptr) {
      // The spelling is cut at endCol too: ß with one column left is drawn as a single s.
      for (; *spelled != 0 && col < endCol; ++spelled) col = put(col, row, *spelled, attr);
      continue;
    }
    char32_t shown = Shown(ch);
    if (shown == 0) continue;
    // The single-character put knows only the grid's edge, so a wide character that would cross
    // endCol is replaced here.
    if (host::CharWidth(shown) == 2 && col + 1 >= endCol) shown = U' ';
    col = put(col, row, shown, attr);
  }
  return col;
}

int Grid::putCut(int col, int row, std::u16string_view text, uint8_t attr, int endCol) {
  endCol = std::min(endCol, cols_);
  // Text that fits is drawn whole, and a range without columns goes the same way, where put draws
  // nothing.
  if (col + host::TextWidth(text) <= endCol || endCol - col < 1)
    return put(col, row, text, attr, endCol);
  // The last column is kept for the ellipsis: "Temperature" (11 columns) from column 0 with endCol
  // 8 shows "Tempera" in columns 0 to 6 and the ellipsis in column 7.
  int end = put(col, row, text, attr, endCol - 1);
  fill(end, row, endCol - 1 - end, U' ', attr);  // a wide character that did not fit
  return put(endCol - 1, row, U'…', attr);
}

void Grid::fill(int col, int row, int width, char32_t ch, uint8_t attr) {
  // Steps one column at a time, so ch should be one column wide.
  for (int i = 0; i < width; ++i) put(col + i, row, ch, attr);
}

void Grid::addAttr(int col, int row, int width, uint8_t attr) {
  for (int i = 0; i < width; ++i) {
    // The bits are added to those the cell has, so its character, colour and earlier attributes
    // stay.
    if (Cell* c = cell(col + i, row)) c->attr |= attr;
  }
}

std::string Grid::text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::u16string line;
    for (int c = 0; c < cols_; ++c) {
      char32_t ch = at(c, r).ch;
      if (ch == 0) continue;
      // Characters beyond the 16-bit range need a surrogate pair in UTF-16: U+1F600 becomes D83D
      // DE00.
      if (ch >= 0x10000) {
        line.push_back(static_cast<char16_t>(U16_LEAD(ch)));
        line.push_back(static_cast<char16_t>(U16_TRAIL(ch)));
      } else {
        line.push_back(static_cast<char16_t>(ch));
      }
    }
    while (!line.empty() && line.back() == u' ') line.pop_back();
    out += platform::ToUtf8(line);
    out.push_back('\n');
  }
  return out;
}

std::string Grid::attrText() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line;
    for (int c = 0; c < cols_; ++c) {
      // The colour bits are masked out so that a coloured cell still matches its plain style;
      // colourText() shows the colours. Combinations without a letter of their own come out as an
      // asterisk.
      switch (at(c, r).attr & ~kColourMask) {
        case kPlain:
          line.push_back('.');
          break;
        case kReverse:
          line.push_back('r');
          break;
        case kDim:
          line.push_back('d');
          break;
        case kBold:
          line.push_back('b');
          break;
        case kReverse | kBold:
          line.push_back('R');
          break;
        default:
          line.push_back('*');
          break;
      }
    }
    while (!line.empty() && line.back() == '.') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string Grid::colourText() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line;
    for (int c = 0; c < cols_; ++c) {
      // The colour number sits above the three lowest bits: an attribute of 0x18 gives 3 and is
      // written as the digit 3.
      int colour = (at(c, r).attr & kColourMask) >> 3;
      line.push_back(colour == 0 ? '.' : char('0' + colour));
    }
    while (!line.empty() && line.back() == '.') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace opcbrowse
