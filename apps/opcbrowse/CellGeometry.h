// How terminal cells map to the control's twips.
//
// A column is 60 twips and a row 240 twips (one tree row). With 60 twips a column a node's
// picture (480 twips) is always exactly 8 cells, and the toggle zone (its first 210 twips) always
// holds its first 3 cells (and, depending on where the picture starts, a 4th), so the 3-cell check
// box "[x]" lies in the zone at every depth. A label takes 105 twips a character, so its clickable
// area runs on to 1.75 cells a character behind the text. A cell stands for the twips of its
// centre: the control's own geometry and hit test decide what a click on it means.
#pragma once

namespace opcbrowse {

inline constexpr float kTwipsPerColumn = 60;
inline constexpr float kTwipsPerRow = 240;

// The twips of a cell's centre.
inline float ColumnCenter(int col) { return (float(col) + 0.5f) * kTwipsPerColumn; }
inline float RowCenter(int row) { return (float(row) + 0.5f) * kTwipsPerRow; }

// The cell boundary nearest to a position in twips.
int ColumnAt(float twips);
int RowAt(float twips);

}  // namespace opcbrowse
