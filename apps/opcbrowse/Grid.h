// A screen of character cells with attributes: what the terminal host draws, as plain data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/TextCells.h"

namespace opcbrowse {

// Cell attributes, combinable.
enum Attr : uint8_t { kPlain = 0, kReverse = 1, kDim = 2, kBold = 4 };

// The colour of a cell, which carries a meaning, held in the attribute's upper bits; at most one.
enum Colour : uint8_t {
  kNoColour = 0,
  kFolderColour = 1 << 3,
  kPartialColour = 2 << 3,  // a folder partly selected
  kAddColour = 3 << 3,      // an item to add
  kChangeColour = 4 << 3,   // an item to change
  kRemoveColour = 5 << 3,   // an item to remove
};
inline constexpr uint8_t kColourMask = 7 << 3;

// One cell. A wide character fills two cells; the right one holds ch == 0.
struct Cell {
  char32_t ch = U' ';
  uint8_t attr = kPlain;
};

class Grid {
 public:
  // A grid of blanks; negative sizes count as 0.
  Grid(int cols, int rows);

  // From now on put(text) writes the German letters as plain ASCII spells them (ä as ae, ß as
  // ss), for a screen without UTF-8.
  void transliterate() { transliterate_ = true; }

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // REQUIRES: 0 <= col < cols(), 0 <= row < rows().
  const Cell& at(int col, int row) const { return cells_[size_t(row) * cols_ + col]; }

  // Writes text from col on, cut off before endCol (and the grid's edge); returns the column
  // after the last cell written. Control characters show as U+FFFD, zero-width characters
  // (combining marks, format characters) are left out, and a wide character that does not fit
  // becomes a blank. Cells outside the grid are skipped.
  int put(int col, int row, std::u16string_view text, uint8_t attr = kPlain, int endCol = 1 << 30);
  int put(int col, int row, char32_t ch, uint8_t attr = kPlain);
  // As put, but a text that does not fit ends with "…" in the last cell before endCol.
  int putCut(int col, int row, std::u16string_view text, uint8_t attr, int endCol);
  void fill(int col, int row, int width, char32_t ch, uint8_t attr = kPlain);
  // Adds attr to the cells of a run (inside the grid).
  void addAttr(int col, int row, int width, uint8_t attr);

  // The rows as UTF-8 lines without trailing blanks, each ended by "\n".
  std::string text() const;
  // One letter a cell: '.' plain, 'r' reverse, 'd' dim, 'b' bold, 'R' reverse and bold, '*' other
  // combinations (colours left out); trailing '.' cut, each row ended by "\n".
  std::string attrText() const;
  // One digit a cell: its colour's number (1 folder ... 5 to remove), '.' for none; trailing '.'
  // cut, each row ended by "\n".
  std::string colourText() const;

 private:
  Cell* cell(int col, int row);
  int cols_;
  int rows_;
  bool transliterate_ = false;
  std::vector<Cell> cells_;
};

}  // namespace opcbrowse
