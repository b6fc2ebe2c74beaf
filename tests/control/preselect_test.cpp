// Tests of the pre-selection of the host's items after a read.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "control/TestAccess.h"

namespace {

using Access = OPCItemBrowserTestAccess;
using platform::Variant;
using widgets::Node;

// Srv
//   F1: i1, i2, i3
//   F2: j1, j2, j3
// States() lists Srv F1 i1 i2 i3 F2 j1 j2 j3.
class PreselectTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    Build();
  }

  // Separate from SetUp so that a test can change CompareField and build again; AddItem picks the
  // dictionary key when an item is entered.
  void Build() {
    root = Access::MakeRoot(*ctl, u"Srv");
    for (const char16_t* folder : {u"F1", u"F2"}) {
      Node nod = Access::AddFolder(*ctl, root, folder);
      for (int i = 1; i <= 3; ++i) {
        std::u16string leaf =
            (folder == std::u16string(u"F1") ? u"i" : u"j") + platform::FromUtf8(std::to_string(i));
        // The name joins folder and leaf with U+00FF and the ID joins them with a dot, so an ID
        // never passes for a name.
        std::u16string path = std::u16string(folder) + u"\u00ff" + leaf;
        Access::AddItem(*ctl, nod, leaf, Info(std::u16string(folder) + u"." + leaf, path));
      }
    }
  }

  // Selects the host items whose keys are given, in row 0 (IDs) or row 1 (names).
  bool Preselect(const std::vector<std::u16string>& keys, int row = 0) {
    std::vector<std::vector<Variant>> columns;
    for (const std::u16string& key : keys) {
      // Only the key row is filled. The pre-selection looks items up by key, so the other five
      // cells may stay empty.
      std::vector<Variant> column(6, Variant(u""));
      column[row] = Variant(key);
      columns.push_back(column);
    }
    ctl->put_Data(HostTable(columns));
    return Access::SelectExistsItems(*ctl);
  }

  Node root;
};

TEST_F(PreselectTest, TicksTheHostsItemsAndRecomputesTheirFolders) {
  EXPECT_TRUE(Preselect({u"F1.i1", u"F1.i2", u"F1.i3", u"F2.j2"}));
  // One digit per node: 0 is unticked, 1 ticked, 2 partly ticked. F1 has 111 below it and becomes
  // 1, F2 has 010 and becomes 2, and the root above both becomes 2.
  EXPECT_EQ(States(), "211112010");
  EXPECT_TRUE(Boxes().empty());
  // Ticks set by the control itself are not reported to the host as changes.
  EXPECT_EQ(site.changes(), 0);
}

TEST_F(PreselectTest, TwoFoldersMakeTwoProgressSteps) {
  EXPECT_TRUE(Preselect({u"F1.i1", u"F1.i2", u"F1.i3", u"F2.j1", u"F2.j2"}));
  // The bar counts the distinct folders to recompute, not the five ticked items.
  EXPECT_EQ(ctl->pgs().max(), 2);
  EXPECT_EQ(ctl->pgs().value(), 2);
  EXPECT_EQ(States(), "211112110");
}

TEST_F(PreselectTest, KeysInOtherLetterCaseAndUnknownKeysAreSkippedSilently) {
  EXPECT_TRUE(Preselect({u"f1.i1", u"F1.I2", u"F9.x", u""}));
  EXPECT_EQ(States(), "000000000");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PreselectTest, AnItemShownAtSeveralPlacesIsTickedAtEach) {
  Node f2 = root.child().next();
  // The second node is entered under the same ID, so one host key leads to nodes in two folders.
  // Both folders must be recomputed, which also makes two progress steps from a single key.
  Access::AddItem(*ctl, f2, u"i1", Info(u"F1.i1", u"F2\u00ffi1"));
  EXPECT_TRUE(Preselect({u"F1.i1"}));
  EXPECT_EQ(States(), "2210020001");
  EXPECT_EQ(ctl->pgs().max(), 2);
}

TEST_F(PreselectTest, ADuplicateKeyTicksOnceAndCountsInOneGroup) {
  EXPECT_TRUE(Preselect({u"F2.j3", u"F2.j3"}));
  EXPECT_EQ(States(), "200002001");
  // The repeated key leads to the same node and must not toggle it back or count its folder twice.
  EXPECT_EQ(ctl->pgs().max(), 1);
}

TEST_F(PreselectTest, WithoutATableNothingIsTickedAndOnlyTheBarIsZeroed) {
  // Gives the bar a known maximum and a value above zero, so that resetting the value and leaving
  // the maximum alone can both be seen.
  ctl->put_MaxCount(7);
  ctl->ValueChanged();
  for (const Variant& data : {Variant(), Variant(u"F1.i1"), Variant::Int32(0)}) {
    ctl->put_Data(data);
    EXPECT_TRUE(Access::SelectExistsItems(*ctl));
    EXPECT_EQ(ctl->pgs().max(), 7);
    EXPECT_EQ(ctl->pgs().value(), 0);
  }
  EXPECT_EQ(States(), "000000000");
}

TEST_F(PreselectTest, NamesAreTheKeysForEItemName) {
  ctl->put_CompareField(eItemName);
  // The items entered by SetUp are keyed by ID, so the tree is built anew under the names.
  Build();
  // "F1.i1" is an ID and finds nothing among the names; only the second key ticks a node.
  EXPECT_TRUE(Preselect({u"F1.i1", u"F2\u00ffj1"}, 1));
  EXPECT_EQ(States(), "200002100");
}

TEST_F(PreselectTest, AFlatNamespaceRecomputesTheRoot) {
  // The items hang directly below the root, which is then the folder to recompute.
  root = Access::MakeRoot(*ctl, u"Flat");
  for (const char16_t* id : {u"x", u"y"}) Access::AddItem(*ctl, root, id, Info(id, id));
  EXPECT_TRUE(Preselect({u"x"}));
  EXPECT_EQ(States(), "210");
  EXPECT_TRUE(Preselect({u"y"}));
  // A further pre-selection adds to the ticks already there: x stays ticked, and with y the root
  // becomes 1.
  EXPECT_EQ(States(), "111");
}

TEST_F(PreselectTest, ATableWithoutTheKeyRowFailsWithItsMessage) {
  // A plain list has no rows and columns, so reaching for the key row raises error 9.
  ctl->put_Data(Variant(platform::SafeArray::Vector({Variant(u"F1.i1")})));
  EXPECT_FALSE(Access::SelectExistsItems(*ctl));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"SelectExistsItems|9   Subscript out of range|OK"}));
}

TEST_F(PreselectTest, ItemsTickedBeforeAFailureStayTickedWithTheirFoldersUnchanged) {
  // The second column has an array where its key should be, which cannot be looked up.
  ctl->put_Data(HostTable({{Variant(u"F1.i1")}, {Variant(platform::SafeArray::Vector({}))}}));
  EXPECT_FALSE(Access::SelectExistsItems(*ctl));
  EXPECT_EQ(
      Boxes(),
      (std::vector<std::string>{"SelectExistsItems|5   Invalid procedure call or argument|OK"}));
  // All items are ticked before the folders are recomputed. The failure falls in between, so i1 is
  // 1 while F1 and the root are still 0.
  EXPECT_EQ(States(), "001000000");
}

// Folders whose names contain the separator: "a.b" and "a" / "b" give the same path prefix
// "R.a.b." to their items, but are two folders, and both are recomputed.
TEST_F(PreselectTest, FoldersAreGroupedByNodeEvenWhenNamesContainTheSeparator) {
  ctl->put_Separator('.');
  root = Access::MakeRoot(*ctl, u"R");
  Node dotted = Access::AddFolder(*ctl, root, u"a.b");
  Node a = Access::AddFolder(*ctl, root, u"a");
  Node b = Access::AddFolder(*ctl, a, u"b");
  Access::AddItem(*ctl, dotted, u"x", Info(u"1", u"a.b.x"));
  Access::AddItem(*ctl, b, u"y", Info(u"2", u"a.b.y"));
  // Nodes are numbered from 1 in the order of adding, so 5 is x and 6 is y. Both asserts make sure
  // the two paths really share their prefix.
  ASSERT_EQ(ctl->tvw().item(5).fullPath().substr(0, 6), u"R.a.b.");
  ASSERT_EQ(ctl->tvw().item(6).fullPath().substr(0, 6), u"R.a.b.");
  EXPECT_TRUE(Preselect({u"1", u"2"}));
  EXPECT_EQ(States(), "111111");
  EXPECT_EQ(ctl->pgs().max(), 2);
}

// Random trees: afterwards every folder above a ticked item has the state of its children by
// the three-state rule, and there is one progress step per distinct parent.
TEST_F(PreselectTest, EveryFolderEndsWithTheStateItsChildrenGiveIt) {
  // The fixed seed makes each run build the same trees, so a failing round can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    root = Access::MakeRoot(*ctl, u"Srv");
    std::vector<Node> folders{root};
    std::vector<std::u16string> ids;
    for (int n = 0; n < 300; ++n) {
      // Any earlier folder can be the parent, so folders nest to varying depths and some stay
      // empty.
      Node parent = folders[random() % folders.size()];
      std::u16string id = platform::FromUtf8(std::to_string(n));
      if (random() % 3 == 0) {
        folders.push_back(Access::AddFolder(*ctl, parent, id));
      } else {
        Access::AddItem(*ctl, parent, id, Info(id, id));
        ids.push_back(id);
      }
    }
    std::vector<std::u16string> held;
    std::map<int32_t, int> parents;
    for (const std::u16string& id : ids) {
      if (random() % 2 != 0) continue;
      held.push_back(id);
      // Keyed by the parent's node index, so several ticked items in one folder count once.
      parents[Access::ItemNodes(*ctl).find(Variant(id))->parent().index()] = 1;
    }
    // There are at most 301 folders, so a maximum of 1000 left in place cannot be mistaken for the
    // expected count.
    ctl->put_MaxCount(1000);
    ASSERT_TRUE(Preselect(held));
    if (!held.empty()) {
      EXPECT_EQ(ctl->pgs().max(), static_cast<int32_t>(parents.size()));
    }
    for (const Node& folder : folders) {
      // An empty folder has no children to take a state from and stays 0, which also keeps the
      // folders above it from becoming 1.
      if (folder.children() == 0) {
        EXPECT_EQ(State(folder), '0');
        continue;
      }
      std::string children;
      for (Node child = folder.child(); !child.isNothing(); child = child.next()) {
        children += State(child);
      }
      // All children 1 gives 1 and all 0 gives 0; anything else gives 2. A single child in state 2
      // is therefore enough, so "2" and "10" both give 2.
      char expected = children.find_first_not_of('1') == std::string::npos   ? '1'
                      : children.find_first_not_of('0') == std::string::npos ? '0'
                                                                             : '2';
      EXPECT_EQ(State(folder), expected) << "round " << round << ", children " << children;
    }
  }
}

}  // namespace
