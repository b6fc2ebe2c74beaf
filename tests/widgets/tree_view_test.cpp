// Tests of the tree's geometry, hit testing, scrolling, drawing rows, mouse and keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TreeTesting.h"
#include "widgets/TreeView.h"

namespace widgets {
namespace {

using ::testing::ElementsAre;
using namespace widgets::testing;

// Writes the events into one list of texts, so a test can check their order as well as their
// content. Coordinates are cut to whole numbers: 284.9 is logged as 284.
class Recorder : public TreeEvents {
 public:
  void mouseDown(int16_t button, int16_t shift, float x, float y) override {
    log.push_back("down " + std::to_string(button) + " " + std::to_string(shift) + " " +
                  std::to_string(int(x)) + " " + std::to_string(int(y)));
  }
  void click() override { log.push_back("click"); }
  // The key comes by reference: setting it to 0 tells the tree that the handler has used it up.
  void keyPress(int16_t& keyAscii) override {
    log.push_back("key " + std::to_string(keyAscii));
    if (consumeKeys) keyAscii = 0;
  }
  std::vector<std::string> log;
  bool consumeKeys = false;
};

// Rows of the fixture (root lines, 10 rows high):
//   0 root       picture 285..765,  label 765..1185
//   1   folder   picture 570..1050, label 1050..1680   (child "item" hidden while collapsed)
//   2   x        picture 570..1050, label 1050..1155
class TreeViewTest : public ::testing::Test {
 protected:
  TreeViewTest() {
    // Line style 1 moves all pictures right by one indentation of 285, which leaves room for an
    // expand button before the top-level nodes.
    tree.setLineStyle(1);
    tree.setWidth(6000);
    tree.setHeight(2400);
    tree.setEvents(&events);
    root = AddChild(tree, Node(), "root");
    folder = AddChild(tree, root, "folder");
    item = tree.add(folder, Relationship::Child, u"item", u"imgI4_0", u"imgI4_0");
    x = AddChild(tree, root, "x");
    root.setExpanded(true);
  }
  std::string Hit(float px, float py) {
    Node n = tree.hitTest(px, py);
    return n.isNothing() ? "" : S(n.text());
  }
  std::string Selected() {
    Node n = tree.selectedItem();
    return n.isNothing() ? "" : S(n.text());
  }

  TreeView tree{&ImageList::Standard()};
  Recorder events;
  Node root, folder, item, x;
};

TEST_F(TreeViewTest, HitTestFindsPicturesAndLabelsOnly) {
  struct Case {
    float x, y;
    const char* node;
  } cases[] = {
      {285, 0, "root"},           // the picture's left edge
      {284.9f, 120, ""},          // the expand button left of it
      {0, 0, ""},                 // indentation
      {1184.9f, 239.9f, "root"},  // the label's end
      {1185, 100, ""},            // right of the label
      {570, 250, "folder"},
      {569, 250, ""},
      {1679, 479, "folder"},
      {1155, 500, ""},  // right of the short label "x"
      {600, 720, ""},   // no row there
      {-1, 0, ""},
      {300, -0.1f, ""},
      {6000, 0, ""},    // beyond the tree's width
      {300, 2400, ""},  // beyond its height
  };
  for (const Case& c : cases) EXPECT_EQ(Hit(c.x, c.y), c.node) << c.x << "," << c.y;
  EXPECT_THAT(RowTexts(tree), ElementsAre("root", "folder", "x"));
  // The item's row pushes x down from row 2 to row 3, so x is now hit at 3 * 240 = 720. The item's
  // picture starts at 285 * 3 = 855.
  folder.setExpanded(true);
  EXPECT_EQ(Hit(855, 480), "item");
  EXPECT_EQ(Hit(855, 720), "x");
}

// The check-box zone is where HitTest(x) is a node and HitTest(x - 210) is none.
TEST_F(TreeViewTest, CheckBoxZoneIsTheLeftmost210TwipsOfThePictureAtEveryDepth) {
  for (int32_t lineStyle : {0, 1}) {
    TreeView chain(nullptr);
    chain.setLineStyle(lineStyle);
    chain.setWidth(100000);
    // Room for all 40 rows, so that nothing scrolls and row numbers can be turned into points
    // directly.
    chain.setHeight(240 * 40);
    Node n;
    for (int depth = 0; depth < 40; ++depth) {
      n = chain.add(n, Relationship::Child, u"node", u"");
      n.setExpanded(true);
    }
    for (const Row& row : chain.rows(0, 40)) {
      // Each node has a single child, so a row's number equals its depth; the 10 puts the point
      // inside the row.
      float y = 240.0f * row.depth + 10;
      float left = row.pictureLeft;
      EXPECT_EQ(left, 285.0f * (row.depth + lineStyle));
      auto inZone = [&](float px) {
        return chain.hitTest(px, y) == row.node && chain.hitTest(px - 210.0f, y).isNothing();
      };
      EXPECT_TRUE(inZone(left)) << row.depth;
      // The zone is half open: with the picture at 285, 494.9 is inside, as 284.9 misses the
      // picture, while 495 is outside, as 285 hits it.
      EXPECT_TRUE(inZone(left + 209.9f)) << row.depth;
      EXPECT_FALSE(inZone(left + 210)) << row.depth;
      EXPECT_FALSE(inZone(left - 1)) << row.depth;
      EXPECT_TRUE(chain.hitTest(row.labelLeft + row.labelWidth - 1, y) == row.node);
    }
  }
}

TEST_F(TreeViewTest, ScrollingMovesTheRowsUnderThePoint) {
  TreeView list(nullptr);
  list.setWidth(3000);
  list.setHeight(2400);
  for (int i = 0; i < 30; ++i)
    list.add(Node(), Relationship::Last, U(std::to_string(i).c_str()), u"");
  EXPECT_EQ(list.visibleRowCount(), 10);
  list.setTopRow(5);
  EXPECT_EQ(list.hitTest(500, 0).text(), u"5");
  // Ten rows are visible from row 5 on, so the last point inside the tree falls on row 14.
  EXPECT_EQ(list.hitTest(500, 2399).text(), u"14");
  // The top row is clamped instead of refused: at most 30 - 10 = 20, so that the last page stays
  // full, and at least 0.
  list.setTopRow(100);
  EXPECT_EQ(list.topRow(), 20);
  list.setTopRow(-3);
  EXPECT_EQ(list.topRow(), 0);
  std::vector<Row> rows = list.rows(28, 10);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].text, u"29");
  EXPECT_FALSE(rows[1].hasNext);
  EXPECT_TRUE(rows[1].hasPrevious);
}

TEST_F(TreeViewTest, RowsCarryWhatAHostDraws) {
  root.setExpandedImage(u"imgOrdnerAuf_0");
  tree.setSelectedItem(item);  // shows the item, expanding its folder
  std::vector<Row> rows = tree.rows(0, 10);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].picture, u"imgOrdnerAuf_0");  // expanded
  EXPECT_EQ(rows[1].picture, u"imgOrdnerZu_0");   // expanded, but without an expanded image
  EXPECT_EQ(rows[2].picture, u"imgI4_0");
  EXPECT_TRUE(rows[2].selected);
  EXPECT_EQ(rows[2].depth, 2);
  // The item has depth 2: 285 * (2 + 1) = 855 for the picture, 480 more for the label, and 4
  // characters of 105 for its width.
  EXPECT_EQ(rows[2].pictureLeft, 855);
  EXPECT_EQ(rows[2].labelLeft, 1335);
  EXPECT_EQ(rows[2].labelWidth, 420);
  EXPECT_TRUE(rows[0].hasChildren && rows[0].expanded);
  EXPECT_FALSE(rows[3].hasChildren);
}

TEST_F(TreeViewTest, MouseRaisesEventsHighlightsAndExpands) {
  // y = 250 lies in row 1, which spans 240 to 480.
  tree.mouseDown(kLeftButton, 0, 1100, 250);  // the folder's label
  tree.mouseUp(kLeftButton, 0, 1100, 250);
  EXPECT_THAT(events.log, ElementsAre("down 1 0 1100 250", "click"));
  EXPECT_EQ(Selected(), "folder");

  events.log.clear();
  tree.mouseDown(kLeftButton, 0, 400, 250);  // the folder's expand button
  tree.mouseUp(kLeftButton, 0, 400, 250);
  EXPECT_THAT(events.log, ElementsAre("down 1 0 400 250", "click"));
  EXPECT_THAT(RowTexts(tree), ElementsAre("root", "folder", "item", "x"));
  // The rows are read before any release, so the button already acts on the press, and a second
  // press collapses the folder again.
  tree.mouseDown(kLeftButton, 0, 400, 250);
  EXPECT_THAT(RowTexts(tree), ElementsAre("root", "folder", "x"));

  events.log.clear();
  // The right button raises no click, even when released on the same spot. The left one raises
  // none if released outside the tree, though its press has already moved the highlight to x.
  tree.mouseDown(kRightButton, 1, 600, 500);
  tree.mouseUp(kRightButton, 1, 600, 500);
  tree.mouseDown(kLeftButton, 0, 600, 500);
  tree.mouseUp(kLeftButton, 0, 600, 3000);  // released outside
  EXPECT_THAT(events.log, ElementsAre("down 2 1 600 500", "down 1 0 600 500"));
  EXPECT_EQ(Selected(), "x");

  events.log.clear();
  tree.setEnabled(false);
  // This point lies on root's picture, so an enabled tree would log the press and highlight root.
  tree.mouseDown(kLeftButton, 0, 300, 0);
  tree.mouseUp(kLeftButton, 0, 300, 0);
  tree.keyPress(u' ');
  tree.keyDown(Key::Home);
  EXPECT_TRUE(events.log.empty());
  EXPECT_EQ(Selected(), "x");
}

TEST_F(TreeViewTest, KeyPressGoesToTheHandlerFirst) {
  tree.keyPress(u'x');
  EXPECT_EQ(Selected(), "x");  // the typed-letter search
  events.consumeKeys = true;
  // The handler sees 'r' but sets it to 0, so the search that would have gone to root does not
  // run.
  tree.keyPress(u'r');
  EXPECT_THAT(events.log, ElementsAre("key 120", "key 114"));
  EXPECT_EQ(Selected(), "x");
}

TEST_F(TreeViewTest, KeysMoveTheHighlightAndExpand) {
  // The steps build on each other in one tree. With no highlight, Down starts at the first row.
  // Right expands a collapsed node and otherwise goes to its first child; Left collapses an
  // expanded node and otherwise goes to the parent. Multiply opens the whole subtree, so the item
  // shows as well, and Add on an expanded folder changes nothing.
  struct Step {
    Key key;
    const char* selected;
    std::vector<std::string> rows;
  } steps[] = {
      {Key::Down, "root", {"root", "folder", "x"}},
      {Key::Down, "folder", {"root", "folder", "x"}},
      {Key::Right, "folder", {"root", "folder", "item", "x"}},
      {Key::Right, "item", {"root", "folder", "item", "x"}},
      {Key::Left, "folder", {"root", "folder", "item", "x"}},
      {Key::Left, "folder", {"root", "folder", "x"}},
      {Key::Left, "root", {"root", "folder", "x"}},
      {Key::Subtract, "root", {"root"}},
      {Key::Down, "root", {"root"}},
      {Key::Multiply, "root", {"root", "folder", "item", "x"}},
      {Key::End, "x", {"root", "folder", "item", "x"}},
      {Key::Up, "item", {"root", "folder", "item", "x"}},
      {Key::Home, "root", {"root", "folder", "item", "x"}},
      {Key::Right, "folder", {"root", "folder", "item", "x"}},
      {Key::Add, "folder", {"root", "folder", "item", "x"}},
  };
  for (const Step& step : steps) {
    tree.keyDown(step.key);
    EXPECT_EQ(Selected(), step.selected) << static_cast<int>(step.key);
    EXPECT_EQ(RowTexts(tree), step.rows) << static_cast<int>(step.key);
  }
}

TEST_F(TreeViewTest, CollapsingAboveTheHighlightHighlightsTheCollapsedNode) {
  // Selecting the item expands its folder, so the highlight lies two levels below root when root
  // is collapsed.
  tree.setSelectedItem(item);
  root.setExpanded(false);
  EXPECT_EQ(Selected(), "root");
  // Removing the highlighted node leaves no highlight rather than moving it elsewhere.
  tree.remove(root.index());
  EXPECT_EQ(Selected(), "");
}

TEST_F(TreeViewTest, PagingKeepsTheHighlightInView) {
  TreeView list(nullptr);
  list.setWidth(3000);
  list.setHeight(2400);
  for (int i = 0; i < 30; ++i)
    list.add(Node(), Relationship::Last, U(std::to_string(i).c_str()), u"");
  // A page is one row less than the 10 visible ones: 0, 9, 18. The view scrolls just as far as
  // needed: row 9 still fits, row 18 needs the top at 9, and PageUp from 28 to 19 moves the top
  // from 20 to 19. The first PageDown has no highlight to start from and takes row 0.
  struct Step {
    Key key;
    int selected, top;
  } steps[] = {{Key::PageDown, 0, 0}, {Key::PageDown, 9, 0}, {Key::PageDown, 18, 9},
               {Key::End, 29, 20},    {Key::Up, 28, 20},     {Key::PageUp, 19, 19},
               {Key::Home, 0, 0}};
  for (const Step& step : steps) {
    list.keyDown(step.key);
    EXPECT_EQ(list.rowOf(list.selectedItem()), step.selected);
    EXPECT_EQ(list.topRow(), step.top);
  }
}

}  // namespace
}  // namespace widgets
