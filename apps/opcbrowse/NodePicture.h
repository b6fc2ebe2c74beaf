// A node's picture drawn as text: the check box of its state and a short mark of its kind.
#pragma once

#include <string>
#include <string_view>

namespace opcbrowse {

struct PictureText {
  std::u16string box;   // "[ ]", "[x]" or "[~]" for the states 0, 1, 2; blanks without a state
  std::u16string mark;  // at most 3 cells: "I4", "R8", "T/F", "Str", "Dat", "Var", "▸", ...
};

// The text form of an image key of the standard image list ("imgR8_1", "imgOrdnerAuf_2", "imgI4").
// Keys compare without regard to letter case; an unknown key gives the mark "?".
PictureText PictureOf(std::u16string_view key);

}  // namespace opcbrowse
