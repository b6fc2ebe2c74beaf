// Tests of generated namespaces: ProgIDs, sizes, names, item IDs and deep namespaces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/GeneratedNamespace.h"
#include "automation/TestServers.h"
#include "platform/FailsWith.h"

namespace automation {
namespace {

using platform::testing::FailsWith;
using ::testing::ElementsAre;
using testing::Listed;

// The numbers after the prefix are depth, fanout and items, with an optional share of system items
// in percent that reads as 0 when left out: Sim.Gen.2.5.10.20 gives depth 2, fanout 5, 10 items
// and 20 percent. The flat form has no depth or fanout, so both stay 0. A missing, extra, empty or
// non-numeric part gives no parameters, and neither does a number too large for 32 bits.
TEST(Generated, ProgIDsGiveTheParameters) {
  struct Case {
    std::u16string progID;
    std::optional<GeneratedParams> params;
  };
  const Case cases[] = {
      {u"Sim.Gen.3.10.1000", GeneratedParams{false, 3, 10, 1000, 0}},
      {u"sim.gen.2.5.10.20", GeneratedParams{false, 2, 5, 10, 20}},
      {u"Sim.GenFlat.100", GeneratedParams{true, 0, 0, 100, 0}},
      {u"Sim.GenFlat.100.5", GeneratedParams{true, 0, 0, 100, 5}},
      {u"Sim.Gen.1.2", std::nullopt},
      {u"Sim.Gen.1.2.3.4.5", std::nullopt},
      {u"Sim.Gen.a.2.3", std::nullopt},
      {u"Sim.Gen.1..3", std::nullopt},
      {u"Sim.Gen.1.2.3.", std::nullopt},
      {u"Sim.Gen.1.2.99999999999", std::nullopt},
      {u"Sim.GenFlat.1.2.3", std::nullopt},
      {u"Sim.Generic.1.2.3", std::nullopt},
  };
  for (const Case& c : cases) {
    auto p = ParseGeneratedProgID(c.progID);
    // The assertion ends the test on a mismatch, so below it both optionals are filled or both are
    // empty and can be dereferenced together.
    ASSERT_EQ(p.has_value(), c.params.has_value()) << platform::ToUtf8(c.progID);
    if (!p) continue;
    EXPECT_EQ(p->flat, c.params->flat);
    EXPECT_EQ(p->depth, c.params->depth);
    EXPECT_EQ(p->fanout, c.params->fanout);
    EXPECT_EQ(p->items, c.params->items);
    EXPECT_EQ(p->systemPercent, c.params->systemPercent);
  }
}

// The leaf count is fanout to the power of depth, times the items: 10 * 10 * 10 folders with 1000
// items make 1,000,000. At depth 0 the root holds the items itself, and a fanout of 0 likewise
// leaves just one set, 4 leaves in the fourth case.
TEST(Generated, SizesFollowTheParameters) {
  const std::pair<GeneratedParams, uint64_t> cases[] = {
      {{false, 3, 10, 1000, 0}, 1'000'000},
      {{true, 0, 0, 1000, 0}, 1000},
      {{false, 0, 5, 7, 0}, 7},
      {{false, 2, 0, 4, 0}, 4},
      {{false, 2, 3, 0, 0}, 0},
      {{false, 6, 1, 2, 0}, 2},
  };
  for (const auto& [params, leaves] : cases) {
    auto ns = GeneratedNamespace(params);
    EXPECT_EQ(ns->allLeafCount(), leaves);
    EXPECT_EQ(ns->organization(), params.flat ? OPCFlat : OPCHierarchical);
  }
}

// The first case would make 10^8 leaves and the second is one leaf above ten million. The third is
// small, 2 folders with 3 items, and fails for its share of 101 percent alone.
TEST(Generated, TooLargeNamespacesAreInvalidArguments) {
  for (GeneratedParams p :
       {GeneratedParams{false, 8, 10, 1, 0}, GeneratedParams{true, 0, 0, 10'000'001, 0},
        GeneratedParams{false, 1, 2, 3, 101}}) {
    EXPECT_TRUE(FailsWith([&] { GeneratedNamespace(p); }, platform::err::kInvalidCall));
  }
}

TEST(Generated, NamesAndIDsFollowThePath) {
  auto server = testing::NewServer("{}");
  // Depth 2, fanout 2 and 3 items with 34 percent: 1.02 rounds to one system item in a folder, so
  // Sys1 takes one of the three places and Item1 and Item2 the others.
  server->connect(u"Sim.Gen.2.2.3.34", std::nullopt);
  auto browser = server->createBrowser();
  browser->showBranches();
  EXPECT_THAT(Listed(*browser), ElementsAre("Folder1", "Folder2"));
  // Items are in the lowest folders only, so the root lists branches but no leaves of its own.
  browser->showLeafs(false);
  EXPECT_EQ(browser->count(), 0);
  browser->moveDown(u"Folder2");
  browser->moveDown(u"Folder1");
  browser->showBranches();
  EXPECT_EQ(browser->count(), 0);
  browser->showLeafs(false);
  EXPECT_THAT(Listed(*browser), ElementsAre("Sys1", "Item1", "Item2"));
  // A system item's ID puts _System in front of the whole path, although the browser shows the
  // item in the ordinary folder.
  EXPECT_EQ(browser->getItemID(u"Sys1"), u"_System.Folder2.Folder1.Sys1");
  EXPECT_EQ(browser->getItemID(u"Item2"), u"Folder2.Folder1.Item2");
  // Item numbers start at 1 and end at 2 here, since Sys1 used the third place. Names match
  // exactly: a leading zero or another case is not found.
  for (std::u16string_view bad : {u"Item3", u"Item0", u"Item01", u"Sys2", u"item1"})
    EXPECT_TRUE(FailsWith([&] { browser->getItemID(std::u16string(bad)); }, 5));
  EXPECT_TRUE(FailsWith([&] { browser->moveDown(u"Folder1"); }, 5));
  browser->moveUp();
  // After the move up the position is Folder2, whose fanout of 2 ends at Folder2.
  EXPECT_TRUE(FailsWith([&] { browser->moveDown(u"Folder3"); }, 5));
}

// Depth 3 and fanout 3 make 27 folders. Each holds 2 system items, 40 percent of 5, and 3 ordinary
// ones, so 135 IDs are built from a handle and must lead back to that same handle.
TEST(Generated, EveryItemIsFoundByItsID) {
  auto ns = GeneratedNamespace({false, 3, 3, 5, 40});
  for (uint64_t i = 0; i < ns->allLeafCount(); ++i) {
    Item item = ns->item(ns->allLeafAt(i));
    EXPECT_EQ(ns->findItem(item.itemID), ns->allLeafAt(i)) << platform::ToUtf8(item.itemID);
  }
  // These IDs are close to real ones: one folder too few, a system prefix on an ordinary item, a
  // system item without its prefix, a folder beyond the fanout, and text after a complete ID.
  for (std::u16string_view bad :
       {u"Folder1.Folder1.Item1", u"_System.Folder1.Folder1.Folder1.Item1",
        u"Folder1.Folder1.Folder1.Sys1", u"Folder4.Folder1.Folder1.Item1",
        u"Folder1.Folder1.Folder1.Item1.x"})
    EXPECT_FALSE(ns->findItem(bad)) << platform::ToUtf8(bad);
}

TEST(Generated, ItemsCycleThroughTheDataTypeFamilies) {
  auto server = testing::NewServer("{}");
  server->connect(u"Sim.GenFlat.13", std::nullopt);
  auto browser = server->createBrowser();
  browser->showLeafs(true);
  std::vector<std::string> values;
  for (const platform::Variant& name : *browser->names()) {
    // The IDs ask for property 1, the data type, and property 2, the value, so a literal shows
    // both side by side.
    platform::SafeArray ids(platform::VarType::Int32, {platform::Bound{1, 2}});
    ids.set(1, platform::Variant::Int32(1));
    ids.set(2, platform::Variant::Int32(2));
    platform::Variant v, e;
    server->getItemProperties(browser->getItemID(name.asText()), 2, ids, v, e);
    values.push_back(testing::Literal(v));
  }
  // Thirteen items pass once through the types. Many values carry the zero-based index of the
  // item: the fifth is Value4, and the seventh is the date 45000 + 6.
  EXPECT_THAT(values, ElementsAre("Array(1 To 2)[2%, 0%]", "Array(1 To 2)[3%, 1&]",
                                  "Array(1 To 2)[4%, 0.5!]", "Array(1 To 2)[5%, 0.375#]",
                                  "Array(1 To 2)[8%, \"Value4\"]", "Array(1 To 2)[11%, False]",
                                  "Array(1 To 2)[7%, Date(45006)]", "Array(1 To 2)[16%, Int8(7)]",
                                  "Array(1 To 2)[17%, Byte(8)]", "Array(1 To 2)[18%, UInt16(9)]",
                                  "Array(1 To 2)[19%, UInt32(10)]", "Array(1 To 2)[6%, 11@]",
                                  "Array(1 To 2)[8197%, Array(0 To 2)[1#, 2#, 3#]]"));
}

TEST(Generated, ADeepNamespaceIsBrowsedToTheBottom) {
  auto server = testing::NewServer("{}");
  server->connect(u"Sim.Gen.100000.1.1", std::nullopt);
  auto browser = server->createBrowser();
  for (int level = 0; level < 100000; ++level) browser->moveDown(u"Folder1");
  browser->showBranches();
  EXPECT_EQ(browser->count(), 0);
  browser->showLeafs(false);
  EXPECT_THAT(Listed(*browser), ElementsAre("Item1"));
  std::u16string id = browser->getItemID(u"Item1");
  // Each of the 100,000 levels adds the 8 characters of "Folder1." and the item name adds 5, which
  // makes 800,005.
  EXPECT_EQ(id.size(), 100000 * 8 + 5);
  EXPECT_EQ(browser->getAccessPaths(id).isEmpty(), true);
}

}  // namespace
}  // namespace automation
