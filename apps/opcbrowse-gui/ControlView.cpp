// This file implements the widget that hosts the control.
#include "opcbrowse-gui/ControlView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "host/TreeInput.h"
#include "platform/ComError.h"

namespace gui {

namespace {

const QColor kFace(240, 240, 240);
constexpr int kProgressIntervalMs = 40;
constexpr int kWheelRows = 3;  // rows a notch of the wheel scrolls

int16_t ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return widgets::kLeftButton;
    case Qt::RightButton:
      return widgets::kRightButton;
    case Qt::MiddleButton:
      return 4;
    default:
      return 0;
  }
}

// One bit for each modifier, so Shift with Ctrl gives 3. Others, such as Meta, are dropped.
int16_t ShiftOf(Qt::KeyboardModifiers modifiers) {
  return int16_t((modifiers & Qt::ShiftModifier ? 1 : 0) |
                 (modifiers & Qt::ControlModifier ? 2 : 0) | (modifiers & Qt::AltModifier ? 4 : 0));
}

std::optional<host::HostKey> HostKeyOf(int key) {
  using host::HostKey;
  switch (key) {
    case Qt::Key_Up:
      return HostKey::Up;
    case Qt::Key_Down:
      return HostKey::Down;
    case Qt::Key_Left:
      return HostKey::Left;
    case Qt::Key_Right:
      return HostKey::Right;
    case Qt::Key_Home:
      return HostKey::Home;
    case Qt::Key_End:
      return HostKey::End;
    case Qt::Key_PageUp:
      return HostKey::PageUp;
    case Qt::Key_PageDown:
      return HostKey::PageDown;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return HostKey::Enter;
    case Qt::Key_Backspace:
      return HostKey::Backspace;
    default:
      return std::nullopt;
  }
}

}  // namespace

ControlView::ControlView(QWidget* parent)
    : QWidget(parent),
      pictures_(widgets::ImageList::Standard()),
      scrollBar_(new QScrollBar(Qt::Vertical, this)) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt then does not clear the background before a paint, so paintEvent has to fill the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  scrollBar_->hide();
  // Keeps the keyboard focus on the view, which handles the keys, when the user clicks the bar.
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  // Runs for the user's scrolling only: syncScrollBar blocks the bar's signals while it copies the
  // tree's state into it.
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int row) {
    if (control_ == nullptr) return;
    control_->tvw().setTopRow(row);
    update();
  });
  // showProgress reads the elapsed time, which is meaningful only once the timer has been started.
  sinceProgress_.start();
}

void ControlView::attach(OPCItemBrowser* control) {
  control_ = control;
  if (control_ != nullptr) fitControl();
  update();
}

double ControlView::twipsPerPixel() const {
  int dpi = logicalDpiX();
  return dpi > 0 ? 1440.0 / dpi : kTwipsPerPixelAt96Dpi;
}

// REQUIRES an attached control, as does widgetPoint. At 96 dpi, pixel 20 is 300 twips, from which
// the tree's left edge is taken.
QPointF ControlView::treePoint(QPointF p) const {
  double tpp = twipsPerPixel();
  const widgets::TreeView& tvw = control_->tvw();
  return QPointF(p.x() * tpp - tvw.left(), p.y() * tpp - tvw.top());
}

QPoint ControlView::widgetPoint(float treeX, float treeY) const {
  double tpp = twipsPerPixel();
  const widgets::TreeView& tvw = control_->tvw();
  // Rounds down rather than towards zero, so that a point just left of or above the widget gives
  // -1 and not pixel 0.
  return QPoint(int(std::floor((treeX + tvw.left()) / tpp)),
                int(std::floor((treeY + tvw.top()) / tpp)));
}

void ControlView::fitControl() {
  if (control_ == nullptr) return;
  double tpp = twipsPerPixel();
  // Both calls share one delivery, so if SetExtent fails, Resize is skipped.
  deliver([&] {
    control_->SetExtent(float(width() * tpp), float(height() * tpp));
    control_->Resize();
  });
}

void ControlView::showProgress() {
  if (control_ == nullptr) return;
  const widgets::ProgressBar& bar = control_->pgs();
  // shownProgress_ is set by paintEvent, not here, so a change skipped because the interval has
  // not passed is still seen as a change by the next call.
  if (bar.value() == shownProgress_ || sinceProgress_.elapsed() < kProgressIntervalMs) return;
  sinceProgress_.restart();
  PaintContext context = paintContext();
  // Paints at once instead of queuing, since no events are processed during a read. The
  // information label is included in the area.
  repaint(context.rectOf(bar).united(context.rectOf(control_->lblInfo())));
}

void ControlView::beginRead() {
  reading_ = true;
  readProgress_ = 0;
}

void ControlView::endRead() {
  reading_ = false;
  readProgress_ = 0;
  update();
}

PaintContext ControlView::paintContext() const {
  double tpp = twipsPerPixel();
  return PaintContext{pictures_, tpp, LabelFont(tpp), reading_ ? readProgress_ : 0.0};
}

template <typename Deliver>
void ControlView::deliver(Deliver&& action) {
  // Catches ComError only; other exceptions go on to the caller. A failure skips the rest of the
  // action, but the code after deliver still runs, so the mouse and key handlers repaint and emit
  // inputTaken either way.
  try {
    action();
  } catch (const platform::ComError& e) {
    Q_EMIT failed(QString::fromStdU16String(e.text()));
  }
}

void ControlView::syncScrollBar() {
  const widgets::TreeView& tvw = control_->tvw();
  int shown = tvw.shownRowCount(), page = tvw.visibleRowCount();
  if (!tvw.visible() || shown <= page) {
    scrollBar_->hide();
    return;
  }
  QRect tree = paintContext().rectOf(tvw);
  int extent = scrollBar_->sizeHint().width();
  // Setting the range or value would otherwise emit valueChanged, whose handler would scroll the
  // tree and request another repaint from within a paint.
  QSignalBlocker quiet(scrollBar_);
  // QRect::right() is the last pixel inside the rectangle, hence the 1 that lines up the right
  // edges of bar and tree.
  scrollBar_->setGeometry(tree.right() + 1 - extent, tree.top(), extent, tree.height());
  // The greatest top row leaves a full last page: 50 rows with 20 in view scroll to row 30 at
  // most.
  scrollBar_->setRange(0, shown - page);
  scrollBar_->setPageStep(page);
  scrollBar_->setValue(tvw.topRow());
  scrollBar_->setEnabled(tvw.enabled());
  scrollBar_->show();
}

void ControlView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kFace);
  if (control_ == nullptr) return;
  syncScrollBar();
  PaintContext context = paintContext();
  PaintControl(painter, *control_, context);
  const widgets::ProgressBar& bar = control_->pgs();
  if (!bar.visible()) return;
  shownProgress_ = bar.value();
  // Raises the floor that paintContext hands to the next paint. If the bar was shown at 0.8 and a
  // new stage starts at 0.1, it is still drawn at 0.8 until the stage passes that.
  if (reading_) readProgress_ = std::max(readProgress_, ProgressPart(bar));
}

void ControlView::resizeEvent(QResizeEvent*) { fitControl(); }

void ControlView::mousePressEvent(QMouseEvent* event) { deliverMouse(*event, true); }

void ControlView::mouseReleaseEvent(QMouseEvent* event) { deliverMouse(*event, false); }

void ControlView::deliverMouse(const QMouseEvent& event, bool press) {
  if (control_ == nullptr) return;
  QPointF at = treePoint(event.position());
  int16_t button = ButtonOf(event.button()), shift = ShiftOf(event.modifiers());
  deliver([&] {
    if (press) {
      control_->tvw().mouseDown(button, shift, float(at.x()), float(at.y()));
    } else {
      control_->tvw().mouseUp(button, shift, float(at.x()), float(at.y()));
    }
  });
  update();
  Q_EMIT inputTaken();
}

// The second press of a double click: a press as any other, and on a node's label or the
// picture right of its check box, the node opens or closes, as a tree view does.
void ControlView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The press emits inputTaken, whose receivers may attach another control or none, so control_ is
  // tested and used only afterwards.
  mousePressEvent(event);
  if (control_ == nullptr || event->button() != Qt::LeftButton) return;
  widgets::TreeView& tvw = control_->tvw();
  if (!tvw.enabled() || !tvw.visible()) return;
  QPointF at = treePoint(event->position());
  float x = float(at.x()), y = float(at.y());
  deliver([&] {
    widgets::Node node = tvw.hitTest(x, y);
    // The point is in the box when a point kToggleZone further left misses every node. If a node's
    // area began at 600 and the zone were 200, x = 700 would be in the box and x = 900 would not.
    bool inBox = tvw.hitTest(x - OPCItemBrowser::kToggleZone, y).isNothing();
    if (!node.isNothing() && !inBox && node.children() > 0) node.setExpanded(!node.expanded());
  });
  update();
}

void ControlView::wheelEvent(QWheelEvent* event) {
  if (control_ == nullptr) return;
  widgets::TreeView& tvw = control_->tvw();
  if (!tvw.enabled() || !tvw.visible()) return;
  wheelEighths_ += event->angleDelta().y();
  int notches = wheelEighths_ / 120;
  // Keeps the remainder for the next event, so fine wheels and touchpads scroll too: three turns
  // of 50 make one notch and leave 30. Division truncates towards zero, so turning the other way
  // works alike. A positive turn moves towards the first row.
  wheelEighths_ -= notches * 120;
  if (notches != 0) tvw.setTopRow(tvw.topRow() - notches * kWheelRows);
  update();
  event->accept();
}

void ControlView::keyPressEvent(QKeyEvent* event) {
  // Key combinations go to the base class, which leaves them unaccepted so that a parent widget
  // can handle them.
  if (control_ == nullptr ||
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    QWidget::keyPressEvent(event);
    return;
  }
  widgets::TreeView& tvw = control_->tvw();
  std::optional<host::HostKey> key = HostKeyOf(event->key());
  // UCS-4 makes one character of a surrogate pair, so it is not typed as two halves.
  QList<uint> characters = event->text().toUcs4();
  if (!key && characters.isEmpty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  deliver([&] {
    // The key is looked at before the text, because Enter and Backspace usually carry a control
    // character as text that must not be typed into the tree.
    if (key) {
      host::PressKey(tvw, *key);
    } else {
      for (uint ch : characters) host::TypeCharacter(tvw, char32_t(ch));
    }
  });
  update();
  Q_EMIT inputTaken();
}

}  // namespace gui
