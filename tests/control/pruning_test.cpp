// Tests of the pruning of empty folders.
#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "control/ControlFixture.h"
#include "control/TestAccess.h"

namespace {

using Access = OPCItemBrowserTestAccess;
using widgets::Node;

class PruningTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    root = Access::MakeRoot(*ctl, u"Srv");
  }

  // A chain of folders "L1" / "L2" / ... below the node; returns the lowest.
  Node Chain(Node top, int levels) {
    for (int i = 1; i <= levels; ++i) {
      top = Access::AddFolder(*ctl, top, u"L" + platform::FromUtf8(std::to_string(i)));
    }
    return top;
  }
  Node Item(const Node& parent, const std::u16string& id) {
    return Access::AddItem(*ctl, parent, id, Info(id, id));
  }

  // The texts of all nodes in index order, joined by blanks.
  std::string Texts() const {
    std::string out;
    for (Node node : ctl->tvw()) out += (out.empty() ? "" : " ") + platform::ToUtf8(node.text());
    return out;
  }

  Node root;
};

TEST_F(PruningTest, FoldersOnTheWayToAnItemStayAndEmptyBranchesGo) {
  Node a = Access::AddFolder(*ctl, root, u"A");
  Access::AddFolder(*ctl, a, u"A1");
  Node b = Access::AddFolder(*ctl, root, u"B");
  Node b1 = Access::AddFolder(*ctl, b, u"B1");
  Item(Chain(b1, 3), u"deep");
  Access::AddFolder(*ctl, b, u"B2");
  Item(root, u"top");
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(Texts(), "Srv B B1 L1 L2 L3 deep top");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PruningTest, EachPassRemovesOnlyTheFoldersEmptyWhenItStarts) {
  Node a = Access::AddFolder(*ctl, root, u"A");
  Access::AddFolder(*ctl, a, u"A1");
  Item(root, u"x");
  Access::SetMaxPrunePass(*ctl, 0);
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(Texts(), "Srv A x");
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(Texts(), "Srv x");
}

TEST_F(PruningTest, TenPassesLeaveTheTopOfElevenEmptyLevels) {
  Chain(root, 11);
  Item(root, u"x");
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(Texts(), "Srv L1 x");
}

TEST_F(PruningTest, ANamespaceWithoutAShownItemEndsWithTheRootAlone) {
  Chain(root, 10);
  Chain(Access::AddFolder(*ctl, root, u"B"), 4);
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(Texts(), "Srv");
}

TEST_F(PruningTest, ItemsStayWhateverTheyHoldOrLookLike) {
  Node item = Item(root, u"x");
  ctl->tvw().add(item, widgets::Relationship::Child, u"under", u"imgOrdnerZu_0");
  Item(Chain(root, 1), u"y");
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(Texts(), "Srv x L1 y");  // "under" is an empty folder below an item: it goes
}

TEST_F(PruningTest, ARootWithoutChildrenIsDoneAtOnce) {
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(Texts(), "Srv");
}

// Nodes whose Index is above 32767 are removed by that Index like any other.
TEST_F(PruningTest, LargeTreesPruneBeyondTheSixteenBitIndexes) {
  Node full = Access::AddFolder(*ctl, root, u"Full");
  for (int i = 0; i < 40000; ++i) Item(full, u"i" + platform::FromUtf8(std::to_string(i)));
  Chain(root, 2);
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ctl->tvw().count(), 40002);
}

TEST_F(PruningTest, AChainAHundredThousandLevelsDeepIsWalkedWithoutRecursion) {
  Chain(root, 100000);
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(ctl->tvw().count(), 1 + 100000 - 10);
  Item(ctl->tvw().item(ctl->tvw().count()), u"x");  // below the lowest folder left
  EXPECT_TRUE(Access::RemoveAllEmptyNodes(*ctl));
  EXPECT_EQ(ctl->tvw().count(), 1 + 100000 - 10 + 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PruningTest, WithoutARootPruningFailsWithTheDescriptionAlone) {
  auto fresh = MakeControl();
  EXPECT_FALSE(Access::RemoveAllEmptyNodes(*fresh));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "RemoveAllEmptyNodes|Object variable or With block variable not set|OK"}));
}

// The passes as plainly as they can be written: each pass removes every node but the root that
// has no children and a folder's picture.
void PlainPasses(OPCItemBrowser& c, const Node& root, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    std::vector<Node> empty;
    for (Node n : c.tvw()) {
      if (n.children() == 0 && !(n == root) && n.image().starts_with(u"imgOrdner")) {
        empty.push_back(n);
      }
    }
    for (const Node& n : empty) c.tvw().remove(n.index());
  }
}

// Every node in index order with its parent's text.
std::vector<std::string> Shape(const OPCItemBrowser& c) {
  std::vector<std::string> out;
  for (Node n : c.tvw()) {
    const Node parent = n.parent();
    out.push_back(platform::ToUtf8((parent.isNothing() ? u"-" : parent.text()) + u">" + n.text()));
  }
  return out;
}

// Random trees: folders and items below folders and items, chains deeper than the passes, a
// highlighted and an expanded node or none, each pruned with a random number of passes.
TEST_F(PruningTest, TheWalkLeavesWhatThePlainPassesLeaveOnRandomTrees) {
  std::mt19937 rng(20261224);
  const int passChoices[] = {0, 1, 2, 3, 9, 10, 11, 12};
  for (int trial = 0; trial < 3000; ++trial) {
    const int nodes = std::uniform_int_distribution<int>(0, 40)(rng);
    const int passes = passChoices[rng() % std::size(passChoices)];
    std::vector<std::pair<int, bool>> shape;  // parent (-1: the root) and whether an item
    for (int i = 0; i < nodes; ++i) {
      // Mostly below one of the last few nodes, so that long chains of folders occur.
      const int recent =
          i == 0 ? 0 : std::uniform_int_distribution<int>(0, std::min(i - 1, 3))(rng);
      const int parent = rng() % 3 == 0 ? static_cast<int>(rng() % (i + 1)) - 1 : i - 1 - recent;
      shape.emplace_back(std::max(parent, -1), rng() % 5 == 0);
    }
    const bool highlight = rng() % 2 == 0;
    std::vector<std::vector<std::string>> results;
    for (bool plain : {false, true}) {
      auto c = MakeControl();
      Node top = Access::MakeRoot(*c, u"Srv");
      top.setExpanded(true);
      std::vector<Node> made;
      for (size_t i = 0; i < shape.size(); ++i) {
        const Node parent = shape[i].first < 0 ? top : made[shape[i].first];
        const std::u16string text = u"n" + platform::FromUtf8(std::to_string(i));
        made.push_back(shape[i].second ? Access::AddItem(*c, parent, text, Info(text, text))
                                       : Access::AddFolder(*c, parent, text));
        if (i % 4 == 0) made.back().setExpanded(true);
      }
      if (highlight && !made.empty()) c->tvw().setSelectedItem(made[made.size() / 2]);
      if (plain) {
        PlainPasses(*c, top, passes);
      } else {
        Access::SetMaxPrunePass(*c, passes - 1);
        EXPECT_TRUE(Access::RemoveAllEmptyNodes(*c));
      }
      std::vector<std::string> result = Shape(*c);
      const Node selected = c->tvw().selectedItem();
      result.push_back(selected.isNothing() ? "none" : platform::ToUtf8(selected.text()));
      result.push_back(std::to_string(c->tvw().shownRowCount()));
      results.push_back(std::move(result));
    }
    ASSERT_EQ(results[0], results[1]) << "trial " << trial << ", " << passes << " passes";
  }
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
