// Tests of ticking and clearing every match at once: the tree ends as the user's toggles of the
// matches one by one leave it, with one Change, and a stop between chunks leaves it consistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostFixture.h"
#include "host/Find.h"
#include "host/TreeItems.h"
#include "platform/Utf.h"

namespace host {
namespace {

std::u16string States(const widgets::TreeView& tvw) {
  std::u16string states;
  for (const widgets::Node& node : WalkTree(tvw).nodes) states += StateOf(node);
  return states;
}

// What the user's toggles give: Space on each match until it has the state (twice for a partly
// selected one that is cleared).
int32_t ToggleOneByOne(widgets::TreeView& tvw, const std::vector<widgets::Node>& matches,
                       bool select) {
  char16_t wanted = select ? u'1' : u'0';
  int32_t changed = 0;
  for (const widgets::Node& node : matches) {
    if (StateOf(node) == wanted) continue;
    ++changed;
    while (StateOf(node) != wanted) ToggleAsUser(tvw, node);
  }
  return changed;
}

// Every folder's state is what its children give it by the three-state rule.
void ExpectConsistent(const widgets::TreeView& tvw) {
  for (const widgets::Node& node : WalkTree(tvw).nodes) {
    if (node.children() == 0) continue;
    bool any1 = false, any0 = false, any2 = false;
    for (widgets::Node c = node.child(); !c.isNothing(); c = c.next()) {
      any1 = any1 || StateOf(c) == u'1';
      any0 = any0 || StateOf(c) == u'0';
      any2 = any2 || StateOf(c) == u'2';
    }
    char16_t expected = any2 || (any1 && any0) ? u'2' : any1 ? u'1' : u'0';
    ASSERT_EQ(StateOf(node), expected) << platform::ToUtf8(node.fullPath());
  }
}

class SelectMatchesTest : public HostFixture {};

TEST_F(SelectMatchesTest, TheTreeEndsAsTheTogglesOneByOneLeaveItWithOneChange) {
  struct Case {
    const char16_t* pattern;
    const char16_t* ticked;  // a node ticked before, so that folders are partly selected
    bool select;
  };
  const Case cases[] = {
      {u"a", nullptr, true},
      {u"a", u"Tank\xFFLevel", true},
      {u"a", u"Tank\xFFLevel", false},
      {u"e", u"Pump\xFFMotor\xFFSpeed", false},
      {u"Motor", nullptr, true},
      {u"Tank", u"Tank\xFFMode", false},
      {u"Level", u"Tank\xFFLevel", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.pattern) + (c.select ? " a" : " A"));
    auto bulk = Browsed(u"Test.Plant");
    auto single = Browsed(u"Test.Plant");
    for (OPCItemBrowser* control : {bulk.get(), single.get()}) {
      widgets::TreeView& tvw = control->tvw();
      for (widgets::Node& n : WalkTree(tvw).nodes) n.setExpanded(true);
      if (c.ticked == nullptr) continue;
      int found = 0;
      for (const widgets::Node& n : WalkTree(tvw).nodes) {
        if (n.fullPath() != u"Test.Plant\xFF" + std::u16string(c.ticked)) continue;
        ToggleAsUser(tvw, n);
        ++found;
      }
      ASSERT_EQ(found, 1);
    }
    Finder bulkFinder, singleFinder;
    bulkFinder.search(bulk->tvw(), c.pattern);
    singleFinder.search(single->tvw(), c.pattern);
    ASSERT_FALSE(bulkFinder.matches().empty());
    int changesBefore = site.changes();
    int32_t changed = bulkFinder.selectAll(*bulk, c.select);
    EXPECT_EQ(site.changes() - changesBefore, changed > 0 ? 1 : 0);
    EXPECT_EQ(changed, ToggleOneByOne(single->tvw(), singleFinder.matches(), c.select));
    EXPECT_EQ(States(bulk->tvw()), States(single->tvw()));
    ExpectConsistent(bulk->tvw());
  }
}

TEST_F(SelectMatchesTest, AStopBetweenChunksLeavesEveryFolderRight) {
  auto control = Browsed(u"Sim.Gen.2.10.300");  // 30,000 items, more than a chunk
  Finder finder;
  finder.search(control->tvw(), u"Item");
  ASSERT_GT(finder.matches().size(), OPCItemBrowser::kSelectChunk);
  std::vector<size_t> asked;
  int32_t changed = finder.selectAll(*control, true, [&](size_t done) {
    asked.push_back(done);
    return false;
  });
  EXPECT_EQ(asked, std::vector<size_t>{OPCItemBrowser::kSelectChunk});
  EXPECT_EQ(changed, int32_t(OPCItemBrowser::kSelectChunk));
  ExpectConsistent(control->tvw());
  EXPECT_EQ(finder.selectAll(*control, false), changed);
  EXPECT_EQ(StateOf(WalkTree(control->tvw()).nodes.front()), u'0');
}

}  // namespace
}  // namespace host
