// The golden screenshot of the control on the demo server after Browse.
//
// Fonts differ between machines, so each row's label and what lies right of it are left out of
// the comparison: the lines, buttons, pictures and every other pixel must match exactly. With
// OIB_UPDATE_GOLDEN=1 the test writes the golden picture and the README's window screenshot.
#include <QDir>
#include <QImage>

#include "GuiFixture.h"

namespace {

using host::NodePart;

const char kGolden[] = OIB_SOURCE_DIR "/tests/gui/golden/demo-tree.png";
const char kWindowShot[] = OIB_SOURCE_DIR "/docs/opcbrowse-gui.png";

class GoldenTest : public GuiFixture {
 protected:
  // The labels in view blanked out, each to the end of its row (a font wider than the tree
  // reckons draws past the label's area).
  QImage WithoutLabels(QImage image) {
    const widgets::TreeView& t = tvw();
    gui::ControlView* view = window->view();
    for (const widgets::Row& row : t.rows(t.topRow(), t.visibleRowCount() + 1)) {
      int index = t.rowOf(row.node) - t.topRow();
      QPoint from = view->widgetPoint(row.labelLeft, float(index) * widgets::kRowHeight);
      QPoint to(image.width(), view->widgetPoint(0, float(index + 1) * widgets::kRowHeight).y());
      for (int y = from.y(); y < to.y() && y < image.height(); ++y) {
        for (int x = from.x(); x < to.x() && x < image.width(); ++x) {
          image.setPixel(x, y, qRgb(255, 0, 255));
        }
      }
    }
    return image;
  }
};

TEST_F(GoldenTest, DemoTreeAfterBrowseWithTicksAndAPartlySelectedFolder) {
  Open();
  for (auto path : {std::initializer_list<std::u16string>{u"Area 1"},
                    {u"Area 1", u"Unit.A"},
                    {u"Area 1", u"Unit.A", u"Valve01"}}) {
    Node(path).setExpanded(true);
  }
  Click(Node({u"Area 1", u"Unit.A", u"Batch Count"}), NodePart::Box);
  Click(Node({u"Area 1", u"Unit.A", u"Valve01"}), NodePart::Label);
  tvw().setTopRow(0);
  ASSERT_EQ(host::StateOf(Node({u"Area 1", u"Unit.A"})), u'2');
  QImage shot = window->view()->grab().toImage().convertToFormat(QImage::Format_RGB32);

  if (qEnvironmentVariableIntValue("OIB_UPDATE_GOLDEN") == 1) {
    ASSERT_TRUE(shot.save(QString::fromUtf8(kGolden)));
    window->view()->setMinimumSize(0, 0);
    window->view()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(760, 640);
    QApplication::processEvents();
    ASSERT_TRUE(window->grab().save(QString::fromUtf8(kWindowShot)));
    GTEST_SKIP() << "golden picture written";
  }
  QImage golden(QString::fromUtf8(kGolden));
  ASSERT_FALSE(golden.isNull()) << kGolden;
  golden = golden.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), golden.size());
  QImage actual = WithoutLabels(shot), expected = WithoutLabels(golden);
  int differing = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x)
      differing += actual.pixel(x, y) != expected.pixel(x, y);
  }
  if (differing > 0) shot.save(QDir::temp().filePath(QStringLiteral("demo-tree-actual.png")));
  EXPECT_EQ(differing, 0) << "see demo-tree-actual.png in the temporary folder";
}

}  // namespace
