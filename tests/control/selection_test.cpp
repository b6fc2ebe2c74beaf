// Tests of the three-state selection: toggles down and up the tree, the mouse and the keys.
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "control/TestAccess.h"

namespace {

using Access = OPCItemBrowserTestAccess;
using widgets::Node;

// Srv
//   A        folder
//     a1, a2
//     B      folder
//       b1, b2
//   c
// States() lists them in this order: Srv A a1 a2 B b1 b2 c.
class SelectionTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    root = Access::MakeRoot(*ctl, u"Srv");
    A = Access::AddFolder(*ctl, root, u"A");
    a1 = Access::AddItem(*ctl, A, u"a1", Info(u"A.a1", u"a1"));
    a2 = Access::AddItem(*ctl, A, u"a2", Info(u"A.a2", u"a2"));
    B = Access::AddFolder(*ctl, A, u"B");
    b1 = Access::AddItem(*ctl, B, u"b1", Info(u"A.B.b1", u"b1"));
    b2 = Access::AddItem(*ctl, B, u"b2", Info(u"A.B.b2", u"b2"));
    c = Access::AddItem(*ctl, root, u"c", Info(u"c", u"c"), u"imgString_0");
    site.clearEvents();
  }

  void Toggle(const Node& node) { Access::ToggleNodeState(*ctl, node); }

  Node root, A, a1, a2, B, b1, b2, c;
};

TEST_F(SelectionTest, ParentsFollowTheThreeStateRuleAsFarAsEachLevelIsComplete) {
  std::vector<std::pair<Node*, std::string>> steps = {
      {&a1, "22100000"}, {&a2, "22110000"}, {&b1, "22112100"},
      {&b2, "21111110"},  // B complete makes A complete; the root stays partly selected
      {&c, "11111111"},  {&a1, "22011111"}, {&b1, "22012011"},
  };
  for (const auto& [node, states] : steps) {
    Toggle(*node);
    EXPECT_EQ(States(), states) << "after toggling " << platform::ToUtf8(node->text());
  }
}

TEST_F(SelectionTest, WrittenKeysKeepTheStemAndSetBothPicturesOfTheirKind) {
  Toggle(a1);
  EXPECT_EQ(a1.image(), u"imgI4_1");
  EXPECT_EQ(a1.selectedImage(), u"imgI4_1");
  EXPECT_EQ(A.image(), u"imgOrdnerZu_2");
  EXPECT_EQ(A.expandedImage(), u"imgOrdnerAuf_2");
  EXPECT_EQ(A.selectedImage(), u"");
  Toggle(c);
  EXPECT_EQ(c.image(), u"imgString_1");
  EXPECT_EQ(c.selectedImage(), u"imgString_1");
}

TEST_F(SelectionTest, AFolderInPartStateSelectsItsWholeBranchThenClearsIt) {
  Toggle(b1);
  ASSERT_EQ(State(A), '2');
  Toggle(A);
  EXPECT_EQ(States(), "21111110");
  Toggle(A);
  EXPECT_EQ(States(), "00000000");
}

TEST_F(SelectionTest, TheRootSelectsOrClearsEverything) {
  Toggle(b2);
  Toggle(root);
  EXPECT_EQ(States(), "11111111");
  Toggle(root);
  EXPECT_EQ(States(), "00000000");
}

TEST_F(SelectionTest, AFolderWithoutChildrenKeepsItsStateAndCountsLikeAnItem) {
  Node empty = Access::AddFolder(*ctl, root, u"Empty");
  Toggle(empty);
  EXPECT_EQ(State(empty), '1');
  EXPECT_EQ(State(root), '2');
  Toggle(A);
  Toggle(c);
  EXPECT_EQ(State(root), '1');
}

// Below a node in state 2 the children keep their states, and each passes its own on.
TEST_F(SelectionTest, ChildStatesBelowAPartlySelectedNodeStayAsTheyAre) {
  Toggle(b1);  // B and A are now 2
  Access::SetChildNodesState(*ctl, A);
  EXPECT_EQ(States(), "22002100");
  a1.setImage(u"imgI4_1");  // a state the rule would not give, to see that it stays
  B.setImage(u"imgOrdnerZu_1");
  Access::SetChildNodesState(*ctl, A);
  EXPECT_EQ(States(), "22101110");
}

TEST_F(SelectionTest, ASiblingInPartStateMakesTheParentPartlySelected) {
  Toggle(a1);
  Toggle(a2);
  Toggle(b1);
  EXPECT_EQ(State(A), '2');  // a1, a2 are 1; B is 2
}

TEST_F(SelectionTest, TheOperationsRaiseNoChange) {
  Toggle(A);
  Access::UpdateParentNodesState(*ctl, b1);
  EXPECT_EQ(site.changes(), 0);
}

// A tree so deep that a walk with one call per level would overflow the stack.
TEST_F(SelectionTest, DeepChainsToggleAndRecomputeWithoutRecursion) {
  constexpr int kDepth = 100000;
  Node deepest = root;
  for (int i = 0; i < kDepth; ++i) deepest = Access::AddFolder(*ctl, deepest, u"L");
  Node item = Access::AddItem(*ctl, deepest, u"x", Info(u"x", u"x"));
  Toggle(root);
  EXPECT_EQ(State(item), '1');
  EXPECT_EQ(State(deepest), '1');
  Toggle(item);
  EXPECT_EQ(State(deepest), '0');
  EXPECT_EQ(State(root), '2');  // A's branch and c are still selected
  Toggle(item);
  EXPECT_EQ(State(root), '1');
}

// ---- the mouse ----

struct ClickCase {
  const char* what;
  float dx;  // twips right of the picture's left edge
  bool toggles;
};

class SelectionClickTest : public SelectionTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(SelectionClickTest, OnlyTheLeftmost210TwipsOfThePictureToggle) {
  const ClickCase& test = GetParam();
  ClickNode(a1, test.dx);
  EXPECT_EQ(State(a1), test.toggles ? '1' : '0');
  EXPECT_EQ(site.changes(), test.toggles ? 1 : 0);
  if (test.toggles) {
    EXPECT_EQ(site.events(), (std::vector<std::string>{"repaint", "change"}));
  } else {
    EXPECT_TRUE(site.events().empty());
  }
  EXPECT_EQ(ctl->tvw().selectedItem(), a1);  // the tree highlights the node by itself
}

INSTANTIATE_TEST_SUITE_P(
    Selection, SelectionClickTest,
    ::testing::Values(ClickCase{"LeftEdge", 0, true}, ClickCase{"InsideBox", 100, true},
                      ClickCase{"JustInside", 209.5f, true}, ClickCase{"AtTheZonesEnd", 210, false},
                      ClickCase{"RightOnThePicture", 300, false},
                      ClickCase{"OnTheLabel", widgets::kPictureWidth + 20, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.what; });

TEST_F(SelectionTest, AClickOnTheBoxOfAFolderTogglesItsBranch) {
  ClickNode(A, 50);
  EXPECT_EQ(States(), "21111110");
  EXPECT_EQ(site.changes(), 1);
}

TEST_F(SelectionTest, AClickOnAnExpandButtonOnlyExpandsOrCollapses) {
  ClickNode(A, -widgets::kIndent / 2);
  EXPECT_TRUE(A.expanded());
  ClickNode(A, -widgets::kIndent / 2);
  EXPECT_FALSE(A.expanded());
  EXPECT_EQ(States(), "00000000");
  EXPECT_EQ(site.changes(), 0);
}

TEST_F(SelectionTest, AClickOnEmptySpaceOrTheLinesDoesNothing) {
  root.setExpanded(true);
  ClickAt(100, 10 * widgets::kRowHeight);  // below the last row
  ClickAt(5, widgets::kRowHeight * 1.5f);  // the lines left of A
  EXPECT_EQ(States(), "00000000");
  EXPECT_EQ(site.changes(), 0);
  EXPECT_TRUE(ctl->tvw().selectedItem().isNothing());
}

TEST_F(SelectionTest, ARightClickOnTheBoxTogglesNothing) {
  a2.ensureVisible();
  widgets::TreeView& tree = ctl->tvw();
  float x = tree.rows(tree.rowOf(a2), 1).at(0).pictureLeft + 50;
  float y = tree.rowOf(a2) * widgets::kRowHeight + 10;
  tree.mouseDown(widgets::kRightButton, 0, x, y);
  tree.mouseUp(widgets::kRightButton, 0, x, y);
  EXPECT_EQ(States(), "00000000");
  EXPECT_EQ(site.changes(), 0);
}

// ---- the keys ----

TEST_F(SelectionTest, SpaceTogglesTheHighlightedNodeLikeAClickOnItsBox) {
  ctl->tvw().setSelectedItem(B);
  ctl->tvw().keyPress(u' ');
  EXPECT_EQ(States(), "22001110");
  EXPECT_EQ(site.events(), (std::vector<std::string>{"repaint", "change"}));
  ctl->tvw().keyPress(u' ');
  EXPECT_EQ(States(), "00000000");
  EXPECT_EQ(site.changes(), 2);
  EXPECT_EQ(ctl->tvw().selectedItem(), B);
}

TEST_F(SelectionTest, OtherCharactersDoNothingAtAllAndReachNoSearch) {
  ctl->tvw().setSelectedItem(A);
  for (char16_t key : std::u16string(u"abc1\r")) ctl->tvw().keyPress(key);
  EXPECT_EQ(ctl->tvw().selectedItem(), A);  // the typed "a" or "b" would move to a1 or B
  EXPECT_EQ(States(), "00000000");
  EXPECT_TRUE(site.events().empty());
}

TEST_F(SelectionTest, SpaceWithoutAHighlightedNodeTogglesNothing) {
  ASSERT_TRUE(ctl->tvw().selectedItem().isNothing());
  ctl->tvw().keyPress(u' ');
  EXPECT_EQ(States(), "00000000");
  EXPECT_TRUE(site.events().empty());
  EXPECT_TRUE(ctl->tvw().selectedItem().isNothing());  // the key did not reach the tree
}

TEST_F(SelectionTest, KeysWithoutACharacterKeepTheirMeaning) {
  A.setExpanded(true);
  ctl->tvw().setSelectedItem(A);
  ctl->tvw().keyDown(widgets::Key::Down);
  EXPECT_EQ(ctl->tvw().selectedItem(), a1);
  EXPECT_TRUE(site.events().empty());
}

// ---- Change ----

TEST_F(SelectionTest, AFolderOfAHundredItemsRaisesChangeOnceWithEveryStateWritten) {
  Node big = Access::AddFolder(*ctl, root, u"Big");
  std::vector<Node> items;
  for (int i = 0; i < 100; ++i) {
    std::u16string name = u"i" + platform::FromUtf8(std::to_string(i));
    items.push_back(Access::AddItem(*ctl, big, name, Info(u"Big." + name, name)));
  }
  std::string seen;
  int32_t selectedInHandler = -1;
  site.onChange([&] {
    seen.clear();
    seen += State(big);
    for (const Node& item : items) seen += State(item);
    seen += State(root);
    selectedInHandler = ctl->get_DataSelected().asArray().ubound(2) + 1;
  });
  ClickNode(big, 10);
  EXPECT_EQ(site.changes(), 1);
  EXPECT_EQ(site.repaints(), 1);
  EXPECT_EQ(seen, std::string(101, '1') + "2");
  EXPECT_EQ(selectedInHandler, 100);
}

TEST_F(SelectionTest, EveryToggleRaisesChangeOnce) {
  ClickNode(a1, 10);
  ctl->tvw().setSelectedItem(c);
  ctl->tvw().keyPress(u' ');
  ClickNode(root, 10);
  EXPECT_EQ(site.changes(), 3);
  EXPECT_EQ(site.repaints(), 3);
  EXPECT_EQ(States(), "11111111");  // the root was partly selected
}

}  // namespace
