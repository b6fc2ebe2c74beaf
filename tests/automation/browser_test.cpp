// Tests of the simulation browser: lists, positions, item IDs, filters, faults and lies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "automation/TestServers.h"
#include "platform/FailsWith.h"

namespace automation {
namespace {

using platform::testing::FailsWith;
using testing::BrowserOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Listed;

// Checks how a simulated browser lists, moves and fails, each time on a new browser of a connected
// server whose namespace is given as JSON. The show calls fill the list that count and names read;
// moveDown and moveUp change the position from which later show and getItemID calls work. In this
// tree the name X occurs twice, under A.AA and under B, and the leaves differ in their rights, so
// that lookup order and filtering become visible.
constexpr char kPlant[] = R"({
  "leaves": [{"name": "R1"}],
  "branches": [
    {"name": "A", "leaves": [{"name": "A1"}, {"name": "A2", "rights": 2}],
     "branches": [{"name": "AA", "leaves": [{"name": "X", "rights": 1}]}]},
    {"name": "B", "leaves": [{"name": "X"}]},
    {"name": "Empty"}]})";

constexpr char kFlat[] = R"({"organization": "flat",
  "leaves": [{"name": "P1"}, {"name": "P2"}, {"name": "P3"}]})";

TEST(Browser, StartsAtTheRootWithAnEmptyList) {
  auto browser = BrowserOf(kPlant);
  EXPECT_EQ(browser->organization(), OPCHierarchical);
  EXPECT_EQ(browser->count(), 0);
  EXPECT_THAT(Listed(*browser), IsEmpty());
}

TEST(Browser, ListsBranchesLeavesAndEveryLeaf) {
  auto browser = BrowserOf(kPlant);
  browser->showBranches();
  EXPECT_THAT(Listed(*browser), ElementsAre("A", "B", "Empty"));
  EXPECT_EQ(browser->count(), 3);
  browser->showLeafs(false);
  EXPECT_THAT(Listed(*browser), ElementsAre("R1"));
  browser->showLeafs(true);
  // The flat list takes a branch's own leaves before those of its branches, depth first: R1, then
  // A1 and A2, then X of AA, then X of B. Equal names are kept, as the list holds names and not
  // IDs.
  EXPECT_THAT(Listed(*browser), ElementsAre("R1", "A1", "A2", "X", "X"));
  EXPECT_EQ(browser->count(), 5);
}

TEST(Browser, AnEnumerationGoesOnOverItsOwnList) {
  auto browser = BrowserOf(kPlant);
  browser->showBranches();
  // The list taken here must survive the next show call, so a show has to build a new list and not
  // refill the one already handed out.
  auto branches = browser->names();
  browser->moveDown(u"A");
  browser->showLeafs(false);
  EXPECT_THAT(Listed(*branches), ElementsAre("A", "B", "Empty"));
  EXPECT_THAT(Listed(*browser), ElementsAre("A1", "A2"));
}

TEST(Browser, MovesDownAndUpAndStaysAtTheRoot) {
  auto browser = BrowserOf(kPlant);
  browser->moveDown(u"A");
  EXPECT_EQ(browser->getItemID(u"A1"), u"A.A1");
  browser->moveDown(u"AA");
  EXPECT_EQ(browser->getItemID(u"X"), u"A.AA.X");
  browser->showBranches();
  EXPECT_THAT(Listed(*browser), IsEmpty());
  browser->moveUp();
  browser->moveUp();
  // The position is two levels deep, so this third step starts at the root and must do nothing
  // instead of failing.
  browser->moveUp();
  browser->showBranches();
  EXPECT_THAT(Listed(*browser), ElementsAre("A", "B", "Empty"));
  browser->moveDown(u"B");
  EXPECT_EQ(browser->getItemID(u"X"), u"B.X");
}

TEST(Browser, UnknownNamesAreInvalidArguments) {
  auto browser = BrowserOf(kPlant);
  EXPECT_TRUE(FailsWith([&] { browser->moveDown(u"Nope"); }, platform::err::kInvalidCall,
                        u"No branch \"Nope\" here"));
  // Names are matched with their case: the branch is "A".
  EXPECT_TRUE(FailsWith([&] { browser->moveDown(u"a"); }, platform::err::kInvalidCall));
  // The leaf exists, but inside A; without a flat list, getItemID looks only at the current
  // position.
  EXPECT_TRUE(FailsWith([&] { browser->getItemID(u"A1"); }, platform::err::kInvalidCall,
                        u"No leaf \"A1\" here"));
  // getAccessPaths takes a full item ID, not a name at the position, and so fails with a different
  // error.
  EXPECT_TRUE(FailsWith([&] { browser->getAccessPaths(u"Nope"); }, hr::kUnknownItemID,
                        u"Unknown item ID \"Nope\""));
}

TEST(Browser, AfterTheFlatListAnyLeafHasAnID) {
  auto browser = BrowserOf(kPlant);
  browser->showLeafs(true);
  // The flat list widens the lookup to the leaves below. With two X leaves the first in list order
  // wins, A.AA.X before B.X.
  EXPECT_EQ(browser->getItemID(u"X"), u"A.AA.X");
  // Listing only the position's own leaves narrows the lookup again, and the root has no X.
  browser->showLeafs(false);
  EXPECT_TRUE(FailsWith([&] { browser->getItemID(u"X"); }, platform::err::kInvalidCall));
}

TEST(Browser, AccessRightsFilterTheLeaves) {
  auto browser = BrowserOf(kPlant);
  // Filter 1 drops A2, whose rights are 2, and keeps leaves that state no rights. Filter 0 lets
  // all five through, and 4 is refused.
  browser->putAccessRights(1);
  browser->showLeafs(true);
  EXPECT_THAT(Listed(*browser), ElementsAre("R1", "A1", "X", "X"));
  browser->putAccessRights(0);
  browser->showLeafs(true);
  EXPECT_EQ(browser->count(), 5);
  EXPECT_TRUE(FailsWith([&] { browser->putAccessRights(4); }, platform::err::kInvalidCall));
}

TEST(Browser, AFlatNamespaceHasOnlyLeaves) {
  auto browser = BrowserOf(kFlat);
  EXPECT_EQ(browser->organization(), OPCFlat);
  // Asking a flat namespace for branches gives an empty list, not an error.
  browser->showBranches();
  EXPECT_THAT(Listed(*browser), IsEmpty());
  browser->showLeafs(true);
  EXPECT_THAT(Listed(*browser), ElementsAre("P1", "P2", "P3"));
  browser->showLeafs(false);
  EXPECT_THAT(Listed(*browser), ElementsAre("P1", "P2", "P3"));
  EXPECT_EQ(browser->getItemID(u"P2"), u"P2");
  EXPECT_TRUE(FailsWith([&] { browser->moveDown(u"P1"); }, platform::err::kInvalidCall));
}

// The number of paths decides the shape of the result: none gives Empty, one a plain text, two an
// array counted from 1.
TEST(Browser, AccessPathsAreEmptyATextOrAnArray) {
  auto browser = BrowserOf(R"({"organization": "flat", "leaves": [{"name": "N"},
      {"name": "O", "accessPaths": ["PLC1"]}, {"name": "T", "accessPaths": ["PLC1", "PLC2"]}]})");
  EXPECT_EQ(testing::Literal(browser->getAccessPaths(u"N")), "Empty");
  EXPECT_EQ(testing::Literal(browser->getAccessPaths(u"O")), "\"PLC1\"");
  EXPECT_EQ(testing::Literal(browser->getAccessPaths(u"T")), "Array(1 To 2)[\"PLC1\", \"PLC2\"]");
}

struct FaultCase {
  std::string json;
  std::function<void(OPCBrowser&)> call;
  int32_t number;
};

TEST(Browser, InjectedFaultsFailTheirCall) {
  // The three builders put the fault at different levels: on the whole server, on branch A or on
  // leaf L.
  auto all = [](const std::string& op) {
    return R"({"faults": {")" + op + R"(": "0x80004001"}, "branches": [{"name": "A",
        "leaves": [{"name": "L"}]}]})";
  };
  auto branch = [](const std::string& op) {
    return R"({"branches": [{"name": "A", "faults": {")" + op + R"(": "0x80004005"},
        "leaves": [{"name": "L"}]}]})";
  };
  auto leaf = [](const std::string& op) {
    return R"({"leaves": [{"name": "L", "faults": {")" + op + R"(": "0x80070057"}}]})";
  };
  // The call is captured by value because the returned function runs later, in the loop, when the
  // parameter is gone.
  auto intoA = [](std::function<void(OPCBrowser&)> f) {
    return [f](OPCBrowser& b) {
      b.moveDown(u"A");
      f(b);
    };
  };
  const int32_t kFail = platform::hr::kFail;
  // The expected number depends on the injected code: 0x80004001 arrives as 445 and 0x80070057 as
  // 5, while 0x80004005 is expected as kFail. A fault of branch A hits moveDown on entering it
  // from the root, but the other calls only once the position is inside A, hence intoA. The count
  // and names cases list the leaves first, so that there is a list to ask about.
  const FaultCase cases[] = {
      {all("organization"), [](OPCBrowser& b) { b.organization(); }, 445},
      {all("accessRights"), [](OPCBrowser& b) { b.putAccessRights(0); }, 445},
      {all("showBranches"), [](OPCBrowser& b) { b.showBranches(); }, 445},
      {all("showLeafs"), [](OPCBrowser& b) { b.showLeafs(true); }, 445},
      {all("count"), [](OPCBrowser& b) { b.count(); }, 445},
      {all("names"), [](OPCBrowser& b) { b.names(); }, 445},
      {all("moveDown"), [](OPCBrowser& b) { b.moveDown(u"A"); }, 445},
      {all("moveUp"), [](OPCBrowser& b) { b.moveUp(); }, 445},
      {all("getItemID"), intoA([](OPCBrowser& b) { b.getItemID(u"L"); }), 445},
      {all("getAccessPaths"), [](OPCBrowser& b) { b.getAccessPaths(u"A.L"); }, 445},
      {branch("moveDown"), [](OPCBrowser& b) { b.moveDown(u"A"); }, kFail},
      {branch("moveUp"), intoA([](OPCBrowser& b) { b.moveUp(); }), kFail},
      {branch("showBranches"), intoA([](OPCBrowser& b) { b.showBranches(); }), kFail},
      {branch("showLeafs"), intoA([](OPCBrowser& b) { b.showLeafs(false); }), kFail},
      {branch("count"), intoA([](OPCBrowser& b) { b.showLeafs(false), b.count(); }), kFail},
      {branch("names"), intoA([](OPCBrowser& b) { b.showLeafs(false), b.names(); }), kFail},
      {leaf("getItemID"), [](OPCBrowser& b) { b.getItemID(u"L"); }, 5},
      {leaf("getAccessPaths"), [](OPCBrowser& b) { b.getAccessPaths(u"L"); }, 5},
  };
  for (const FaultCase& c : cases) {
    // A new browser for each case keeps the position and list of one case out of the next.
    auto browser = BrowserOf(c.json);
    EXPECT_TRUE(FailsWith([&] { c.call(*browser); }, c.number)) << c.json;
  }
}

TEST(Browser, BranchFaultsStayInTheirBranch) {
  auto browser = BrowserOf(R"({"branches": [
      {"name": "A", "faults": {"showLeafs": "0x80004005", "names": "0x80004005"}},
      {"name": "B", "leaves": [{"name": "L"}]}]})");
  // The flat list from the root passes through A without raising A's faults; they apply only to
  // calls made while A is the position.
  browser->showLeafs(true);
  EXPECT_THAT(Listed(*browser), ElementsAre("L"));
  browser->moveDown(u"B");
  browser->showLeafs(false);
  EXPECT_THAT(Listed(*browser), ElementsAre("L"));
}

TEST(Browser, ALyingServerListsWhatItLikesAndMiscounts) {
  auto browser = BrowserOf(R"({"count": 7, "leaves": [{"name": "A", "listedAs": null},
      {"name": "B", "listedAs": 5}, {"name": "C", "listedAs": ["x"]}, {"name": "D"}],
      "branches": [{"name": "Z", "listedAs": true}]})");
  browser->showLeafs(false);
  // listedAs replaces the name in the list with any JSON value, and Listed shows those that are
  // not texts as literals; D has none and keeps its name.
  EXPECT_THAT(Listed(*browser), ElementsAre("Null", "5&", "Array(0 To 0)[\"x\"]", "D"));
  // The count comes from the namespace's "count", not from the four entries listed.
  EXPECT_EQ(browser->count(), 7);
  browser->showBranches();
  EXPECT_THAT(Listed(*browser), ElementsAre("True"));
  // The lookup still goes by the real name, although the list showed Null for this leaf.
  EXPECT_EQ(browser->getItemID(u"A"), u"A");
}

}  // namespace
}  // namespace automation
