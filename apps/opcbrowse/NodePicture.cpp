// This file implements the text form of the node pictures.
#include "opcbrowse/NodePicture.h"

#include <array>
#include <utility>

#include "platform/AsciiCase.h"

namespace opcbrowse {

namespace {

// The stems of the image list and their marks; "imga" stems are arrays of the same type.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 29> kMarks = {{
    {u"imgI1", u"I1"},       {u"imgU1", u"U1"},       {u"imgI2", u"I2"},
    {u"imgU2", u"U2"},       {u"imgI4", u"I4"},       {u"imgU4", u"U4"},
    {u"imgR4", u"R4"},       {u"imgR8", u"R8"},       {u"imgBoolean", u"T/F"},
    {u"imgString", u"Str"},  {u"imgDate", u"Dat"},    {u"imgVariable", u"Var"},
    {u"imgStruct", u"{}"},   {u"imgNothing", u"Nil"}, {u"imgMVBit", u"Bit"},
    {u"imgaI1", u"aI1"},     {u"imgaU1", u"aU1"},     {u"imgaI2", u"aI2"},
    {u"imgaU2", u"aU2"},     {u"imgaI4", u"aI4"},     {u"imgaU4", u"aU4"},
    {u"imgaR4", u"aR4"},     {u"imgaR8", u"aR8"},     {u"imgaBoolean", u"aTF"},
    {u"imgaString", u"aSt"}, {u"imgaDate", u"aDt"},   {u"imgaVariable", u"aVa"},
    {u"imgaStruct", u"a{}"}, {u"imgOrdnerZu", u"▸"},
}};

// The open folder is tested ahead of the table, where just the closed one is listed. Whole stems
// are compared, so "imgaI1" cannot be taken for "imgI1"; a stem that matches nothing falls through
// to "?".
std::u16string_view MarkOf(std::u16string_view stem) {
  if (platform::AsciiEqualsIgnoringCase(stem, u"imgOrdnerAuf")) return u"▾";
  for (const auto& [name, mark] : kMarks) {
    if (platform::AsciiEqualsIgnoringCase(stem, name)) return mark;
  }
  return u"?";
}

}  // namespace

PictureText PictureOf(std::u16string_view key) {
  std::u16string_view stem = key;
  std::u16string box = u"   ";
  // The size test keeps the index from wrapping below zero on a key of one character or none.
  // "imgR8_1" gives the box "[x]" and the stem "imgR8"; "imgI4" has no underscore there and keeps
  // three blanks, as wide as a box.
  if (key.size() >= 2 && key[key.size() - 2] == u'_') {
    switch (key.back()) {
      case u'0':
        box = u"[ ]";
        break;
      case u'1':
        box = u"[x]";
        break;
      case u'2':
        box = u"[~]";
        break;
      // Whatever else follows the underscore is still cut off as a state: "imgI4_9" gives "[?]"
      // with the mark "I4".
      default:
        box = u"[?]";
        break;
    }
    stem = key.substr(0, key.size() - 2);
  }
  return PictureText{box, std::u16string(MarkOf(stem))};
}

}  // namespace opcbrowse
