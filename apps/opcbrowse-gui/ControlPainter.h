// The control drawn from the models of its child controls, as its window would show it.
//
// The child controls are painted from the bottom of their stacking order up: the information
// label, the progress bar, the tree, the empty text box; each covers what lies below it. Of the
// tree only the rows in view are drawn, each with its lines and expand button, its picture from
// the image list and its label.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>

#include "control/OPCItemBrowser.h"
#include "opcbrowse-gui/Pictures.h"

namespace gui {

// Twips a logical pixel at 96 dpi; at dpi d it is 1440 / d.
inline constexpr double kTwipsPerPixelAt96Dpi = 15;

// How the control's twips map to the widget's logical pixels, and what the drawing uses.
struct PaintContext {
  const Pictures& pictures;
  double twipsPerPixel = kTwipsPerPixelAt96Dpi;
  QFont font;
  // The progress bar is drawn at least this full (0 to 1).
  double leastProgress = 0;

  // Logical pixels of a length in twips, rounded to whole pixels so that lines stay crisp.
  int px(double twips) const;
  // The rectangle of a child control in logical pixels.
  QRect rectOf(const widgets::Window& window) const;
};

// How full the bar is, from 0 to 1.
double ProgressPart(const widgets::ProgressBar& bar);

// The font of the labels for a scale: DejaVu Sans, as high as a row leaves room for.
QFont LabelFont(double twipsPerPixel);

// Paints the whole control into the painter's device, its top left corner at (0, 0).
void PaintControl(QPainter& painter, const OPCItemBrowser& control, const PaintContext& context);

}  // namespace gui
