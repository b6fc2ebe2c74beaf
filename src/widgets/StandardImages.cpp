// This file implements the drawing of the 119 standard node pictures.
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "widgets/ImageList.h"

namespace widgets {

namespace {

// Draws the standard pictures pixel by pixel and collects them in one list. Families() tabulates a
// key stem and an icon for each kind. BuildStandard() draws each family on fresh canvases: once
// with the icon alone where the stem is itself a key, then three times with a check box in the
// left half. The icon goes into the right half, at x origin 16. The 30 families give 29 pictures
// without a box and 90 with one. Standard() builds the list at its first call and returns that
// same list afterwards.
struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kBlack{0, 0, 0};
// A drawn colour must differ from the mask colour, which counts as background: white is 255 here
// and the mask 240, so the inside of a check box stays opaque.
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGrey{128, 128, 128};
constexpr Rgb kLightGrey{200, 200, 200};
constexpr Rgb kRed{220, 0, 0};
constexpr Rgb kFolderEdge{150, 110, 0};
constexpr Rgb kFolder{255, 205, 60};
constexpr Rgb kFolderBack{225, 170, 35};
constexpr Rgb kFolderLight{255, 235, 150};

// A 32 x 16 picture on the mask colour. Icons are drawn at an x origin (16 for the right half).
class Canvas {
 public:
  // Sets all 4 * 32 * 16 = 2048 bytes alike, so an untouched pixel has kMaskGrey in its alpha byte
  // too, while set() writes an alpha of 255.
  Canvas() { picture_.rgba.assign(4u * picture_.width * picture_.height, kMaskGrey); }

  void set(int x, int y, Rgb c) {
    // Every shape ends up here, so one that runs over an edge is cut off instead of writing
    // outside the pixel array.
    if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return;
    uint8_t* p = &picture_.rgba[4 * (y * picture_.width + x)];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
  }

  void fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
  }

  void frame(int x0, int y0, int x1, int y1, Rgb c) {
    line(x0, y0, x1, y0, c);
    line(x0, y1, x1, y1, c);
    line(x0, y0, x0, y1, c);
    line(x1, y0, x1, y1, c);
  }

  // Bresenham's algorithm in integers, for any direction and with both ends drawn. The error e
  // decides after each pixel whether x, y or both advance: from (0,0) to (2,1) it starts at 2 - 1
  // = 1 and draws (0,0), (1,1), (2,1). Equal ends draw one pixel, which Brackets() uses.
  void line(int x0, int y0, int x1, int y1, Rgb c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int e = dx + dy;;) {
      set(x0, y0, c);
      if (x0 == x1 && y0 == y1) return;
      int e2 = 2 * e;
      if (e2 >= dy) e += dy, x0 += sx;
      if (e2 <= dx) e += dx, y0 += sy;
    }
  }

  // Rows of '#' (drawn) and '.' (left alone).
  void bitmap(int x, int y, std::span<const std::string_view> rows, Rgb c) {
    for (std::string_view row : rows) {
      for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '#') set(x + static_cast<int>(i), y, c);
      }
      ++y;
    }
  }

  // Moves the pixels out but leaves width and height, so set() would index an empty array
  // afterwards: this must be the last call on a canvas.
  Picture take() { return std::move(picture_); }

 private:
  Picture picture_;
};

// ---- the check box ----

void Tick(Canvas& c, int x, int y, int width, Rgb colour) {
  // The short stroke falls for a third of the width and the long one rises to the right. For x 3,
  // y 7, width 8 they run (3,7) to (5,9) to (11,3). The second pass, one row lower, makes them two
  // pixels thick.
  int corner = x + width / 3;
  for (int t = 0; t < 2; ++t) {
    c.line(x, y + t, corner, y + width / 3 + t, colour);
    c.line(corner, y + width / 3 + t, x + width, y - width / 2 + t, colour);
  }
}

void CheckBox(Canvas& c, char state) {
  c.fill(1, 1, 13, 13, state == '2' ? kLightGrey : kWhite);
  // Drawn after the fill, at columns and rows 0 to 14, which leaves column 15 free between the box
  // and the icon.
  c.frame(0, 0, 14, 14, kBlack);
  if (state == '1') Tick(c, 3, 7, 8, kBlack);
  if (state == '2') Tick(c, 3, 7, 8, kGrey);
}

// ---- type icons: 16 x 16 at x origin ox, kept within columns 2 to 13 so brackets fit ----

using Bitmap = std::span<const std::string_view>;

constexpr std::string_view kGlyphI[] = {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"};
constexpr std::string_view kGlyphU[] = {"#...#", "#...#", "#...#", "#...#",
                                        "#...#", "#...#", ".###."};
constexpr std::string_view kGlyphR[] = {"####.", "#...#", "#...#", "####.",
                                        "#.#..", "#..#.", "#...#"};
constexpr std::string_view kGlyph1[] = {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"};
constexpr std::string_view kGlyph2[] = {".###.", "#...#", "....#", "...#.",
                                        "..#..", ".#...", "#####"};
constexpr std::string_view kGlyph4[] = {"...#.", "..##.", ".#.#.", "#..#.",
                                        "#####", "...#.", "...#."};
constexpr std::string_view kGlyph8[] = {".###.", "#...#", "#...#", ".###.",
                                        "#...#", "#...#", ".###."};

Bitmap Glyph(char ch) {
  switch (ch) {
    case 'I':
      return kGlyphI;
    case 'U':
      return kGlyphU;
    case 'R':
      return kGlyphR;
    case '1':
      return kGlyph1;
    case '2':
      return kGlyph2;
    case '4':
      return kGlyph4;
    // Every character without a case of its own gets the 8, so a new letter in a family's text
    // needs its glyph and its case here.
    default:
      return kGlyph8;
  }
}

int GlyphWidth(char ch) { return static_cast<int>(Glyph(ch).front().size()); }

void Letters(Canvas& c, int ox, std::string_view text) {
  // Starts at -1 because each glyph adds a gap of one column and the last one needs none.
  int width = -1;
  for (char ch : text) width += GlyphWidth(ch) + 1;
  // Centres the text in the 12 columns from ox + 2. "I1" is 3 + 1 + 3 = 7 wide and starts at ox +
  // 4; "U4" is 11 wide and starts at ox + 2.
  int x = ox + 2 + (12 - width) / 2;
  for (char ch : text) {
    c.bitmap(x, 4, Glyph(ch), kGrey);
    x += GlyphWidth(ch) + 1;
  }
}

void BooleanIcon(Canvas& c, int ox) { Tick(c, ox + 3, 8, 9, kGrey); }

constexpr std::string_view kSerifA[] = {".....#.....", ".....##....", "....###....", "....#.##...",
                                        "...#..##...", "...#...##..", "..#######..", "..#.....##.",
                                        ".#......##.", ".#.......##", "###....####"};

void StringIcon(Canvas& c, int ox) { c.bitmap(ox + 2, 2, kSerifA, kBlack); }

// Pixels whose centre lies within radius of (ox + 8, 8).
template <class Paint>
void Disc(Canvas& c, int ox, double radius, Paint paint) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The centre lies on the corner between pixels 7 and 8, hence the 0.5, which keeps the disc
      // symmetric. With radius 6, column 2 is 5.5 away and can be drawn, column 1 is 6.5 away and
      // cannot.
      double d = std::hypot(x + 0.5 - 8, y + 0.5 - 8);
      if (d <= radius) c.set(ox + x, y, paint(d, x, y));
    }
  }
}

void DateIcon(Canvas& c, int ox) {
  Disc(c, ox, 6.0, [](double d, int, int) { return d > 5.0 ? kBlack : kWhite; });
  c.line(ox + 7, 4, ox + 7, 8, kBlack);
  c.line(ox + 8, 8, ox + 10, 8, kBlack);
  c.set(ox + 8, 3, kRed);
}

void VariableIcon(Canvas& c, int ox) {
  Disc(c, ox, 5.6, [](double d, int x, int y) {
    // The highlight is tested before the rim and the body. Within 1.3 of its centre lie pixel
    // (6,6) and its four direct neighbours; the diagonal ones are 1.41 away.
    double light = std::hypot(x + 0.5 - 6.5, y + 0.5 - 6.5);
    if (light < 1.3) return Rgb{210, 255, 255};
    return d > 4.6 ? Rgb{0, 130, 150} : Rgb{0, 210, 230};
  });
}

constexpr std::string_view kOpenBrace[] = {".##", ".#.", ".#.", ".#.", ".#.", "#..",
                                           "#..", ".#.", ".#.", ".#.", ".#.", ".##"};
constexpr std::string_view kCloseBrace[] = {"##.", ".#.", ".#.", ".#.", ".#.", "..#",
                                            "..#", ".#.", ".#.", ".#.", ".#.", "##."};

void StructIcon(Canvas& c, int ox) {
  c.bitmap(ox + 2, 2, kOpenBrace, kBlack);
  c.bitmap(ox + 11, 2, kCloseBrace, kBlack);
  c.fill(ox + 6, 3, ox + 9, 5, Rgb{220, 40, 40});
  c.fill(ox + 6, 7, ox + 9, 9, Rgb{40, 170, 40});
  c.fill(ox + 6, 11, ox + 9, 12, Rgb{40, 80, 220});
}

void NothingIcon(Canvas& c, int ox) {
  for (int t = 0; t < 2; ++t) {
    c.line(ox + 3 + t, 3, ox + 12 + t, 12, kRed);
    c.line(ox + 12 + t, 3, ox + 3 + t, 12, kRed);
  }
}

void Brackets(Canvas& c, int ox) {
  c.line(ox, 1, ox, 14, kBlack);
  c.line(ox + 1, 1, ox + 1, 1, kBlack);
  c.line(ox + 1, 14, ox + 1, 14, kBlack);
  c.line(ox + 15, 1, ox + 15, 14, kBlack);
  c.line(ox + 14, 1, ox + 14, 1, kBlack);
  c.line(ox + 14, 14, ox + 14, 14, kBlack);
}

void FolderTab(Canvas& c, int ox, Rgb fill) {
  c.fill(ox + 2, 3, ox + 6, 4, fill);
  c.line(ox + 2, 2, ox + 6, 2, kFolderEdge);
  c.set(ox + 1, 3, kFolderEdge);
  c.set(ox + 7, 3, kFolderEdge);
}

void ClosedFolderIcon(Canvas& c, int ox) {
  // The tab comes first, since the top edge of the body then covers its lowest row.
  FolderTab(c, ox, kFolder);
  c.fill(ox + 1, 4, ox + 14, 13, kFolder);
  c.line(ox + 2, 5, ox + 13, 5, kFolderLight);
  c.frame(ox + 1, 4, ox + 14, 13, kFolderEdge);
}

void OpenFolderIcon(Canvas& c, int ox) {
  FolderTab(c, ox, kFolderBack);
  c.fill(ox + 1, 4, ox + 13, 13, kFolderBack);
  c.frame(ox + 1, 4, ox + 13, 13, kFolderEdge);
  // The front flap, tilted open towards the viewer.
  for (int y = 7; y <= 13; ++y) {
    // The flap moves one column left every two rows: columns 4 to 15 in row 7, 1 to 12 in row 13,
    // where it meets the left edge of the body.
    int shift = (y - 7) / 2;
    int left = ox + 4 - shift, right = ox + 15 - shift;
    c.line(left, y, right, y, y == 7 || y == 13 ? kFolderEdge : kFolderLight);
    // The row was just drawn over its full width, so its two end pixels are set to the edge colour
    // afterwards.
    c.set(left, y, kFolderEdge);
    c.set(right, y, kFolderEdge);
  }
}

// ---- the families ----

using DrawIcon = void (*)(Canvas&, int ox);

struct Family {
  std::u16string stem;
  std::string_view letters;  // drawn as letters when not empty
  // Called only when letters is empty and must then be set; the families with letters have nullptr
  // here.
  DrawIcon icon;
  bool bracketed;
  bool plain;  // the stem itself is a key
};

void DrawFamilyIcon(Canvas& c, const Family& f) {
  if (f.letters.empty()) {
    f.icon(c, 16);
  } else {
    Letters(c, 16, f.letters);
  }
  if (f.bracketed) Brackets(c, 16);
}

std::vector<Family> Families() {
  struct Type {
    std::u16string name;
    std::string_view letters;
    DrawIcon icon;
  };
  const std::vector<Type> types = {
      {u"I1", "I1", nullptr},      {u"U1", "U1", nullptr},  {u"I2", "I2", nullptr},
      {u"U2", "U2", nullptr},      {u"I4", "I4", nullptr},  {u"U4", "U4", nullptr},
      {u"R4", "R4", nullptr},      {u"R8", "R8", nullptr},  {u"Boolean", "", BooleanIcon},
      {u"String", "", StringIcon}, {u"Date", "", DateIcon}, {u"Variable", "", VariableIcon},
      {u"Struct", "", StructIcon}};
  std::vector<Family> families;
  for (const Type& t : types) families.push_back({u"img" + t.name, t.letters, t.icon, false, true});
  families.push_back({u"imgNothing", "", NothingIcon, false, true});
  // The only family without a plain picture: its stem alone is not a key, only the three with a
  // state are.
  families.push_back({u"imgMVBit", "", BooleanIcon, false, false});
  // Folders are never bracketed, as they reach into columns 1, 14 and 15, where Brackets() draws.
  for (const Type& t : types) families.push_back({u"imga" + t.name, t.letters, t.icon, true, true});
  families.push_back({u"imgOrdnerZu", "", ClosedFolderIcon, false, true});
  families.push_back({u"imgOrdnerAuf", "", OpenFolderIcon, false, true});
  return families;
}

ImageList BuildStandard() {
  ImageList list;
  for (const Family& f : Families()) {
    if (f.plain) {
      Canvas c;
      DrawFamilyIcon(c, f);
      list.add(f.stem, c.take());
    }
    for (char state : {'0', '1', '2'}) {
      // The icon is drawn anew for each state because take() has emptied the canvas before. The
      // order of the adds fixes the indexes: the plain stem, then _0, _1 and _2.
      Canvas c;
      CheckBox(c, state);
      DrawFamilyIcon(c, f);
      list.add(f.stem + u'_' + static_cast<char16_t>(state), c.take());
    }
  }
  return list;
}

}  // namespace

const ImageList& ImageList::Standard() {
  // A local static is initialised once, even when several threads make the first call together.
  static const ImageList standard = BuildStandard();
  return standard;
}

}  // namespace widgets
