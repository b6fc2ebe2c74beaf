// The control in a widget, as a form hosts it: sized in twips from the widget's size, drawn from
// its child controls' models, and given the user's mouse, wheel and keys as its tree expects them.
#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QScrollBar>
#include <QWidget>
#include <string>

#include "control/OPCItemBrowser.h"
#include "opcbrowse-gui/ControlPainter.h"
#include "opcbrowse-gui/Pictures.h"

namespace gui {

class ControlView : public QWidget {
  Q_OBJECT

 public:
  explicit ControlView(QWidget* parent = nullptr);

  // The control shown and served; nullptr detaches it. REQUIRES: a control stays alive while it
  // is attached.
  void attach(OPCItemBrowser* control);
  OPCItemBrowser* control() const { return control_; }

  // 15 at 96 dpi: 1440 twips an inch over the screen's logical dots an inch.
  double twipsPerPixel() const;
  // A point of the widget in twips relative to the tree, and back.
  QPointF treePoint(QPointF widgetPoint) const;
  QPoint widgetPoint(float treeX, float treeY) const;

  // Gives the control the widget's size (SetExtent, then Resize).
  void fitControl();
  // Repaints the progress bar now when its value changed since it was last shown, at most every
  // few hundredths of a second: the control reads the namespace without processing messages.
  void showProgress();
  // Between the two, the progress bar only moves forward: the control starts its own bar again
  // for each stage of a read, the user sees one bar for the whole read.
  void beginRead();
  void endRead();

 Q_SIGNALS:
  // The control took an input of the user (the highlight or the selection may have changed).
  void inputTaken();
  // One of the control's event handlers failed; the event ended there.
  void failed(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs one delivery to the control; a failure of its handlers is reported, not thrown on.
  template <typename Deliver>
  void deliver(Deliver&& action);
  // A press (else a release) of a mouse button, for the tree.
  void deliverMouse(const QMouseEvent& event, bool press);
  void syncScrollBar();
  PaintContext paintContext() const;

  OPCItemBrowser* control_ = nullptr;
  Pictures pictures_;
  QScrollBar* scrollBar_;
  int wheelEighths_ = 0;  // wheel turn not yet worth a row
  int shownProgress_ = -1;
  bool reading_ = false;
  double readProgress_ = 0;  // the fullest the bar was shown in this read
  QElapsedTimer sinceProgress_;
};

}  // namespace gui
