// Tests of the tree's node collection: adding, indexes, removal, order, paths and handles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "TreeTesting.h"
#include "platform/FailsWith.h"
#include "platform/InLocale.h"
#include "platform/TextCompare.h"
#include "widgets/TreeView.h"

namespace widgets {
namespace {

using platform::testing::FailsWith;
using ::testing::ElementsAre;
using namespace widgets::testing;

// Builds trees by hand or by seeded random changes and reads them back by index, through the links
// between nodes and as shown rows, which have to agree. The fixture gives each of its tests an
// empty tree; the locale tests create theirs inside the InLocale callback, so that adding, sorting
// and comparing happen under the same locale. Nodes are handles that may outlive what they refer
// to, and using one after its removal must fail with kControlDeleted. Sorted order is judged by
// platform::TextCompare, with the index, which follows the order of adding, deciding between equal
// texts.
class TreeNodes : public ::testing::Test {
 protected:
  // AddChild names a picture, and a key can be resolved only by a tree that has an image list.
  TreeView tree{&ImageList::Standard()};
};

// root
//   a
//     a1
//     a2
//   b
//     b1
//   c
TEST_F(TreeNodes, IndexesFollowTheOrderOfAddingAndMoveDownAfterRemovals) {
  Node root = AddChild(tree, Node(), "root");
  Node a = AddChild(tree, root, "a");
  Node b = AddChild(tree, root, "b");
  AddChild(tree, a, "a1");
  Node c = AddChild(tree, root, "c");
  AddChild(tree, b, "b1");
  // Indexes ignore the place in the tree: a2 stands below a but comes last because it was added
  // last.
  AddChild(tree, a, "a2");
  EXPECT_THAT(IndexTexts(tree), ElementsAre("root", "a", "b", "a1", "c", "b1", "a2"));
  EXPECT_EQ(c.index(), 5);

  // This takes away indexes 2, 4 and 7. The nodes at 1, 3, 5 and 6 close up to 1 to 4, which moves
  // c from 5 to 3.
  tree.remove(a.index());  // a subtree in the middle: a, a1, a2
  EXPECT_EQ(tree.count(), 4);
  EXPECT_THAT(IndexTexts(tree), ElementsAre("root", "b", "c", "b1"));
  EXPECT_EQ(c.index(), 3);
  EXPECT_EQ(tree.item(4).text(), u"b1");
  EXPECT_THAT(ChildTexts(tree, root), ElementsAre("b", "c"));
  EXPECT_EQ(root.children(), 2);
  // With a gone, b is the first child, and a missing neighbour is reported as an empty Node.
  EXPECT_EQ(b.previous(), Node());
  EXPECT_EQ(c.firstSibling(), b);

  // Index 1 is the root, so its whole subtree goes too, and the handle to c fails although c was
  // never removed by name.
  tree.remove(1);
  EXPECT_EQ(tree.count(), 0);
  EXPECT_TRUE(FailsWith([&] { c.text(); }, err::kControlDeleted, u"Control has been deleted"));
}

TEST_F(TreeNodes, BadIndexesAreOutOfBounds) {
  AddChild(tree, Node(), "only");
  // With one node only index 1 is valid: 0 and 2 are its direct neighbours, and the extreme values
  // would show an index calculation that overflows.
  for (int32_t index : {0, -1, 2, INT32_MIN, INT32_MAX}) {
    EXPECT_TRUE(
        FailsWith([&] { tree.remove(index); }, err::kIndexOutOfBounds, u"Index out of bounds"));
    EXPECT_TRUE(FailsWith([&] { tree.item(index); }, err::kIndexOutOfBounds));
  }
  // The refused removals have left the tree as it was.
  EXPECT_EQ(tree.count(), 1);
}

TEST_F(TreeNodes, RelationshipsPlaceTheNewNode) {
  Node b = AddChild(tree, Node(), "b");
  struct Case {
    Relationship relationship;
    const char* text;
  } cases[] = {{Relationship::Next, "c"},
               {Relationship::Previous, "a"},
               {Relationship::First, "first"},
               {Relationship::Last, "last"}};
  // Each node is placed relative to b: "b c", then "a b c", then "first a b c", then "first a b c
  // last".
  for (const Case& c : cases) tree.add(b, c.relationship, U(c.text), u"");
  // Without a relative node the relationship applies to the top level, where Child appends at the
  // end.
  tree.add(Node(), Relationship::First, u"top-first", u"");
  tree.add(Node(), Relationship::Child, u"top-last", u"");
  tree.add(b, Relationship::Child, u"child", u"");
  EXPECT_THAT(ChildTexts(tree, Node()),
              ElementsAre("top-first", "first", "a", "b", "c", "last", "top-last"));
  EXPECT_THAT(ChildTexts(tree, b), ElementsAre("child"));
  EXPECT_TRUE(b.child().parent() == b);
  EXPECT_TRUE(b.parent().isNothing());
  // The sibling ends moved with the later additions, so b now sees top-last and no longer last.
  EXPECT_EQ(b.lastSibling().text(), u"top-last");
}

TEST_F(TreeNodes, FullPathJoinsTheTextsWithTheSeparator) {
  Node root = AddChild(tree, Node(), "Server.1");
  Node folder = AddChild(tree, root, "Folder");
  Node item = AddChild(tree, folder, "Item");
  EXPECT_EQ(root.fullPath(), u"Server.1");
  EXPECT_EQ(item.fullPath(), u"Server.1\\Folder\\Item");
  // Paths are put together with the separator in force when they are asked for, so nodes added
  // earlier follow the change.
  tree.setPathSeparator(u".");
  EXPECT_EQ(item.fullPath(), u"Server.1.Folder.Item");
  // Depth counts the ancestors, so a top-level node has depth 0.
  EXPECT_EQ(item.depth(), 2);
}

// Short texts lie in the node itself and long ones elsewhere: renaming moves a text between
// the two, in both directions, and removing a node leaves its neighbours' texts whole.
TEST_F(TreeNodes, TextsOfEveryLengthSurviveRenamesAndRemovals) {
  // Built with an explicit length, because a NUL inside a literal would end the text there.
  const std::u16string nul(1, u'\0');
  const std::vector<std::u16string> texts = {
      u"",
      u"a",
      u"Twelve.Chars",   // the longest kept in the node
      u"Thirteen.Char",  // the shortest kept elsewhere
      u"S\U0001F600" + nul + u"rrogate and nul",
      std::u16string(5000, u'x') + u"end",
  };
  Node root = AddChild(tree, Node(), "root");
  std::vector<Node> nodes;
  for (const std::u16string& t : texts)
    nodes.push_back(tree.add(root, Relationship::Child, t, u""));
  // Node i takes text (i + shift) % 6. The node that began with 12 characters gets 13 at shift 1,
  // so it crosses the storage limit, and at shift 6 each node has its first text again.
  for (size_t shift = 1; shift <= texts.size(); ++shift) {  // the last one back to the start
    // All nodes are renamed before any is checked, so a rename that damaged a neighbour's text
    // would show.
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i].setText(texts[(i + shift) % texts.size()]);
    for (size_t i = 0; i < nodes.size(); ++i) {
      ASSERT_EQ(nodes[i].text(), texts[(i + shift) % texts.size()]) << shift << " " << i;
      EXPECT_EQ(nodes[i].fullPath(), u"root\\" + nodes[i].text());
    }
  }
  // The index is asked for anew each time because the removal before it shifted the later nodes:
  // nodes[2] starts at 4 and stands at 3 once nodes[0] is gone.
  for (size_t i = 0; i < nodes.size(); i += 2) tree.remove(nodes[i].index());
  for (size_t i = 1; i < nodes.size(); i += 2) EXPECT_EQ(nodes[i].text(), texts[i]);
}

TEST_F(TreeNodes, SortedParentsKeepTheirChildrenInTextOrder) {
  // The tree's own flag sorts only the top level. A node's children follow that node's flag, which
  // is why alpha gets its own below.
  tree.setSorted(true);
  AddChild(tree, Node(), "Zeta");
  Node alpha = AddChild(tree, Node(), "alpha");
  AddChild(tree, Node(), "Beta");
  // Letter case does not decide the order, otherwise the capitals would come before alpha.
  EXPECT_THAT(ChildTexts(tree, Node()), ElementsAre("alpha", "Beta", "Zeta"));

  alpha.setSorted(true);
  for (const char* text : {"x2", "X1", "a", "x2", "B"})
    tree.add(alpha, Relationship::Child, U(text), u"");
  EXPECT_THAT(ChildTexts(tree, alpha), ElementsAre("a", "B", "X1", "x2", "x2"));
  // The order of adding is kept for equal texts and in the index.
  EXPECT_LT(alpha.child().next().next().next().index(), alpha.lastChild().index());

  // Renaming below a sorted parent moves the node at once: the first child becomes the last.
  alpha.child().setText(u"zz");
  EXPECT_THAT(ChildTexts(tree, alpha), ElementsAre("B", "X1", "x2", "x2", "zz"));
  // The last child is the node just renamed to zz, and b0 brings it back to second place.
  alpha.lastChild().setText(u"b0");
  EXPECT_THAT(ChildTexts(tree, alpha), ElementsAre("B", "b0", "X1", "x2", "x2"));
}

// Texts that share long beginnings and differ in case, accents or length after them: the order
// of sorted children, added one by one or sorted later, is that of the comparison of texts.
// Plain texts alone are keyed by rank; one with an umlaut has all siblings keyed by the collator.
TEST_F(TreeNodes, SortedChildrenFollowTheTextComparisonOfTextsWithLongCommonBeginnings) {
  // The empty part and the repeated beginning produce equal texts and texts that are prefixes of
  // others.
  const std::vector<std::u16string> plainParts = {u"a", u"A", u"b", u"1", u"", u"Item1234"};
  std::vector<std::u16string> allParts = plainParts;
  allParts.push_back(u"\u00e4");
  std::mt19937 random(12);
  // The four runs combine both settings: 0 and 1 mix in the umlaut, 2 and 3 are plain, and the odd
  // ones sort only after all 300 children are there.
  for (int run = 0; run < 4; ++run) {
    const bool sortLater = run % 2 == 1;
    const std::vector<std::u16string>* pieces = run < 2 ? &allParts : &plainParts;
    Node parent = AddChild(tree, Node(), "parent");
    if (!sortLater) parent.setSorted(true);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 300; ++i) {
      std::u16string text = u"Item1234";
      // Zero to three parts follow the common beginning, so the comparison is decided late in the
      // text or not at all.
      for (int n = random() % 4; n-- > 0;) text += (*pieces)[random() % pieces->size()];
      texts.push_back(text);
      tree.add(parent, Relationship::Child, text, u"");
    }
    if (sortLater) parent.setSorted(true);
    // Stable, because the tree keeps equal texts in the order of adding and the expected list has
    // to do the same.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const auto& a, const auto& b) { return platform::TextCompare(a, b) < 0; });
    std::vector<std::u16string> shown;
    for (Node c = parent.child(); !c.isNothing(); c = c.next()) shown.push_back(c.text());
    EXPECT_EQ(shown, texts);
  }
}

// Thousands of children of one sorted parent, added, renamed and removed at random while its
// rows are shown or hidden: the order is always text first, then the order of adding, in the
// links and in the rows, however the children were stored and linked. The texts are plain IDs,
// keyed by rank, until one with an umlaut comes in the second half; from then on the collator's
// keys are used.
TEST_F(TreeNodes, ManySortedChildrenKeepTextOrderThroughAddsRenamesAndRemovals) {
  std::mt19937 random(5);
  Node top = AddChild(tree, Node(), "top");
  Node parent = AddChild(tree, top, "parent");
  parent.setSorted(true);
  parent.setExpanded(true);  // shown whenever top is expanded
  // Declared before the lambda, which reads the current step through its reference to decide when
  // umlauts may appear.
  int step = 0;
  auto text = [&] {
    // Only 700 different IDs for up to thousands of children, so equal texts are common and the
    // order of adding is tested throughout.
    const std::string id = "T" + std::to_string(random() % 700);
    return U((step >= 3000 && random() % 50 == 0 ? id + "\xC3\xA4" : id).c_str());
  };
  for (; step < 6000; ++step) {
    const unsigned action = random() % 10;
    // Below 50 children it always adds, which also keeps the modulo further down from dividing by
    // zero. Otherwise about six steps in ten add, two rename and two remove.
    if (parent.children() < 50 || action < 6) {
      tree.add(parent, Relationship::Child, text(), u"");
    } else {
      Node c = parent.child();
      // Skips at most children() - 1 siblings, so the walk cannot run off the end.
      for (unsigned skip = random() % parent.children(); skip-- > 0;) c = c.next();
      if (action < 8) {
        c.setText(text());
      } else {
        tree.remove(c.index());
      }
    }
    // Changes are made both while the rows are shown and while they are hidden, so the rows must
    // also be right after the children changed unseen.
    if (step % 700 == 699) top.setExpanded(!top.expanded());
    // The full comparison walks and sorts all children, so it runs only every 500 steps.
    if (step % 500 != 499) continue;
    std::vector<Node> children;
    for (Node c = parent.child(); !c.isNothing(); c = c.next()) children.push_back(c);
    ASSERT_EQ(static_cast<int32_t>(children.size()), parent.children());
    std::vector<Node> expected = children;
    // The index breaks ties because removals shift indexes but never swap two nodes.
    std::sort(expected.begin(), expected.end(), [](const Node& a, const Node& b) {
      const int c = platform::TextCompare(a.text(), b.text());
      return c != 0 ? c < 0 : a.index() < b.index();
    });
    // Compares the handles and not the texts, so two children with equal text in the wrong order
    // are noticed.
    ASSERT_TRUE(children == expected) << "step " << step;
    std::vector<Row> rows = tree.rows(0, tree.shownRowCount());
    // The rows of top and parent come before the children. With top closed, its row is the only
    // one and the loop below has nothing to check.
    ASSERT_EQ(rows.size(), top.expanded() ? children.size() + 2 : 1) << "step " << step;
    for (size_t i = 2; i < rows.size(); ++i) ASSERT_TRUE(rows[i].node == children[i - 2]);
  }
}

// Whether every child of parent stands below the next: by TextCompare, then the order of adding.
// Where the comparison is not transitive (ICU's, of some texts), that is all that sorted means.
bool InTextOrder(const Node& parent) {
  // Looks at neighbours only, so no or one child counts as ordered.
  for (Node c = parent.child(); !c.isNothing() && !c.next().isNothing(); c = c.next()) {
    const int compared = platform::TextCompare(c.text(), c.next().text());
    // Equal texts are in order only if the one added earlier comes first.
    if (compared > 0 || (compared == 0 && c.index() > c.next().index())) return false;
  }
  return true;
}

// Where the collator's keys and TextCompare disagree (ICU 72: an ignorable or variable character
// before combining marks), sorted children follow TextCompare, added in either order.
TEST(SortedSiblingsInLocales, FollowTextCompareWhereTheKeysDisagree) {
  struct Case {
    const char* locale;
    std::u16string first, second;  // in TextCompare's order
  } cases[] = {
      {"th_TH", u"\t", u"\t\u007F\u0308"},
      {"fr_CA", u"\u0130", u"\u0130\u0001\u0300"},
  };
  for (const Case& c : cases) {
    platform::testing::InLocale(c.locale, [&] {
      // Sorting first tests the insertion of single children; sorting afterwards tests the
      // reordering of existing ones.
      for (bool sortFirst : {true, false}) {
        TreeView tree{&ImageList::Standard()};
        Node parent = AddChild(tree, Node(), "parent");
        if (sortFirst) parent.setSorted(true);
        // The text that belongs second is added first, so the order of adding cannot give the
        // right result by chance.
        tree.add(parent, Relationship::Child, c.second, u"");
        tree.add(parent, Relationship::Child, c.first, u"");
        if (!sortFirst) parent.setSorted(true);
        EXPECT_TRUE(parent.child().text() == c.first) << c.locale;
      }
    });
  }
}

// In every collation locale, a sorted parent's children added, renamed and removed at random
// stand in TextCompare's order, in the links and in the rows: plain IDs first, then a few texts
// followed by characters that weigh little, where keys and TextCompare may disagree.
TEST(SortedSiblingsInLocales, FollowTextCompareInEveryLocale) {
  static const std::vector<std::u16string> pieces = {u"a",      u"A",      u"\u0130",    u"ch",
                                                     u"\u00e4", u"ss",     u"1",         u"\t",
                                                     u"\u0E01", u"\u30A2", u"\U0001F600"};
  // Characters that weigh little or nothing: ignorable, variable, combining marks.
  static const std::vector<std::u16string> light = {u"\t",     u" ",      u"-",      u"\u0001",
                                                    u"\u007F", u"\u00AD", u"\u0300", u"\u0301",
                                                    u"\u0308", u"\u0327", u"\u0E48", u"a"};
  std::mt19937 rng(20270103);
  for (const std::string& locale : platform::testing::CollationLocales()) {
    // Each locale has its own seed, so the number of random values one locale uses does not change
    // the texts of the next.
    const unsigned seed = rng();
    platform::testing::InLocale(locale, [&] {
      std::mt19937 local(seed);
      TreeView tree{&ImageList::Standard()};
      Node parent = AddChild(tree, Node(), "parent");
      parent.setSorted(true);
      // Only three beginnings per locale, so many texts differ just in the light characters after
      // them.
      const std::u16string bases[] = {pieces[local() % pieces.size()],
                                      pieces[local() % pieces.size()], u"a\u00e4"};
      auto text = [&](int step) {
        // The first 40 steps give Item followed by up to three copies of one character, such as
        // Item111, before any text with accents or combining marks can appear.
        if (step < 40) return u"Item" + std::u16string(local() % 4, u"a1."[local() % 3]);
        std::u16string t = bases[local() % 3];
        for (int k = static_cast<int>(local() % 4); k > 0; --k) t += light[local() % light.size()];
        return t;
      };
      for (int step = 0; step < 160; ++step) {
        const unsigned action = local() % 10;
        // Always adds below 20 children, so a removal never empties the parent and the modulo
        // below has a divisor.
        if (parent.children() < 20 || action < 6) {
          tree.add(parent, Relationship::Child, text(step), u"");
        } else {
          Node c = parent.child();
          for (unsigned skip = local() % parent.children(); skip-- > 0;) c = c.next();
          if (action < 8) {
            c.setText(text(step));
          } else {
            tree.remove(c.index());
          }
        }
        // The parent starts closed and changes over every 30 steps, so the checks meet it both
        // open and closed.
        if (step % 30 == 29) parent.setExpanded(!parent.expanded());
        if (step % 20 != 19) continue;
        // Checked pair by pair and not against a sorted copy, because std::sort requires a
        // transitive comparison.
        ASSERT_TRUE(InTextOrder(parent)) << "locale \"" << locale << "\", step " << step;
        const std::vector<Row> rows = tree.rows(0, tree.shownRowCount());
        Node c = parent.child();
        // Row 0 is the parent. When it is closed there are no further rows and only the links are
        // checked.
        for (size_t i = 1; i < rows.size(); ++i, c = c.next()) ASSERT_TRUE(rows[i].node == c);
      }
    });
  }
}

TEST_F(TreeNodes, SortingLaterReordersTheChildrenWithTheirSubtrees) {
  Node top = AddChild(tree, Node(), "top");
  // Each child gets a leaf of its own, so a reordering that left subtrees behind would show in the
  // rows.
  for (const char* text : {"c", "a", "b"}) AddChild(tree, AddChild(tree, top, text), "leaf");
  top.setExpanded(true);
  top.child().setExpanded(true);  // c
  EXPECT_THAT(RowTexts(tree), ElementsAre("top", "c", "leaf", "a", "b"));
  // The open state moves along with the node: c is now last and still shows its leaf.
  top.setSorted(true);
  EXPECT_THAT(ChildTexts(tree, top), ElementsAre("a", "b", "c"));
  EXPECT_THAT(RowTexts(tree), ElementsAre("top", "a", "b", "c", "leaf"));
  // Switching the flag off keeps the order reached so far and only ends the sorting: "0" would
  // come first by text but is appended.
  top.setSorted(false);
  AddChild(tree, top, "0");
  EXPECT_THAT(ChildTexts(tree, top), ElementsAre("a", "b", "c", "0"));
}

TEST_F(TreeNodes, ImagesAreKeysOfTheList) {
  Node n = tree.add(Node(), Relationship::Last, u"n", u"imgI4_0", u"imgI4_0");
  // The getter returns the key in the spelling of the list, not the one passed here.
  n.setExpandedImage(u"imgordnerauf_1");  // keys ignore letter case
  EXPECT_EQ(n.image(), u"imgI4_0");
  EXPECT_EQ(n.selectedImage(), u"imgI4_0");
  EXPECT_EQ(n.expandedImage(), u"imgOrdnerAuf_1");
  // Near misses: keys must match in full, so a beginning of a key or a leading space is not
  // accepted.
  for (const char* key : {"imgI4_3", "img", "imgMVBit", " imgI4_0"}) {
    EXPECT_TRUE(FailsWith([&] { n.setImage(U(key)); }, platform::err::kElementNotFound,
                          u"Element not found"));
    EXPECT_TRUE(FailsWith([&] { tree.add(n, Relationship::Child, u"x", U(key)); },
                          platform::err::kElementNotFound));
  }
  // A refused key changes nothing: the old picture stays, and the failed additions left no node
  // behind.
  EXPECT_EQ(n.image(), u"imgI4_0");
  EXPECT_EQ(tree.count(), 1);

  // Without an image list no key can be found, but an empty key asks for no picture and still
  // works.
  TreeView bare(nullptr);
  EXPECT_TRUE(FailsWith([&] { bare.add(Node(), Relationship::Last, u"x", u"imgI4_0"); },
                        platform::err::kElementNotFound));
  EXPECT_NO_THROW(bare.add(Node(), Relationship::Last, u"x", u""));
}

TEST_F(TreeNodes, NoneAndDeletedNodesFailInsteadOfCrashing) {
  // A handle that never had a node fails with another error than one whose node was removed.
  Node none;
  EXPECT_TRUE(FailsWith([&] { none.text(); }, platform::err::kObjectNotSet));
  EXPECT_TRUE(FailsWith([&] { none.index(); }, platform::err::kObjectNotSet));
  EXPECT_TRUE(FailsWith([&] { tree.rowOf(none); }, platform::err::kObjectNotSet));

  Node parent = AddChild(tree, Node(), "p");
  Node child = AddChild(tree, parent, "c");
  Node keeper = AddChild(tree, Node(), "k");
  // Removing the parent takes the child with it, so both handles are dead in the calls below.
  tree.remove(parent.index());
  const std::function<void()> uses[] = {
      [&] { child.text(); },
      [&] { child.setText(u"x"); },
      [&] { child.index(); },
      [&] { child.parent(); },
      [&] { child.fullPath(); },
      [&] { child.setImage(u"imgI1_0"); },
      [&] { child.setExpanded(true); },
      [&] { parent.setSorted(true); },
      [&] { tree.add(parent, Relationship::Child, u"x", u""); },
      [&] { tree.setSelectedItem(child); },
  };
  // Reading, changing, adding below and selecting must each refuse a dead handle.
  for (const auto& use : uses) EXPECT_TRUE(FailsWith(use, err::kControlDeleted));
  // The keeper moved from index 3 to 1, and its handle followed.
  EXPECT_EQ(keeper.index(), 1);

  // A live node of another tree cannot serve as the relative of a new one. It is not deleted, so
  // the error is a different one.
  TreeView other(&ImageList::Standard());
  EXPECT_TRUE(FailsWith([&] { other.add(keeper, Relationship::Child, u"x", u""); },
                        platform::err::kElementNotFound));

  Node survivor;
  {
    // The tree ends with this block while the handle lives on, so the handle has to notice that
    // its tree is gone.
    TreeView gone(nullptr);
    survivor = gone.add(Node(), Relationship::Last, u"x", u"");
  }
  EXPECT_TRUE(FailsWith([&] { survivor.text(); }, err::kControlDeleted));
  tree.clear();
  EXPECT_TRUE(FailsWith([&] { keeper.text(); }, err::kControlDeleted));
  EXPECT_EQ(tree.count(), 0);
}

TEST_F(TreeNodes, HandlesCompareAndTravelThroughObjects) {
  Node a = AddChild(tree, Node(), "a");
  Node b = AddChild(tree, Node(), "b");
  EXPECT_TRUE(a == tree.item(1));
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(Node() == Node());
  // A handle survives the trip through a plain object and still compares equal. A null object
  // gives the empty Node, and an object of another kind is refused.
  EXPECT_TRUE(Node::fromObject(a.toObject()) == a);
  EXPECT_TRUE(Node::fromObject(nullptr).isNothing());
  EXPECT_TRUE(FailsWith([&] { Node::fromObject(std::make_shared<platform::Object>()); },
                        platform::err::kTypeMismatch));
  auto tag = std::make_shared<platform::Object>();
  a.setTag(tag);
  EXPECT_EQ(a.tag(), tag);
}

TEST_F(TreeNodes, IterationVisitsEveryNodeOnceEvenWhileRemoving) {
  Node top = AddChild(tree, Node(), "top");
  for (int i = 0; i < 5; ++i) AddChild(tree, top, std::to_string(i).c_str());
  std::vector<std::string> seen;
  for (Node n : tree) {
    seen.push_back(S(n.text()));
    // At "1", index 3, this removes index 4. "3" then slides from 5 to 4 and must still be
    // visited, exactly once.
    if (n.text() == u"1") tree.remove(n.index() + 1);  // "2", not yet reached
  }
  EXPECT_THAT(seen, ElementsAre("top", "0", "1", "3", "4"));
}

TEST_F(TreeNodes, TreeOrderIsTheRowsWithEveryFolderOpen) {
  Node b = AddChild(tree, Node(), "b");
  Node a = AddChild(tree, Node(), "a");
  b.setSorted(true);
  for (const char* text : {"y", "x", "z"}) AddChild(tree, b, text);
  AddChild(tree, AddChild(tree, a, "a1"), "a11");
  AddChild(tree, a, "a2");
  // The walk ignores which nodes are open, so the rows match it only when nothing is closed.
  for (Node n : tree) n.setExpanded(true);
  std::vector<std::string> walked;
  tree.forEachInTreeOrder([&](const Node& node, std::u16string_view text) {
    // The text handed to the visitor must be that of the node handed over with it.
    EXPECT_EQ(node.text(), text);
    walked.push_back(S(std::u16string(text)));
  });
  EXPECT_EQ(walked, RowTexts(tree));
  EXPECT_THAT(walked, ElementsAre("b", "x", "y", "z", "a", "a1", "a11", "a2"));

  walked.clear();  // a visit that removes its node ends the walk instead of going on from it
  tree.forEachInTreeOrder([&](const Node& node, std::u16string_view text) {
    walked.push_back(S(std::u16string(text)));
    // z and the whole of a are never reached, because the walk has lost its place once y is gone.
    if (text == u"y") tree.remove(node.index());
  });
  EXPECT_THAT(walked, ElementsAre("b", "x", "y"));
  tree.clear();
  // An empty tree must not call the visitor at all.
  tree.forEachInTreeOrder([&](const Node&, std::u16string_view) { ADD_FAILURE(); });
}

TEST_F(TreeNodes, AChainOfAHundredThousandLevels) {
  // Deep enough that a recursion of one call per level would be likely to exhaust the stack in
  // paths, expanding, collapsing or removal.
  constexpr int kDepth = 100000;
  Node n = AddChild(tree, Node(), "n");
  Node top = n;
  for (int i = 1; i < kDepth; ++i) n = tree.add(n, Relationship::Child, u"n", u"");
  EXPECT_EQ(n.depth(), kDepth - 1);
  // 100000 letters and 99999 separators between them make 199999 characters.
  EXPECT_EQ(n.fullPath().size(), size_t(2 * kDepth - 1));
  for (Node x = top; !x.isNothing(); x = x.child()) x.setExpanded(true);
  EXPECT_EQ(tree.shownRowCount(), kDepth);
  // Five rows are asked for from the last one on, and the result is cut to the one that exists.
  std::vector<Row> last = tree.rows(kDepth - 1, 5);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].depth, kDepth - 1);
  // Each level is indented, so the view has to be very wide for the deepest row to lie inside it.
  tree.setWidth(1e8f);
  tree.setHeight(2400);
  tree.setSelectedItem(n);
  // Measured from the row now at the top, so it holds wherever the view is scrolled to; the extra
  // 1 puts the point inside the row and not on its edge.
  float y = kRowHeight * (tree.rowOf(n) - tree.topRow()) + 1;
  EXPECT_TRUE(tree.hitTest(last[0].pictureLeft, y) == n);
  EXPECT_TRUE(tree.hitTest(last[0].pictureLeft - 210.0f, y).isNothing());
  top.setExpanded(false);
  EXPECT_EQ(tree.shownRowCount(), 1);
  // Removes the other 99999 nodes in one call and leaves top without children.
  tree.remove(top.child().index());
  EXPECT_EQ(tree.count(), 1);
  EXPECT_EQ(top.children(), 0);
}

// Random changes, checked against the rows and indexes read back through the node links.
TEST_F(TreeNodes, RandomChangesKeepRowsAndIndexesConsistent) {
  std::mt19937 random(7);
  std::vector<Node> added;  // every node ever added, in the order of adding
  // May return a node removed long ago. That is intended: such a step has to fail cleanly and
  // leave the tree consistent.
  auto pick = [&] { return added[random() % added.size()]; };
  for (int step = 0; step < 3000; ++step) {
    int action = static_cast<int>(random() % 10);
    // The first two conditions force an addition when there is nothing to change, and pick would
    // divide by zero while nothing was ever added.
    if (added.empty() || tree.count() == 0 || action < 5) {
      // The empty tree is tested first, so pick is not called before the first node exists.
      // Otherwise about one addition in eight goes to the top level.
      Node relative = tree.count() == 0 || random() % 8 == 0 ? Node() : pick();
      try {
        auto rel = static_cast<Relationship>(random() % 5);
        added.push_back(tree.add(relative, rel, U(std::to_string(random() % 50).c_str()), u""));
      } catch (const platform::ComError& e) {
        // A dead relative is the one accepted reason for a failure, and the failed addition is not
        // recorded.
        EXPECT_EQ(e.number(), err::kControlDeleted);
      }
      continue;
    }
    Node n = pick();
    try {
      if (action == 5) tree.remove(n.index());
      if (action == 6) n.setExpanded(!n.expanded());
      if (action == 7) n.setSorted(!n.sorted());
      if (action == 8) n.setText(U(std::to_string(random() % 50).c_str()));
      // Concerns the top level only and ignores the picked node, so it works even if that one is
      // dead.
      if (action == 9) tree.setSorted(!tree.sorted());
    } catch (const platform::ComError& e) {
      EXPECT_EQ(e.number(), err::kControlDeleted);
    }
    // The shown rows are the preorder of the nodes whose ancestors are expanded.
    std::vector<Node> expected;
    if (tree.count()) {
      // Index 1 is the oldest node left, which can stand anywhere in the tree, so the walk climbs
      // to the top level first and then goes to the first sibling.
      Node first = tree.item(1);
      while (!first.parent().isNothing()) first = first.parent();
      // An explicit stack gives the preorder: the next sibling is pushed before the child, so the
      // child and all below it come out first.
      std::vector<Node> pending{first.firstSibling()};
      while (!pending.empty()) {
        Node x = pending.back();
        pending.pop_back();
        // Missing siblings and children are pushed as empty handles and dropped here.
        if (x.isNothing()) continue;
        expected.push_back(x);
        Node next = x.next();
        // Top-level nodes have no parent to ask, so the tree's own flag decides for them.
        bool sorted = x.parent().isNothing() ? tree.sorted() : x.parent().sorted();
        if (sorted && !next.isNothing()) {
          ASSERT_LE(platform::TextCompare(x.text(), next.text()), 0) << "step " << step;
        }
        pending.push_back(next);
        if (x.expanded()) pending.push_back(x.child());
      }
    }
    std::vector<Row> rows = tree.rows(0, tree.shownRowCount());
    ASSERT_EQ(rows.size(), expected.size()) << "step " << step;
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_TRUE(rows[i].node == expected[i]) << "step " << step << " row " << i;
      ASSERT_EQ(rows[i].depth, expected[i].depth());
      // rowOf must be the inverse of rows: the node in row i reports i.
      ASSERT_EQ(tree.rowOf(expected[i]), static_cast<int32_t>(i));
    }
    int32_t index = 0;
    // Iterating must give the indexes 1, 2, 3 and so on without a gap, and the last one must equal
    // the count.
    for (Node x : tree) ASSERT_EQ(x.index(), ++index);
    ASSERT_EQ(index, tree.count());
  }
}

}  // namespace
}  // namespace widgets
