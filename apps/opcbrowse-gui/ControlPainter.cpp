// This file implements the drawing of the control's child controls.
#include "opcbrowse-gui/ControlPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gui {

namespace {

const QColor kFace(240, 240, 240);
const QColor kLine(128, 128, 128);
const QColor kBorder(122, 122, 122);
const QColor kHighlight(0, 120, 215);
const QColor kDisabledText(109, 109, 109);
const QColor kBarFill(6, 176, 37);
const QColor kBarTrack(230, 230, 230);

// The button's side: 9 pixels at 15 twips a pixel.
constexpr double kButtonTwips = 135;

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// For each depth above the first row, whether the node there has a next sibling (its line
// passes down through the rows in view).
std::vector<char> AncestorLines(const widgets::Row& first) {
  // The entry for the first row's own depth stays 0 here. Its own lines do not read it, and
  // PaintTree sets it once that row is drawn.
  std::vector<char> lines(size_t(first.depth) + 1, 0);
  widgets::Node up = first.node.parent();
  for (int depth = first.depth - 1; depth >= 0 && !up.isNothing(); --depth) {
    lines[size_t(depth)] = !up.next().isNothing();
    up = up.parent();
  }
  return lines;
}

// Draws single rows in pixels relative to the tree's top left corner, which PaintTree has made the
// painter's origin. It keeps references to the painter, tree and context, so it must not outlive
// them.
class RowPainter {
 public:
  RowPainter(QPainter& p, const widgets::TreeView& tvw, const PaintContext& c)
      : p_(p), tvw_(tvw), c_(c), rowPx_(c.px(widgets::kRowHeight)) {}

  void paint(const widgets::Row& row, int top, const std::vector<char>& lines) const {
    paintLines(row, top, lines);
    if (const QImage* image = c_.pictures.find(row.picture)) {
      QRect target(c_.px(row.pictureLeft), top, c_.px(widgets::kPictureWidth), rowPx_);
      p_.drawImage(target, *image);
    }
    paintLabel(row, top);
  }

 private:
  // The middle of an indentation slot, on a pixel centre.
  double slotMiddle(int slot) const {
    // The half pixel puts a line of width 1 on the middle of a pixel column instead of on the
    // border between two.
    return c_.px(slot * double(widgets::kIndent) + widgets::kIndent / 2) + 0.5;
  }

  void paintLines(const widgets::Row& row, int top, const std::vector<char>& lines) const {
    // The number of slots left of the picture. With lineStyle 1 a top node has level 1, so it gets
    // a line and a button; with lineStyle 0 it has level 0 and gets neither.
    int level = row.depth + tvw_.lineStyle();
    double bottom = top + rowPx_;
    double middleY = top + rowPx_ / 2 + 0.5;
    p_.setPen(QPen(kLine, 1, Qt::DotLine));
    // Only the slots inside the tree's width: a namespace may nest deeper than a screen is wide.
    int slots = std::min(level - 1, int(tvw_.width() / widgets::kIndent) + 1);
    for (int slot = 0; slot < slots; ++slot) {
      // The last slot belongs to the row itself, those before it to its ancestors. At depth 2 with
      // lineStyle 1, slots 0 and 1 show depths 0 and 1; with lineStyle 0 depth 0 has no slot, and
      // slot 0 shows depth 1.
      int depth = slot + 1 - tvw_.lineStyle();
      if (depth >= 0 && depth < int(lines.size()) && lines[size_t(depth)]) {
        p_.drawLine(QPointF(slotMiddle(slot), top), QPointF(slotMiddle(slot), bottom));
      }
    }
    if (level < 1) return;
    double x = slotMiddle(level - 1);
    p_.drawLine(QPointF(x, middleY), QPointF(c_.px(row.pictureLeft), middleY));
    // A first child has no previous sibling but still joins upwards to its parent; only the very
    // first top node has nothing above it.
    if (row.hasPrevious || row.depth > 0) p_.drawLine(QPointF(x, top), QPointF(x, middleY));
    if (row.hasNext) p_.drawLine(QPointF(x, middleY), QPointF(x, bottom));
    if (row.hasChildren) paintButton(x, middleY, row.expanded);
  }

  void paintButton(double x, double y, bool expanded) const {
    // At 15 twips a pixel the side is 9 and half is 4. The box spans 8 from x - 4, which its
    // outline makes 9 pixels, and the arms reach 2 pixels each way from the centre.
    int side = c_.px(kButtonTwips);
    int half = side / 2;
    QRectF box(x - half, y - half, side - 1, side - 1);
    p_.setPen(QPen(kLine, 1, Qt::SolidLine));
    p_.setBrush(Qt::white);
    p_.drawRect(box);
    p_.setBrush(Qt::NoBrush);
    p_.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    int arm = std::max(1, half - 2);
    p_.drawLine(QPointF(x - arm, y), QPointF(x + arm, y));
    // The horizontal stroke alone is the minus of an open node; this one makes it a plus.
    if (!expanded) p_.drawLine(QPointF(x, y - arm), QPointF(x, y + arm));
  }

  void paintLabel(const widgets::Row& row, int top) const {
    // The label's area is the tree's (it decides what a click hits); the drawn highlight grows
    // with a font wider than the tree reckons, so that it always holds the whole text.
    QString shown = ToQString(row.text);
    // Two pixels of margin on each side; the text below starts at the first of these margins.
    int textWidth = p_.fontMetrics().horizontalAdvance(shown) + 4;
    QRect label(c_.px(row.labelLeft), top, std::max(c_.px(row.labelWidth), textWidth), rowPx_);
    QColor text = tvw_.enabled() ? Qt::black : kDisabledText;
    if (row.selected) {
      p_.fillRect(label, kHighlight);
      text = Qt::white;
    }
    p_.setPen(text);
    p_.drawText(label.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                shown);
  }

  QPainter& p_;
  const widgets::TreeView& tvw_;
  const PaintContext& c_;
  int rowPx_;
};

void PaintTree(QPainter& p, const widgets::TreeView& tvw, const PaintContext& c) {
  if (!tvw.visible()) return;
  QRect area = c.rectOf(tvw);
  p.fillRect(area, Qt::white);
  int rowPx = std::max(1, c.px(widgets::kRowHeight));
  // Rounds up so that a row cut off at the bottom is drawn too: 100 pixels with rows of 16 give
  // 115 / 16 = 7 rows, and the clip trims the last.
  int count = (area.height() + rowPx - 1) / rowPx;
  std::vector<widgets::Row> rows = tvw.rows(tvw.topRow(), count);
  if (rows.empty()) return;
  p.save();
  // Intersecting keeps a clip already set on the painter, which replacing it would lose.
  p.setClipRect(area, Qt::IntersectClip);
  p.translate(area.topLeft());
  std::vector<char> lines = AncestorLines(rows.front());
  RowPainter painter(p, tvw, c);
  for (size_t i = 0; i < rows.size(); ++i) {
    const widgets::Row& row = rows[i];
    // Carries the ancestor lines from row to row. Going back to a shallower row drops the deeper
    // entries; a deeper row adds one. The row's own entry is set only after it is painted: a top
    // row with a next sibling sets entry 0, and its children below then draw the line passing
    // through.
    lines.resize(size_t(row.depth) + 1);
    painter.paint(row, int(i) * rowPx, lines);
    lines[size_t(row.depth)] = row.hasNext;
  }
  p.restore();
}

void PaintLabel(QPainter& p, const widgets::Label& label, const PaintContext& c) {
  if (!label.visible()) return;
  QRect area = c.rectOf(label);
  p.fillRect(area, kFace);
  p.setPen(Qt::black);
  p.drawText(area.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             ToQString(label.caption()));
}

void PaintProgress(QPainter& p, const widgets::ProgressBar& bar, const PaintContext& c) {
  if (!bar.visible()) return;
  QRect area = c.rectOf(bar);
  p.fillRect(area, kBarTrack);
  // The higher of the bar's own share and the context's floor counts. A bar at 0.1 with a floor of
  // 0.6 fills 120 of 200 pixels.
  double part = std::max(ProgressPart(bar), c.leastProgress);
  int filled = int(std::lround(std::clamp(part, 0.0, 1.0) * area.width()));
  p.fillRect(QRect(area.left(), area.top(), filled, area.height()), kBarFill);
  p.setPen(kBorder);
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel past a rectangle's width and height, so it is shrunk to
  // stay inside the area.
  p.drawRect(area.adjusted(0, 0, -1, -1));
}

void PaintTextBox(QPainter& p, const widgets::TextBox& box, const PaintContext& c) {
  if (!box.visible()) return;
  QRect area = c.rectOf(box);
  p.fillRect(area, Qt::white);
  p.setPen(kBorder);
  p.setBrush(Qt::NoBrush);
  p.drawRect(area.adjusted(0, 0, -1, -1));
  p.setPen(Qt::black);
  p.drawText(area.adjusted(3, 1, -3, -1), Qt::AlignLeft | Qt::AlignTop, ToQString(box.text()));
}

}  // namespace

int PaintContext::px(double twips) const {
  // The clamp and the test for NaN keep the conversion to int defined for any input, such as an
  // infinite length.
  double pixels = std::round(twips / twipsPerPixel);
  return int(std::clamp(std::isnan(pixels) ? 0.0 : pixels, -1e7, 1e7));
}

QRect PaintContext::rectOf(const widgets::Window& w) const {
  // Rounds both edges rather than the width, so that controls touching in twips also touch in
  // pixels. At 15 twips a pixel, left 7 and width 15 give edges 0 and 1, and a neighbour starting
  // at 22 begins at pixel 1.
  int left = px(w.left()), top = px(w.top());
  return QRect(left, top, std::max(0, px(w.left() + w.width()) - left),
               std::max(0, px(w.top() + w.height()) - top));
}

double ProgressPart(const widgets::ProgressBar& bar) {
  // The least span of 1 avoids a division by zero when min and max are equal.
  double part = double(bar.value() - bar.min()) / double(std::max(1, bar.max() - bar.min()));
  return std::clamp(part, 0.0, 1.0);
}

QFont LabelFont(double twipsPerPixel) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // 165 twips are 11 pixels at 96 dpi and 22 at 192 dpi. The minimum of 1 is there because Qt
  // accepts only pixel sizes above zero.
  font.setPixelSize(std::max(1, int(std::lround(165 / twipsPerPixel))));
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

void PaintControl(QPainter& p, const OPCItemBrowser& control, const PaintContext& c) {
  // Set before anything is painted, because the tree's labels are measured with the painter's
  // current font.
  p.setFont(c.font);
  PaintLabel(p, control.lblInfo(), c);
  PaintProgress(p, control.pgs(), c);
  PaintTree(p, control.tvw(), c);
  PaintTextBox(p, control.txt(), c);
}

}  // namespace gui
