// Tests of the namespace reading: flat and hierarchical trees, item records, paths, keys, system
// items, progress, failures of single items and levels, deep namespaces, and the tree's
// initialisation with its image keys and texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ControlFixture.h"
#include "TestAccess.h"
#include "automation/FileNamespace.h"

namespace {

using Access = OPCItemBrowserTestAccess;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A small plant: leaves at the root and two levels down, every data-type family once.
constexpr char kPlant[] = R"({
  "leaves": [{"name": "Shift", "type": 2, "value": 1}],
  "branches": [
    {"name": "Area",
     "leaves": [{"name": "Level", "type": 5, "value": 1.5, "accessPaths": ["PLC1"]}],
     "branches": [{"name": "Tank", "leaves": [{"name": "Temp", "type": 4, "rights": 1,
                                                "value": 2.5}]}]},
    {"name": "Pump", "leaves": [{"name": "Run", "type": 11, "value": true}]}
  ]})";

// The names are not in alphabetical order, so the tests can see that the server's order is kept. C
// has no "id" and answers with its name. Type 8200 is 8192 + 8, an array of text, and is recorded
// as 8.
constexpr char kFlat[] = R"({"organization": "flat", "leaves": [
  {"name": "B", "id": "Dev.B", "type": 3, "value": 7},
  {"name": "A", "id": "Dev.A", "type": 8200, "value": ["x", "y"]},
  {"name": "C", "type": 11, "rights": 2, "value": false}]})";

// The texts of a node's children in the order shown.
std::vector<std::string> ChildTexts(const widgets::Node& nod) {
  // The walk goes from the first child along its siblings, so it gives the order on screen, which
  // differs from the order of adding in a sorted tree.
  std::vector<std::string> out;
  for (widgets::Node child = nod.child(); !child.isNothing(); child = child.next())
    out.push_back(platform::ToUtf8(child.text()));
  return out;
}

// Reads through ReadAllOPCItems without the pruning, so empty folders stay visible to the tests.
// The read also returns true when items or levels failed; tests of failures have to look at
// Boxes(), the tree and PartialTree().
class ReadTest : public ControlFixture {
 protected:
  // Reads the namespace under the ProgID, with every attribute asked of the server.
  bool Read(const std::u16string& progID, std::string_view json) {
    AddServer(progID, json);
    ctl->put_OPCServerProgID(progID);
    // An empty Variant sets the full mask. Without this assignment only the item IDs would be
    // asked for, and the records would have no type, rights or path.
    ctl->put_DataStruct(platform::Variant());
    return Access::ReadAllOPCItems(*ctl);
  }

  // The node entered in dicItemNodes under a text key.
  widgets::Node ItemNode(const std::u16string& key) const {
    // A missing key gives an empty Node, to be tested with isNothing(). The key is the item ID, or
    // the path when CompareField is eItemName.
    const widgets::Node* nod = Access::ItemNodes(*ctl).find(platform::Variant(key));
    return nod ? *nod : widgets::Node();
  }
};

// Leaves of a flat namespace become children of the root in the order listed, and their names
// carry no path.
TEST_F(ReadTest, FlatNamespacePutsEveryLeafBelowTheRoot) {
  ASSERT_TRUE(Read(u"Flat.Server", kFlat));
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 Flat.Server\n"
            "1 imgI4_0 B\n"
            "1 imgString_0 A\n"
            "1 imgBoolean_0 C\n");
  EXPECT_THAT(Records(), ElementsAre("Dev.B|B|3|3|0|", "Dev.A|A|3|8|2|", "C|C|2|11|0|"));
  EXPECT_TRUE(Access::FlatNamespace(*ctl));
  // This is the number of the last pass counted from 0, so 9 means ten passes of pruning.
  EXPECT_EQ(Access::MaxPrunePass(*ctl), 9);
  EXPECT_EQ(ItemNode(u"Dev.A").text(), u"A");
  // Three entries for four nodes: the root is not entered.
  EXPECT_EQ(Access::ItemNodes(*ctl).count(), 3u);
  for (widgets::Node node : ctl->tvw()) {
    // A tag marks an item, and folders and the root have none. Items use the same picture when
    // selected, so that the sign of their type stays visible.
    if (node.tag()) {
      EXPECT_EQ(node.selectedImage(), node.image());
    }
  }
  EXPECT_THAT(Boxes(), IsEmpty());
}

// The exact order is checked, so an added or dropped server call fails here. A list with leaves
// asks for Count twice, an empty one once. GetItemID takes the name from the list, while the later
// calls take the ID it returned: B first, then Dev.B.
TEST_F(ReadTest, FlatReadCallsTheServerInOrder) {
  ASSERT_TRUE(Read(u"Flat.Server", kFlat));
  EXPECT_THAT(
      Calls(),
      ElementsAre("Connect(Flat.Server)", "ServerState", "ServerState", "ServerState",
                  "CreateBrowser", "AccessRights=0", "ShowLeafs(True)", "Organization",
                  "ShowLeafs(True)", "Count", "Count", "Names", "GetItemID(B)",
                  "GetItemProperties(Dev.B,[1,5,2])", "GetAccessPaths(Dev.B)", "GetItemID(A)",
                  "GetItemProperties(Dev.A,[1,5,2])", "GetAccessPaths(Dev.A)", "GetItemID(C)",
                  "GetItemProperties(C,[1,5,2])", "GetAccessPaths(C)"));
}

// The branches of a level come before its leaves, whatever their order in the JSON: Tank stands
// above Level, and Shift comes last. The records show the path separator as "/", while the stored
// names hold the real character.
TEST_F(ReadTest, HierarchicalNamespaceGetsFoldersAndPaths) {
  ASSERT_TRUE(Read(u"Plant.Server", kPlant));
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 Plant.Server\n"
            "1 imgOrdnerZu_0 Area\n"
            "2 imgOrdnerZu_0 Tank\n"
            "3 imgR4_0 Temp\n"
            "2 imgR8_0 Level\n"
            "1 imgOrdnerZu_0 Pump\n"
            "2 imgBoolean_0 Run\n"
            "1 imgI2_0 Shift\n");
  EXPECT_THAT(Records(), ElementsAre("Area.Tank.Temp|Area/Tank/Temp|1|4|0|",
                                     "Area.Level|Area/Level|3|5|0|PLC1",
                                     "Pump.Run|Pump/Run|3|11|0|", "Shift|Shift|3|2|0|"));
  EXPECT_FALSE(Access::FlatNamespace(*ctl));
  // Folders, the root among them, change to the open picture when expanded. They have no picture
  // of their own for being selected.
  for (widgets::Node node : ctl->tvw()) {
    if (node.tag()) continue;
    EXPECT_EQ(node.expandedImage(), u"imgOrdnerAuf_0");
    EXPECT_EQ(node.selectedImage(), u"");
  }
}

// The server keeps one current position, so each successful MoveDown needs its MoveUp before the
// next branch. A level lists its branches once, enters them one after another and asks for its
// leaves last; after a MoveUp it goes on with the names it already has.
TEST_F(ReadTest, HierarchicalReadCallsTheServerInTheOrderOfARecursiveWalk) {
  ASSERT_TRUE(Read(u"Plant.Server", kPlant));
  std::vector<std::string> calls = Calls();
  // The five calls are Connect, ServerState three times and CreateBrowser.
  calls.erase(calls.begin(), calls.begin() + 5);  // the connection
  EXPECT_THAT(
      calls,
      ElementsAre("AccessRights=0", "ShowLeafs(True)", "Organization", "ShowLeafs(False)",
                  "ShowBranches", "Names", "MoveDown(Area)",                      // root
                  "ShowBranches", "Names", "MoveDown(Tank)",                      // Area
                  "ShowBranches", "Names", "ShowLeafs(False)", "Count", "Count",  // Tank
                  "Names", "GetItemID(Temp)", "GetItemProperties(Area.Tank.Temp,[1,5,2])",
                  "GetAccessPaths(Area.Tank.Temp)", "MoveUp", "ShowLeafs(False)", "Count", "Count",
                  "Names",  // Area
                  "GetItemID(Level)", "GetItemProperties(Area.Level,[1,5,2])",
                  "GetAccessPaths(Area.Level)", "MoveUp", "MoveDown(Pump)",       // root
                  "ShowBranches", "Names", "ShowLeafs(False)", "Count", "Count",  // Pump
                  "Names", "GetItemID(Run)", "GetItemProperties(Pump.Run,[1,5,2])",
                  "GetAccessPaths(Pump.Run)", "MoveUp", "ShowLeafs(False)", "Count", "Count",
                  "Names",  // root
                  "GetItemID(Shift)", "GetItemProperties(Shift,[1,5,2])", "GetAccessPaths(Shift)"));
}

// The separator is a character code from 0 to 255 and goes through the Windows code page, so 128
// gives the euro sign U+20AC and not U+0080.
TEST_F(ReadTest, PathsAreJoinedWithTheCharacterOfTheSeparatorCode) {
  struct Case {
    int16_t separator;
    std::u16string path;
  };
  const std::vector<Case> cases = {
      {255, u"Area\u00FFTank\u00FFTemp"},
      {46, u"Area.Tank.Temp"},
      {128, u"Area\u20ACTank\u20ACTemp"},  // the code page's euro sign
      {0, std::u16string(u"Area\0Tank\0Temp", 14)},
  };
  for (const Case& c : cases) {
    ctl->put_Separator(c.separator);
    // Makes the path the key, so that ItemNode can look the leaf up by it.
    ctl->put_CompareField(eItemName);
    ASSERT_TRUE(Read(u"Plant.Server", kPlant));
    widgets::Node nod = ItemNode(c.path);
    ASSERT_FALSE(nod.isNothing()) << c.separator;
    EXPECT_EQ(std::dynamic_pointer_cast<CItemInfo>(nod.tag())->Name, c.path);
    // Character 4 of the path is the one behind "Area", which is the separator of this case.
    EXPECT_EQ(ctl->tvw().pathSeparator(), c.path.substr(4, 1));
    EXPECT_EQ(nod.text(), u"Temp");
  }
}

// The codes 256 and -1 lie just outside the range at either end. InitTree then reports the error
// and leaves no root, and the read that follows reports the missing object in a second box.
// Nothing is added, and still the read returns true.
TEST_F(ReadTest, SeparatorOutsideTheCodePageIsReportedAndReadsNothing) {
  ctl->put_Separator(256);
  ASSERT_TRUE(Read(u"Plant.Server", kPlant));
  EXPECT_THAT(
      Boxes(),
      ElementsAre("InitTree|5   Invalid procedure call or argument|OK",
                  "ReadHirarchical|91   Object variable or With block variable not set|OK"));
  EXPECT_EQ(ctl->tvw().count(), 0);

  // Drops the events of the first read, so that SiteEvents below holds those of the flat one
  // alone.
  site.clearEvents();
  ctl->put_Separator(-1);
  ASSERT_TRUE(Read(u"Flat.Server", kFlat));
  EXPECT_THAT(SiteEvents("box"),
              ElementsAre("box|InitTree|5   Invalid procedure call or argument|OK",
                          "box|MerovanXBrowser : ReadFlat|91   Object variable or With block "
                          "variable not set|OK"));
}

// Each part of the path is cleaned by itself and then joined, so the separator survives. The item
// ID keeps its original form, and so do the names sent to the server, which knows no "Area_1" and
// could not move there.
TEST_F(ReadTest, ReplaceItemNameSanitisesNodesPathsAndKeysButNotTheCalls) {
  ctl->put_ReplaceItemName(VARIANT_TRUE);
  ctl->put_CompareField(eItemName);
  ASSERT_TRUE(Read(u"Names.Server", R"({"branches": [{"name": "Area 1", "leaves": [
      {"name": "Tank 1.Level", "type": 5, "value": 1.0}]}],
      "leaves": [{"name": "1st", "type": 3, "value": 1}]})"));
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 Names.Server\n"
            "1 imgOrdnerZu_0 Area_1\n"
            "2 imgR8_0 Tank_1_Level\n"
            "1 imgI4_0 1st_\n");
  EXPECT_THAT(Records(),
              ElementsAre("Area 1.Tank 1.Level|Area_1/Tank_1_Level|3|5|0|", "1st|1st_|3|3|0|"));
  EXPECT_FALSE(ItemNode(u"Area_1\u00FFTank_1_Level").isNothing());
  EXPECT_FALSE(ItemNode(u"1st_").isNothing());
  const std::vector<std::string> calls = Calls();
  for (const char* call : {"MoveDown(Area 1)", "GetItemID(Tank 1.Level)", "GetItemID(1st)"})
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
}

// Two leaves with the same key both get a node, but the dictionary keeps the first. Reading by ID
// gives three nodes with the root and one entry; reading by name gives four nodes and two entries.
TEST_F(ReadTest, FirstItemUnderAKeyWins) {
  ASSERT_TRUE(Read(u"Twins.Server", R"({"organization": "flat", "leaves": [
      {"name": "A", "id": "X", "type": 3}, {"name": "B", "id": "X", "type": 5}]})"));
  EXPECT_EQ(ctl->tvw().count(), 3);
  EXPECT_EQ(Access::ItemNodes(*ctl).count(), 1u);
  EXPECT_EQ(ItemNode(u"X").text(), u"A");

  ctl->put_CompareField(eItemName);
  ASSERT_TRUE(Read(u"Twins.Server", R"({"organization": "flat", "leaves": [
      {"name": "A", "id": "X1"}, {"name": "A", "id": "X2"}, {"name": "B", "id": "X3"}]})"));
  EXPECT_EQ(ctl->tvw().count(), 4);
  EXPECT_EQ(Access::ItemNodes(*ctl).count(), 2u);
  // Item 1 is the root, so item 2 is the first leaf added, the one with the ID X1. Comparing the
  // texts would not tell the two apart, as both are "A".
  EXPECT_EQ(ItemNode(u"A"), ctl->tvw().item(2));
}

// The prefix is compared with the item ID, not with the name, and without regard to case:
// "_system" hides both "_System.Time" and "_SYSTEM.Up". "_System.T" hides Time alone, because "Up"
// differs at the last character.
TEST_F(ReadTest, SystemItemsAreHiddenOnlyByANonEmptyPrefix) {
  constexpr char kSystem[] = R"({"organization": "flat", "leaves": [
      {"name": "Time", "id": "_System.Time"}, {"name": "A", "id": "Plant.A"},
      {"name": "Up", "id": "_SYSTEM.Up"}]})";
  struct Case {
    VARIANT_BOOL show;
    std::u16string prefix;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {VARIANT_FALSE, u"", {"Time", "A", "Up"}},  // an empty prefix marks no item
      {VARIANT_FALSE, u"_system", {"A"}},
      {VARIANT_FALSE, u"_System.T", {"A", "Up"}},
      {VARIANT_TRUE, u"_System", {"Time", "A", "Up"}},
  };
  for (const Case& c : cases) {
    ctl->put_ShowSystemItems(c.show);
    ctl->put_SystemItemInitString(c.prefix);
    ASSERT_TRUE(Read(u"System.Server", kSystem));
    EXPECT_EQ(ChildTexts(Access::Root(*ctl)), c.shown) << platform::ToUtf8(c.prefix);
    // Hidden items are left out of the dictionary as well as out of the tree.
    EXPECT_EQ(Access::ItemNodes(*ctl).count(), c.shown.size());
    EXPECT_EQ(ctl->pgs().value(), 3) << "hidden items advance the bar too";
  }
}

// The maximum is set to the number of leaves of the list being read, and the value counts the
// leaves done.
TEST_F(ReadTest, ProgressFollowsEachListOfLeaves) {
  ASSERT_TRUE(Read(u"Flat.Server", kFlat));
  EXPECT_EQ(ctl->pgs().max(), 3);
  EXPECT_EQ(ctl->pgs().value(), 3);

  // The root lists no leaves: the maximum of the branch's list stays, the value goes to 0.
  ASSERT_TRUE(Read(u"Branch.Server", R"({"branches": [{"name": "A", "leaves": [
      {"name": "x"}, {"name": "y"}]}]})"));
  EXPECT_EQ(ctl->pgs().max(), 2);
  EXPECT_EQ(ctl->pgs().value(), 0);
  // The log may still hold the calls of the first read, so the end of it is taken. The root's
  // empty list asks for Count once and not twice, since no new maximum is set.
  std::vector<std::string> calls = Calls();
  EXPECT_THAT(std::vector<std::string>(calls.end() - 3, calls.end()),
              ElementsAre("ShowLeafs(False)", "Count", "Names"));
}

// Reading adds the folder as soon as the branch is entered. Taking away folders without items is
// left to RemoveAllEmptyNodes, which is not called here.
TEST_F(ReadTest, EmptyBranchStillGetsAFolder) {
  ASSERT_TRUE(Read(u"Empty.Server", R"({"branches": [{"name": "Nothing here"}]})"));
  EXPECT_EQ(TreeDump(), "0 imgOrdnerZu_0 Empty.Server\n1 imgOrdnerZu_0 Nothing here\n");
}

// A flat namespace is a single list, so the failure of B also costs C. B itself gets no node,
// because an item is added after all its attributes were read.
TEST_F(ReadTest, FailingItemEndsAFlatRead) {
  ASSERT_TRUE(Read(u"Fail.Server", R"({"organization": "flat", "leaves": [
      {"name": "A", "type": 3},
      {"name": "B", "type": 5, "faults": {"getAccessPaths": "0x80004005"}},
      {"name": "C", "type": 8}]})"));
  // The failed GetAccessPaths is reported under GetItemProperties. The number is 0x80004005 as a
  // signed 32-bit value, and the 5 in the second box is B's type, which had been read before the
  // failure.
  EXPECT_THAT(Boxes(), ElementsAre("GetItemProperties|-2147467259   Unspecified error|OK",
                                   "DEVEDOzazOrudovi|B     5|OK"));
  EXPECT_EQ(TreeDump(), "0 imgOrdnerZu_0 Fail.Server\n1 imgI4_0 A\n");
  EXPECT_EQ(Calls().back(), "GetAccessPaths(B)");
  // A alone was finished, so the bar stays at 1 of 3.
  EXPECT_EQ(ctl->pgs().value(), 1);
}

// The failure of x1 ends the list of X, so x2 is not read and X stays as an empty folder. Y and
// the root's own leaf are still read.
TEST_F(ReadTest, FailingItemEndsOnlyItsListInAHierarchicalRead) {
  ASSERT_TRUE(Read(u"Fail.Server", R"({
      "leaves": [{"name": "r", "type": 3}],
      "branches": [
        {"name": "X", "leaves": [{"name": "x1", "faults": {"getItemProperties": "0x80004005"}},
                                 {"name": "x2"}]},
        {"name": "Y", "leaves": [{"name": "y1", "type": 11}]}]})"));
  EXPECT_THAT(Boxes(), ElementsAre("GetItemProperties|-2147467259   Unspecified error|OK",
                                   "DEVEDOzazOrudovi|x1     |OK"));
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 Fail.Server\n"
            "1 imgOrdnerZu_0 X\n"
            "1 imgOrdnerZu_0 Y\n"
            "2 imgBoolean_0 y1\n"
            "1 imgI4_0 r\n");
  const std::vector<std::string> calls = Calls();
  // One MoveUp for X and one for Y: the failed list must still be left upwards, or MoveDown(Y)
  // would start from inside X.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "MoveUp"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetItemID(x2)"), 0);
  // PartialTree names the branch that fell short. bEnded stays false because the rest of the
  // namespace was read.
  ASSERT_TRUE(ctl->PartialTree());
  EXPECT_EQ(ctl->PartialTree()->sBranch, u"X");
  EXPECT_FALSE(ctl->PartialTree()->bEnded);
}

// The code 0x800706BA says that the server can no longer be reached, so further calls would fail
// one by one. The whole read stops instead, with the error and the note on the incomplete tree in
// one box and no second box for the item.
TEST_F(ReadTest, ALostConnectionEndsTheReadWithOneMessage) {
  ASSERT_TRUE(Read(u"Lost.Server", R"({
      "branches": [
        {"name": "X", "leaves": [{"name": "x1"},
                                 {"name": "x2", "faults": {"getItemProperties": "0x800706BA"}},
                                 {"name": "x3"}]},
        {"name": "Y", "leaves": [{"name": "y1"}]}]})"));
  // The three nodes are the root, X and x1; x2 failed before it got a node.
  EXPECT_THAT(Boxes(), ElementsAre("GetItemProperties|-2147023174   The RPC server is "
                                   "unavailable.\r\nDas Lesen endete nach 3 Knoten; der Baum ist "
                                   "unvollst\u00e4ndig.|OK"));
  EXPECT_EQ(TreeDump(), "0 imgOrdnerZu_0 Lost.Server\n1 imgOrdnerZu_0 X\n2 imgString_0 x1\n");
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetItemID(x3)"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "MoveDown(Y)"), 0);
  ASSERT_TRUE(ctl->PartialTree());
  EXPECT_EQ(ctl->PartialTree()->lFailure, platform::hr::kRpcUnavailable);
  EXPECT_EQ(ctl->PartialTree()->sBranch, u"X");
  // Unlike after the failure of a single item, the read was broken off and later branches are
  // missing too.
  EXPECT_TRUE(ctl->PartialTree()->bEnded);
}

// The fault of B ends the level of A: C is not entered and a1 is not read. The fault of D comes
// when its leaves are asked for, so D loses those. E and the root's leaf follow as usual.
TEST_F(ReadTest, FailingLevelEndsOnlyThatLevel) {
  ASSERT_TRUE(Read(u"Fail.Server", R"({
      "leaves": [{"name": "r", "type": 3}],
      "branches": [
        {"name": "A", "leaves": [{"name": "a1"}],
         "branches": [{"name": "B", "faults": {"moveDown": "0x80004005"}},
                      {"name": "C", "leaves": [{"name": "c1"}]}]},
        {"name": "D", "leaves": [{"name": "d1"}], "faults": {"showLeafs": "0x80040010"}},
        {"name": "E", "leaves": [{"name": "e1", "type": 5}]}]})"));
  EXPECT_THAT(Boxes(), ElementsAre("ReadHirarchical|-2147467259   Unspecified error|OK",
                                   "ReadHirarchical|-2147221488   Application-defined or "
                                   "object-defined error|OK"));
  // B has no folder, because a branch that could not be entered is not shown. A and D were entered
  // and stay, though empty.
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 Fail.Server\n"
            "1 imgOrdnerZu_0 A\n"
            "1 imgOrdnerZu_0 D\n"
            "1 imgOrdnerZu_0 E\n"
            "2 imgR8_0 e1\n"
            "1 imgI4_0 r\n");
  std::vector<std::string> calls = Calls();
  auto failed = std::find(calls.begin(), calls.end(), "MoveDown(B)");
  ASSERT_NE(failed, calls.end());
  // The MoveUp leaves A and not B, since the move into B failed and the position was still A.
  // After it the walk is at the root again and can enter D.
  EXPECT_THAT(std::vector<std::string>(failed, failed + 3),
              ElementsAre("MoveDown(B)", "MoveUp", "MoveDown(D)"));
  // The first branch that fell short is the one the hosts name.
  ASSERT_TRUE(ctl->PartialTree());
  EXPECT_EQ(ctl->PartialTree()->sBranch, u"A");
}

// A Null in the list of names is an error of the list and not of one item, so "s" behind it is
// lost as well. A is complete because branches are read before the leaves of their level. The
// single box comes from ReadHirarchical.
TEST_F(ReadTest, ListedNameThatIsNoTextFailsItsLevel) {
  ASSERT_TRUE(Read(u"Lies.Server", R"({
      "leaves": [{"name": "r", "listedAs": null}, {"name": "s"}],
      "branches": [{"name": "A", "leaves": [{"name": "a1"}]}]})"));
  EXPECT_THAT(Boxes(), ElementsAre("ReadHirarchical|94   Invalid use of Null|OK"));
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 Lies.Server\n"
            "1 imgOrdnerZu_0 A\n"
            "2 imgString_0 a1\n");
}

// A walk that called itself for every level could run out of stack at this depth. The namespace is
// built in memory and not from JSON text, which would have to be nested just as deep.
TEST_F(ReadTest, NamespaceAHundredThousandLevelsDeepIsRead) {
  constexpr uint32_t kDepth = 100'000;
  automation::FileNamespace::Contents contents;
  // Branch 0 is the root, and branch i is the single child of branch i - 1, hence one element more
  // than there are levels.
  contents.branches.resize(kDepth + 1);
  for (uint32_t i = 1; i <= kDepth; ++i) {
    contents.branches[i].attributes.name = u"B";
    contents.branches[i - 1].branches.push_back(i);
  }
  automation::Item deep;
  deep.name = u"Deep";
  deep.itemID = u"Deep.Item";
  contents.items.push_back(deep);
  // The leaf is given as an index into contents.items, where the one item has the index 0.
  contents.branches[kDepth].leaves.push_back(0);
  catalog->add(u"Deep.Server", std::make_shared<automation::FileNamespace>(std::move(contents)));
  ctl->put_OPCServerProgID(u"Deep.Server");

  // DataStruct was not assigned, so for the item only the ID is asked.
  ASSERT_TRUE(Access::ReadAllOPCItems(*ctl));
  // One node for each level, and the root and the item besides.
  EXPECT_EQ(ctl->tvw().count(), static_cast<int32_t>(kDepth) + 2);
  widgets::Node nod = ItemNode(u"Deep.Item");
  ASSERT_FALSE(nod.isNothing());
  std::u16string path;
  for (uint32_t i = 0; i < kDepth; ++i) path += u"B\u00FF";
  EXPECT_EQ(std::dynamic_pointer_cast<CItemInfo>(nod.tag())->Name, path + u"Deep");
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "MoveDown(B)"), ptrdiff_t{kDepth});
  // The way back up is complete: as many moves up as down.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "MoveUp"), ptrdiff_t{kDepth});
  EXPECT_THAT(Boxes(), IsEmpty());
}

// Goes through Browse as a host would, and compares the dictionary with all leaves of the
// namespace.
TEST_F(ReadTest, BrowseShowsTheWholeDemoNamespace) {
  auto demo = catalog->open(u"Sim.Demo.1");
  ctl->put_OPCServerProgID(u"Sim.Demo.1");
  ASSERT_EQ(ctl->Browse(), eSuccess);
  EXPECT_THAT(Boxes(), IsEmpty());
  std::vector<std::u16string> expected, shown;
  for (uint64_t i = 0; i < demo->allLeafCount(); ++i)
    expected.push_back(demo->item(demo->allLeafAt(i)).itemID);
  Access::ItemNodes(*ctl).forEach(
      [&](const platform::Variant& key, const widgets::Node&) { shown.push_back(key.asText()); });
  // The two lists come in different orders, so both are sorted. Equal lists then mean that no item
  // is missing, doubled or made up, and the fixed count keeps two empty lists from passing.
  std::sort(expected.begin(), expected.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown.size(), 357u);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ChildTexts(Access::Root(*ctl)).front(), "_System");
}

// A suite name of its own, with the helpers of ReadTest.
class InitTreeTest : public ReadTest {};

// The new ProgID becomes the root's text without a server being contacted, as no server was added
// under that name here.
TEST_F(InitTreeTest, LeavesOnlyTheRootOfAnEarlierRead) {
  ASSERT_TRUE(Read(u"Plant.Server", kPlant));
  const std::string first = TreeDump();
  ctl->put_OPCServerProgID(u"Other.Name");
  const int64_t refreshes = ctl->tvw().refreshCount();
  ASSERT_TRUE(Access::InitTree(*ctl));
  EXPECT_EQ(TreeDump(), "0 imgOrdnerZu_0 Other.Name\n");
  // The count was taken after the read, so this allows exactly one refresh for clearing and
  // setting up the tree.
  EXPECT_EQ(ctl->tvw().refreshCount(), refreshes + 1);
  ASSERT_TRUE(Read(u"Plant.Server", kPlant));
  // The same text as after the first read shows that no nodes of the earlier one are left behind
  // or doubled.
  EXPECT_EQ(TreeDump(), first);
}

// Both settings are tried on one control, so InitTree has to write the option each time and not
// just switch it on.
TEST_F(InitTreeTest, SetsTheTreeOptionsAndTheRoot) {
  for (VARIANT_BOOL sorted : {VARIANT_FALSE, VARIANT_TRUE}) {
    ctl->put_Sorted(sorted);
    ctl->put_OPCServerProgID(u"Root Text");
    ASSERT_TRUE(Access::InitTree(*ctl));
    const widgets::TreeView& tvw = ctl->tvw();
    EXPECT_EQ(tvw.sorted(), sorted != VARIANT_FALSE);
    EXPECT_EQ(tvw.labelEdit(), 1);
    EXPECT_EQ(tvw.lineStyle(), 1);
    // This is the default separator, code 255.
    EXPECT_EQ(tvw.pathSeparator(), u"\u00FF");
    widgets::Node root = Access::Root(*ctl);
    EXPECT_EQ(root, tvw.item(1));
    EXPECT_EQ(root.text(), u"Root Text");
    EXPECT_EQ(root.image(), u"imgOrdnerZu_0");
    EXPECT_EQ(root.expandedImage(), u"imgOrdnerAuf_0");
    EXPECT_EQ(root.selectedImage(), u"");
    // The root needs the flag too, besides the tree, for its own children to be sorted.
    EXPECT_EQ(root.sorted(), sorted != VARIANT_FALSE);
  }
}

// Unsorted, the branches come first and then the leaves, as listed. Sorted, folders and items are
// mixed and case is ignored: an order by character code would put "Alpha" and "Zeta" before "a".
TEST_F(InitTreeTest, SortedKeepsEveryFoldersChildrenInTextOrder) {
  constexpr char kUnsorted[] = R"({"leaves": [{"name": "b"}, {"name": "a"}],
      "branches": [{"name": "Zeta", "leaves": [{"name": "z2"}, {"name": "z1"}]},
                   {"name": "Alpha", "leaves": [{"name": "a1"}]}]})";
  ASSERT_TRUE(Read(u"Sort.Server", kUnsorted));
  EXPECT_THAT(ChildTexts(Access::Root(*ctl)), ElementsAre("Zeta", "Alpha", "b", "a"));
  ctl->put_Sorted(VARIANT_TRUE);
  ASSERT_TRUE(Read(u"Sort.Server", kUnsorted));
  widgets::Node root = Access::Root(*ctl);
  EXPECT_THAT(ChildTexts(root), ElementsAre("a", "Alpha", "b", "Zeta"));
  // The last child is now Zeta, whose leaves were listed as z2, z1. The order therefore holds
  // below the root as well.
  EXPECT_THAT(ChildTexts(root.lastChild()), ElementsAre("z1", "z2"));
}

// The type is compared as text, so "03" is not "3". Types with the array flag such as 8195 are not
// known here; the read takes the flag off before it asks for a key. Anything unknown gets
// imgVariable_0.
TEST(InitTreeKeys, ImageKeyOfEachDataType) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"16", u"imgI1_0"},      {u"17", u"imgU1_0"},       {u"2", u"imgI2_0"},
      {u"18", u"imgU2_0"},      {u"3", u"imgI4_0"},        {u"19", u"imgU4_0"},
      {u"11", u"imgBoolean_0"}, {u"4", u"imgR4_0"},        {u"5", u"imgR8_0"},
      {u"8", u"imgString_0"},   {u"7", u"imgDate_0"},      {u"12", u"imgVariable_0"},
      {u"", u"imgVariable_0"},  {u"03", u"imgVariable_0"}, {u"8195", u"imgVariable_0"},
  };
  for (const auto& [type, key] : cases)
    EXPECT_EQ(OPCItemBrowserTestAccess::GetImageKey(type), key) << platform::ToUtf8(type);
}

// Two kinds of answers carry no real name: 12, 13, 15 and 24 give an empty text, while numbers
// outside the list, such as 26 or 8195, give VT_EMPTY. As with the image keys the text has to
// match exactly, so "03" counts as unknown.
TEST(InitTreeKeys, DataTypeTexts) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"0", u"VT_EMPTY"},  {u"1", u"VT_NULL"},     {u"2", u"VT_I2"},       {u"3", u"VT_I4"},
      {u"4", u"VT_R4"},     {u"5", u"VT_R8"},       {u"6", u"VT_CY"},       {u"7", u"VT_DATE"},
      {u"8", u"VT_BSTR"},   {u"9", u"VT_DISPATCH"}, {u"10", u"VT_ERROR"},   {u"11", u"VT_BOOL"},
      {u"12", u""},         {u"13", u""},           {u"14", u"VT_DECIMAL"}, {u"15", u""},
      {u"16", u"VT_I1"},    {u"17", u"VT_UI1"},     {u"18", u"VT_UI2"},     {u"19", u"VT_UI4"},
      {u"20", u"VT_I8"},    {u"21", u"VT_UI8"},     {u"22", u"VT_INT"},     {u"23", u"VT_UINT"},
      {u"24", u""},         {u"25", u"VT_HRESULT"}, {u"8192", u"VT_ARRAY"}, {u"8195", u"VT_EMPTY"},
      {u"26", u"VT_EMPTY"}, {u"", u"VT_EMPTY"},     {u"03", u"VT_EMPTY"},
  };
  for (const auto& [type, text] : cases)
    EXPECT_EQ(OPCItemBrowserTestAccess::GetDataTypeText(type), text) << platform::ToUtf8(type);
}

TEST(InitTreeKeys, AccessRightsTexts) {
  EXPECT_EQ(OPCItemBrowserTestAccess::GetAccessRightsText(1), u"R");
  EXPECT_EQ(OPCItemBrowserTestAccess::GetAccessRightsText(2), u"W");
  // Neither readable nor writable must not look writable.
  EXPECT_EQ(OPCItemBrowserTestAccess::GetAccessRightsText(0), u"-");
  // Besides 3, the values 4 and -1 show that numbers without a text of their own are also given as
  // R/W.
  for (int32_t rights : {3, 4, -1})
    EXPECT_EQ(OPCItemBrowserTestAccess::GetAccessRightsText(rights), u"R/W") << rights;
}

}  // namespace
