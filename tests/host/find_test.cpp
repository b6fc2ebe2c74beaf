// Tests of find over the nodes' texts and item IDs: the matches are those of a search without
// regard to case over each node's own texts, whatever letters they hold.
#include "host/Find.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/CItemInfo.h"
#include "platform/TextCompare.h"
#include "platform/Utf.h"
#include "widgets/TreeView.h"

namespace host {
namespace {

struct Leaf {
  std::u16string text, id;
};

// Folders of ASCII and of other letters, each holding leaves whose texts or IDs are such.
const std::vector<Leaf> kLeaves = {
    {u"Pump1", u"Plant.Area1.Pump1"},       {u"PUMP2", u"Plant.Area1.PUMP2"},
    {u"Ventil", u"Anlage.Größe.Ventil"},    {u"Größe", u"Anlage.GRÖSSE"},
    {u"Kelvin", u"Plant.Temp.\u212Aelvin"}, {u"Ärger", u"Plant.aerger"},
};

TEST(FindTest, MatchesAreThoseOfACaseBlindSearchOverEachNodesTexts) {
  widgets::TreeView tree(&widgets::ImageList::Standard());
  widgets::Node folder =
      tree.add(widgets::Node(), widgets::Relationship::Child, u"Größe Area", u"imgOrdnerZu_0");
  for (const Leaf& leaf : kLeaves) {
    widgets::Node node = tree.add(folder, widgets::Relationship::Child, leaf.text, u"imgI4_0");
    auto item = std::make_shared<CItemInfo>();
    item->ID = leaf.id;
    node.setTag(item);
  }
  for (const char16_t* pattern : {u"pump", u"PuMp2", u"area", u"plant.", u"größe", u"GRÖSSE", u"k",
                                  u"\u212A", u"ärg", u"ÄRGER", u"e", u"no such", u"ö"}) {
    SCOPED_TRACE(platform::ToUtf8(pattern));
    std::vector<widgets::Node> expected;
    for (widgets::Node node = folder; !node.isNothing();
         node = node == folder ? node.child() : node.next()) {
      const auto* item = dynamic_cast<const CItemInfo*>(node.tagObject());
      if (platform::TextContains(node.text(), pattern) ||
          (item && platform::TextContains(item->ID.str(), pattern)))
        expected.push_back(node);
    }
    Finder finder;
    finder.search(tree, pattern);
    EXPECT_EQ(finder.matches(), expected);
  }
}

}  // namespace
}  // namespace host
