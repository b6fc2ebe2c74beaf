// Tests of the control in its widget: the user's clicks, keys and wheel, and the twips.
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>

#include "GuiFixture.h"

namespace {

using host::NodePart;
using host::StateOf;

// Counts the paint events of a widget.
class ControlViewTest : public GuiFixture {};

TEST_F(ControlViewTest, SizesTheControlInTwipsFromItsPixels) {
  Open();
  gui::ControlView* view = window->view();
  EXPECT_EQ(view->twipsPerPixel(), 15);
  EXPECT_EQ(window->control().ScaleWidth(), 420 * 15);
  EXPECT_EQ(window->control().ScaleHeight(), 340 * 15);
  EXPECT_EQ(tvw().height(), 340 * 15);
  // Integer division drops a partly visible row: 5100 twips / 240 give 21 rows, not 21.25.
  EXPECT_EQ(tvw().visibleRowCount(), 340 * 15 / 240);
}

// The control painted as the view paints it, into an image of the given device pixel ratio.
QImage Painted(const OPCItemBrowser& control, QSize size, qreal ratio) {
  QImage image(size * ratio, QImage::Format_RGB32);
  // With the ratio set, the painter keeps working in logical coordinates, so the same layout fills
  // 420x340 pixels at ratio 1 and 840x680 at ratio 2.
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  gui::Pictures pictures(widgets::ImageList::Standard());
  gui::PaintContext context{pictures, 15, gui::LabelFont(15)};
  QPainter painter(&image);
  gui::PaintControl(painter, control, context);
  return image;
}

TEST_F(ControlViewTest, PicturesAreTheImageListsScaledByTheDevicePixelRatio) {
  Open();
  widgets::Node valve = Node({u"Area 1", u"Unit.A", u"Valve01"});
  valve.ensureVisible();
  const widgets::Row row = tvw().rows(tvw().rowOf(valve), 1).front();
  QImage one = Painted(window->control(), QSize(420, 340), 1);
  QImage two = Painted(window->control(), QSize(420, 340), 2);
  // Rows of 240 twips are 16 pixels high at 15 twips per pixel. The top row is subtracted because
  // ensureVisible() may have scrolled the tree.
  int left = int(row.pictureLeft / 15), top = (tvw().rowOf(valve) - tvw().topRow()) * 16;
  gui::Pictures pictures(widgets::ImageList::Standard());
  const QImage* picture = pictures.find(row.picture);
  ASSERT_NE(picture, nullptr);
  int differing = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      QRgb expected = one.pixel(left + x, top + y);
      // Only opaque pixels must equal the image list's; the others show what lies behind the
      // picture.
      if (qAlpha(picture->pixel(x, y)) == 255)
        differing += expected != (picture->pixel(x, y) | 0xFF000000u);
      // The four values of d walk the 2x2 block that one logical pixel covers at ratio 2: d = 3 is
      // the right column (3 % 2) of the lower row (3 / 2). Each must repeat the ratio 1 colour
      // exactly, so smoothed scaling would count as a difference.
      for (int d = 0; d < 4; ++d) {
        differing += two.pixel(2 * (left + x) + d % 2, 2 * (top + y) + d / 2) != expected;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(ControlViewTest, ClickOnCheckBoxTicksTheBranchAndRaisesChangeOnceAfterARepaint) {
  Open();
  widgets::Node utilities = Node({u"Utilities"});
  ASSERT_EQ(StateOf(utilities), u'0');
  utilities.setExpanded(true);
  PaintCounter counter;
  window->view()->installEventFilter(&counter);
  // Stays -1 if Change is never raised, which fails the comparison with paintsBefore below.
  int paintsAtChange = -1;
  QObject::connect(&window->site(), &gui::GuiHostSite::changed,
                   [&] { paintsAtChange = counter.paints; });
  // PointOf() repaints the view itself, so it has to run before paintsBefore is read. Called
  // later, its own paint could pass for the one expected ahead of Change.
  QPoint box = PointOf(utilities, NodePart::Box);
  int paintsBefore = counter.paints;
  QTest::mouseClick(window->view(), Qt::LeftButton, Qt::NoModifier, box);

  EXPECT_EQ(changes, 1);
  EXPECT_GT(paintsAtChange, paintsBefore);  // the new pictures were painted before Change
  EXPECT_EQ(utilities.image(), u"imgOrdnerZu_1");
  ASSERT_GT(utilities.children(), 0);
  for (widgets::Node c = utilities.child(); !c.isNothing(); c = c.next()) {
    EXPECT_EQ(StateOf(c), u'1') << QString::fromStdU16String(c.text()).toStdString();
  }
  EXPECT_EQ(StateOf(tvw().item(1)), u'2');  // the root: some but not all
}

TEST_F(ControlViewTest, ClickOnLabelOrPictureOnlyHighlights) {
  Open();
  widgets::Node plantName = Node({u"Plant Name"});
  for (NodePart part : {NodePart::Label, NodePart::Picture}) {
    char16_t before = StateOf(plantName);
    // Moving the highlight to the root in each round makes the second round prove something too;
    // otherwise the node would still be highlighted from the first.
    tvw().setSelectedItem(tvw().item(1));
    Click(plantName, part);
    EXPECT_EQ(tvw().selectedItem(), plantName);
    EXPECT_EQ(StateOf(plantName), before);
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(ControlViewTest, ClickOnExpandButtonOpensAndClosesTheFolder) {
  Open();
  widgets::Node area2 = Node({u"Area 2"});
  ASSERT_FALSE(area2.expanded());
  QPoint picture = PointOf(area2, NodePart::Box);
  // The x is worked out in twips from the node's depth and then converted to pixels; the y is
  // borrowed from the box, which lies on the same row.
  QPoint button(window->view()->widgetPoint(area2.depth() * widgets::kIndent + 142, 0).x(),
                picture.y());
  QTest::mouseClick(window->view(), Qt::LeftButton, Qt::NoModifier, button);
  EXPECT_TRUE(area2.expanded());
  QTest::mouseClick(window->view(), Qt::LeftButton, Qt::NoModifier, button);
  EXPECT_FALSE(area2.expanded());
  EXPECT_EQ(changes, 0);
}

// What a window system delivers for a double click: press, release, double click, release.
void DoubleClick(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(ControlViewTest, DoubleClickOnLabelOpensTheFolderButOnTheBoxTicksTwice) {
  Open();
  widgets::Node area2 = Node({u"Area 2"});
  char16_t state = StateOf(area2);
  DoubleClick(window->view(), PointOf(area2, NodePart::Label));
  EXPECT_TRUE(area2.expanded());
  EXPECT_EQ(changes, 0);
  DoubleClick(window->view(), PointOf(area2, NodePart::Box));
  EXPECT_TRUE(area2.expanded());
  EXPECT_EQ(changes, 2);  // each click of the two toggles
  // Two toggles bring a fully selected folder back to 1 (1, 0, 1) and an unselected one back to 0
  // (0, 1, 0). A partly selected one ends at 0, since its first toggle selects the whole branch
  // (2, 1, 0).
  EXPECT_EQ(StateOf(area2), state == u'1' ? u'1' : u'0');
}

TEST_F(ControlViewTest, KeysMoveTheHighlightAndSpaceToggles) {
  Open();
  window->view()->setFocus();
  widgets::Node root = tvw().item(1);
  tvw().setSelectedItem(root);
  QTest::keyClick(window->view(), Qt::Key_Down);
  widgets::Node first = root.child();
  EXPECT_EQ(tvw().selectedItem(), first);
  char16_t before = StateOf(first);
  QTest::keyClick(window->view(), Qt::Key_Space);
  EXPECT_EQ(changes, 1);
  EXPECT_NE(StateOf(first), before);
  QTest::keyClick(window->view(), Qt::Key_A);  // any other character is consumed
  EXPECT_EQ(tvw().selectedItem(), first);
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlViewTest, WheelScrollsThreeRowsANotch) {
  Open();
  tvw().keyDown(widgets::Key::Multiply);  // the whole tree open: more rows than fit
  // More than three rows must be left below the window, or the end of the tree could stop the
  // scroll short of row 3.
  ASSERT_GT(tvw().shownRowCount(), tvw().visibleRowCount() + 3);
  tvw().setTopRow(0);
  QPointF at(100, 100);
  // An angle delta of 120 is one notch of a usual wheel; the negative sign turns it towards the
  // user, which scrolls down.
  QWheelEvent down(at, window->view()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(window->view(), &down);
  EXPECT_EQ(tvw().topRow(), 3);
}

TEST_F(ControlViewTest, DrawsATreeNestedDeeperThanTheWindowIsWide) {
  Open();
  widgets::Node node = tvw().item(1);
  for (int depth = 0; depth < 100000; ++depth) {
    // Each new node becomes the parent of the next, so the chain ends 100000 levels below the
    // root.
    node = tvw().add(node, widgets::Relationship::Child, u"deep", u"imgOrdnerZu_0");
  }
  tvw().setSelectedItem(node);
  QImage shot = window->view()->grab().toImage();
  EXPECT_EQ(shot.size(), QSize(420, 340));
  // The chain hangs behind the root's other children, so its end is the last shown row. Nothing
  // here expands the chain: setting the highlight has to bring the node into view.
  EXPECT_EQ(tvw().rowOf(node), tvw().shownRowCount() - 1);
}

TEST_F(ControlViewTest, ProgressBarIsRepaintedWhenItsValueChanged) {
  Open();
  OPCItemBrowser& c = window->control();
  c.put_Information(u"Items werden gelesen...");
  c.put_MaxCount(4);
  // Two steps of a maximum of four put the bar at half, which the pixel checks below rely on.
  c.ValueChanged();
  c.ValueChanged();
  PaintCounter counter;
  window->view()->installEventFilter(&counter);
  QTest::qWait(60);  // longer than the least time between two progress repaints
  int before = counter.paints;
  window->view()->showProgress();
  // No events are processed between the call and this check, so showProgress() has to paint at
  // once rather than schedule an update.
  EXPECT_EQ(counter.paints, before + 1);
  // Waiting again rules out the time limit as the reason for the missing repaint, leaving only the
  // unchanged value.
  QTest::qWait(60);
  before = counter.paints;
  window->view()->showProgress();  // the same value: nothing to repaint
  EXPECT_EQ(counter.paints, before);

  QImage shot = window->view()->grab().toImage();
  QRect bar = window->view()->rect().adjusted(0, 340 - 10, 0, 0);  // 150 twips at the bottom
  int y = bar.center().y();
  // The bar is 420 pixels wide and filled to about 210, so the sample at 105 lies in the filled
  // part and the one at 315 beyond it.
  EXPECT_EQ(QColor(shot.pixel(bar.width() / 4, y)), QColor(6, 176, 37));  // half full
  EXPECT_NE(QColor(shot.pixel(bar.width() * 3 / 4, y)), QColor(6, 176, 37));
  c.put_Information(u"");
}

// The control starts its bar again for each stage of a read; the window's bar never goes back
// within one read.
TEST_F(ControlViewTest, ProgressBarOnlyMovesForwardWithinARead) {
  Open();
  OPCItemBrowser& c = window->control();
  QRect bar = window->view()->rect().adjusted(0, 340 - 10, 0, 0);
  auto filled = [&](double part) {
    QImage shot = window->view()->grab().toImage();
    return QColor(shot.pixel(int(bar.width() * part), bar.center().y())) == QColor(6, 176, 37);
  };
  window->view()->beginRead();
  c.put_Information(u"Items werden gelesen...");
  c.put_MaxCount(4);
  for (int i = 0; i < 3; ++i) c.ValueChanged();
  EXPECT_TRUE(filled(0.6));
  c.put_Information(u"Items werden sortiert...");  // the next stage: the control's bar is at 0
  EXPECT_TRUE(filled(0.6));
  window->view()->endRead();
  EXPECT_FALSE(filled(0.6));
  c.put_Information(u"");
}

TEST_F(ControlViewTest, InputIsHeldOffWhileTheDisplayIsOpen) {
  Open();
  window->control().put_Information(u"Items werden gelesen...");
  widgets::Node plantName = Node({u"Plant Name"});
  char16_t before = StateOf(plantName);
  // The same click on a box would toggle the node and raise Change if the display were closed.
  QTest::mouseClick(window->view(), Qt::LeftButton, Qt::NoModifier,
                    PointOf(plantName, NodePart::Box));
  EXPECT_EQ(StateOf(plantName), before);
  EXPECT_EQ(changes, 0);
  window->control().put_Information(u"");
}

}  // namespace
