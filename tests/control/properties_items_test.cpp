// Tests of the item attributes (fixed or asked of the server), the host's item table and the
// sanitising of names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ControlFixture.h"
#include "TestAccess.h"

namespace {

using Access = OPCItemBrowserTestAccess;
using platform::Variant;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An attribute list: one entry (name, fixed value) per row.
Variant Attributes(const std::vector<std::pair<Variant, Variant>>& entries) {
  // A Bound is a lower bound and an element count, so this is a list of n rows by 2 columns, both
  // counted from 0. Column 0 takes the attribute's name and column 1 its fixed value.
  platform::SafeArray list(
      platform::VarType::Variant,
      {platform::Bound{0, static_cast<int32_t>(entries.size())}, platform::Bound{0, 2}});
  for (size_t i = 0; i < entries.size(); ++i) {
    list.set(static_cast<int32_t>(i), 0, entries[i].first);
    list.set(static_cast<int32_t>(i), 1, entries[i].second);
  }
  return Variant(std::move(list));
}

// A host item table: six attribute rows from firstRow on, one column per item from firstColumn.
Variant Table(const std::vector<std::vector<Variant>>& columns, int32_t firstColumn = 0,
              int32_t firstRow = 0) {
  // The first dimension is the attribute row and the second the item. The rows stand for ID, name,
  // data type, access rights, field size and access path, in that order. A column must not hold
  // more than six values; a shorter one leaves its last cells unset.
  platform::SafeArray table(platform::VarType::Variant,
                            {platform::Bound{firstRow, 6},
                             platform::Bound{firstColumn, static_cast<int32_t>(columns.size())}});
  for (size_t j = 0; j < columns.size(); ++j)
    for (size_t r = 0; r < columns[j].size(); ++r)
      table.set(firstRow + static_cast<int32_t>(r), firstColumn + static_cast<int32_t>(j),
                columns[j][r]);
  return Variant(std::move(table));
}

// Every test here goes through ReadLeaves, which offers the leaves as a flat namespace and reads
// them at once. Attributes have to be assigned with put_DataStruct before that call, because they
// decide what the read asks for.
class ItemPropsTest : public ControlFixture {
 protected:
  // Reads a flat namespace of the given leaves (JSON objects).
  bool ReadLeaves(std::string_view leaves) {
    // The leaves are pasted between the brackets as they are, so several objects need their own
    // commas and no outer brackets.
    AddServer(u"Props.Server",
              R"({"organization": "flat", "leaves": [)" + std::string(leaves) + "]}");
    ctl->put_OPCServerProgID(u"Props.Server");
    // Calls logged by an earlier read in the same test would otherwise come first in Calls() and
    // spoil ItemCalls().
    log->clear();
    return Access::ReadAllOPCItems(*ctl);
  }

  // The calls of the item steps: what was asked after the list was enumerated.
  std::vector<std::string> ItemCalls() const {
    std::vector<std::string> calls = Calls();
    // A flat read lists its names once and then turns to the single items, so everything behind
    // the first "Names" belongs to items. Connecting and listing are covered by the tests of the
    // reading.
    auto names = std::find(calls.begin(), calls.end(), "Names");
    return std::vector<std::string>(names + 1, calls.end());
  }
};

// The four attributes differ from one another, so a mixed-up field shows in the record. With
// everything asked, the record is "A|A|1|3|2|PLC1": ID, name, rights 1, type 3, field size 2 for
// the two elements, access path.
constexpr char kLeafA[] =
    R"({"name": "A", "type": 3, "rights": 1, "value": [1, 2], "accessPaths": ["PLC1"]})";

// A DataStruct that was never assigned differs from one assigned empty: here the mask is 0, while
// assigning an empty Variant makes it 15 and asks for all four attributes.
TEST_F(ItemPropsTest, NeverAssignedDataStructAsksOnlyForTheItemID) {
  EXPECT_EQ(Access::QueryMask(*ctl), 0);
  ASSERT_TRUE(ReadLeaves(kLeafA));
  EXPECT_THAT(ItemCalls(), ElementsAre("GetItemID(A)"));
  // Type, rights and path stay empty, but the field size is "0". The empty type is also why the
  // tree shows imgVariable_0, although the server has type 3 for this leaf.
  EXPECT_THAT(Records(), ElementsAre("A|A|||0|"));
  EXPECT_EQ(TreeDump(), "0 imgOrdnerZu_0 Props.Server\n1 imgVariable_0 A\n");
}

// An attribute named in the list is fixed, and the server is no longer asked for it. The mask
// holds what is still asked: 1 for the type, 2 for the rights, 4 for the field size and 8 for the
// access path.
TEST_F(ItemPropsTest, DataStructDecidesWhatTheServerIsAsked) {
  struct Case {
    const char* label;
    Variant list;
    // The bits left to ask, starting from 15. Fixing type and rights gives 15 - 1 - 2 = 12.
    int32_t mask;
    // Bits 1, 2 and 4 become the properties 1, 5 and 2 of a single GetItemProperties call, and bit
    // 8 becomes GetAccessPaths. A call with nothing left to ask is dropped, so mask 7 has no
    // GetAccessPaths and mask 0 has GetItemID alone.
    std::vector<std::string> calls;
    // ID, name, rights, type, field size and access path. Rights come before the type here, unlike
    // in HostItemsTest::Fields.
    std::string record;
  };
  // Names match without regard to case, unknown names are passed over, and the last entry of a
  // name counts. An entry with an empty value still fixes its attribute: the last case has mask 15
  // - 1 - 4 = 10, an empty type and field size 0, although the server knows both.
  const std::vector<Case> cases = {
      {"empty",
       Variant(),
       15,
       {"GetItemID(A)", "GetItemProperties(A,[1,5,2])", "GetAccessPaths(A)"},
       "A|A|1|3|2|PLC1"},
      {"no array",
       Variant(u"DataType"),
       15,
       {"GetItemID(A)", "GetItemProperties(A,[1,5,2])", "GetAccessPaths(A)"},
       "A|A|1|3|2|PLC1"},
      {"type",
       Attributes({{u"DataType", Variant::Int32(99)}}),
       14,
       {"GetItemID(A)", "GetItemProperties(A,[5,2])", "GetAccessPaths(A)"},
       "A|A|1|99|2|PLC1"},
      {"type and rights in other case",
       Attributes({{u"datatype", u"8"}, {u"DATAACCESS", Variant::Int16(2)}}),
       12,
       {"GetItemID(A)", "GetItemProperties(A,[2])", "GetAccessPaths(A)"},
       "A|A|2|8|2|PLC1"},
      {"field size",
       Attributes({{u"DataField", u"5"}}),
       11,
       {"GetItemID(A)", "GetItemProperties(A,[1,5])", "GetAccessPaths(A)"},
       "A|A|1|3|5|PLC1"},
      {"access path",
       Attributes({{u"DataAccessPath", u"P9"}}),
       7,
       {"GetItemID(A)", "GetItemProperties(A,[1,5,2])"},
       "A|A|1|3|2|P9"},
      {"all four",
       Attributes({{u"DataType", u"8"},
                   {u"DataAccess", Variant::Int32(3)},
                   {u"DataField", Variant::Double(5)},
                   {u"DataAccessPath", u"PLC9"}}),
       0,
       {"GetItemID(A)"},
       "A|A|3|8|5|PLC9"},
      {"other names and the last of a name",
       Attributes({{u"Type", u"1"}, {u"DataType", u"1"}, {u"DataType", u"2"}}),
       14,
       {"GetItemID(A)", "GetItemProperties(A,[5,2])", "GetAccessPaths(A)"},
       "A|A|1|2|2|PLC1"},
      {"empty fixed values",
       Attributes({{u"DataType", Variant()}, {u"DataField", Variant()}}),
       10,
       {"GetItemID(A)", "GetItemProperties(A,[5])", "GetAccessPaths(A)"},
       "A|A|1||0|PLC1"},
  };
  for (const Case& c : cases) {
    // One control serves all cases, so each assignment has to start again from the full mask. The
    // field size case expects 11 right after a case that ended with 12, which needs the bits 1 and
    // 2 back.
    ctl->put_DataStruct(c.list);
    EXPECT_EQ(Access::QueryMask(*ctl), c.mask) << c.label;
    ASSERT_TRUE(ReadLeaves(kLeafA));
    EXPECT_EQ(ItemCalls(), c.calls) << c.label;
    EXPECT_THAT(Records(), ElementsAre(c.record)) << c.label;
  }
  EXPECT_THAT(Boxes(), IsEmpty());
}

// The failing lists are reported in a box and not to the caller. The first has one dimension where
// two are needed, and it leaves the mask at 15.
TEST_F(ItemPropsTest, DataStructFailuresAreReported) {
  ctl->put_DataStruct(Variant(platform::SafeArray::Vector({u"DataType", u"8"})));
  EXPECT_EQ(Access::QueryMask(*ctl), 15);
  // The single row has the index 40000, which is more than the 32767 a signed 16-bit integer can
  // hold, hence the Overflow.
  ctl->put_DataStruct(Variant(platform::SafeArray(
      platform::VarType::Variant, {platform::Bound{40000, 1}, platform::Bound{0, 2}})));
  // Entries before a failure stay applied.
  platform::SafeArray noValues(platform::VarType::Variant,
                               {platform::Bound{0, 2}, platform::Bound{0, 1}});
  // Row 0 has a name but there is no column 1 to take its value from. The mask still drops from 15
  // to 7, so the bit of an attribute is cleared before its value is read.
  noValues.set(0, 0, u"DataAccessPath");
  ctl->put_DataStruct(Variant(noValues));
  EXPECT_EQ(Access::QueryMask(*ctl), 7);
  EXPECT_THAT(Boxes(), ElementsAre("SetDataStruct|9   Subscript out of range|OK",
                                   "SetDataStruct|6   Overflow|OK",
                                   "SetDataStruct|9   Subscript out of range|OK"));
}

// The size is the upper bound of the value's array plus one, not the number of elements. FromOne
// runs from 1 to 3 and gives 4; FromFive is empty with the upper bound 4 and gives 5. An empty
// array from 0 gives -1, and a value that is no array gives 0.
TEST_F(ItemPropsTest, FieldSizeComesFromTheCurrentValue) {
  ctl->put_DataStruct(Variant());
  ASSERT_TRUE(ReadLeaves(R"(
      {"name": "Empty", "type": 8194, "value": []},
      {"name": "Three", "type": 8195, "value": [1, 2, 3]},
      {"name": "FromOne", "type": 8195, "value": {"lower": 1, "elements": [10, 20, 30]}},
      {"name": "FromFive", "type": 8195, "value": {"lower": 5, "elements": []}},
      {"name": "Scalar", "type": 8195, "value": 5},
      {"name": "Real", "type": 8197, "value": [0.5]})"));
  EXPECT_THAT(Records(),
              ElementsAre("Empty|Empty|3|2|-1|", "Three|Three|3|3|3|", "FromOne|FromOne|3|3|4|",
                          "FromFive|FromFive|3|3|5|", "Scalar|Scalar|3|3|0|", "Real|Real|3|5|1|"));
  // The pictures follow the type without the array flag 8192, so 8195 becomes 3 and imgI4_0.
  // GetImageKey itself knows no 8195 and would answer imgVariable_0.
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 Props.Server\n"
            "1 imgI2_0 Empty\n"
            "1 imgI4_0 Three\n"
            "1 imgI4_0 FromOne\n"
            "1 imgI4_0 FromFive\n"
            "1 imgI4_0 Scalar\n"
            "1 imgR8_0 Real\n");
}

// With several paths the server's first one is taken; with none the field stays empty and no box
// appears in the record's place. The type 8 and rights 3 are what the test server reports for a
// leaf that names neither.
TEST_F(ItemPropsTest, SeveralAccessPathsGiveTheFirst) {
  ctl->put_DataStruct(Variant());
  ASSERT_TRUE(ReadLeaves(R"(
      {"name": "None"}, {"name": "One", "accessPaths": ["P1"]},
      {"name": "Two", "accessPaths": ["P1", "P1.Backup"]})"));
  EXPECT_THAT(Records(), ElementsAre("None|None|3|8|0|", "One|One|3|8|0|P1", "Two|Two|3|8|0|P1"));
}

// The code 0x80004001 means "not implemented". It is no failure of the item: the leaf is shown
// with the fields read so far, no box appears, and the read goes on, as E proves. D lacks even its
// ID and still gets a node.
TEST_F(ItemPropsTest, NotImplementedShowsTheLeafWithWhatWasRead) {
  ctl->put_DataStruct(Variant());
  ASSERT_TRUE(ReadLeaves(std::string(kLeafA) + R"(,
      {"name": "B", "type": 5, "faults": {"getItemProperties": "0x80004001"}},
      {"name": "C", "type": 11, "rights": 2, "faults": {"getAccessPaths": "0x80004001"}},
      {"name": "D", "faults": {"getItemID": "0x80004001"}},
      {"name": "E", "type": 7, "accessPaths": ["P"]})"));
  EXPECT_THAT(Boxes(), IsEmpty());
  // B follows A but keeps none of A's attributes.
  EXPECT_THAT(Records(),
              ElementsAre("A|A|1|3|2|PLC1", "B|B|||0|", "C|C|2|11|0|", "|D|||0|", "E|E|3|7|0|P"));
  EXPECT_EQ(TreeDump(),
            "0 imgOrdnerZu_0 Props.Server\n"
            "1 imgI4_0 A\n"
            "1 imgVariable_0 B\n"
            "1 imgBoolean_0 C\n"
            "1 imgVariable_0 D\n"
            "1 imgDate_0 E\n");
}

// In a flat read such a value ends the whole list, yet ReadLeaves returns true. The outcome
// therefore has to be checked through the boxes, the node count and the calls.
TEST_F(ItemPropsTest, ValuesThatCannotBecomeAttributesEndTheRead) {
  struct Case {
    const char* label;
    Variant list;
    std::string leaf;
    std::vector<std::string> boxes;
  };
  // The second box names the item and the type known by then. In the first case the values 2, 3
  // and 7 lie at 0 to 2 but are read from 1 on: the rights 3 are taken for the type, 7 for the
  // rights, and index 3 is out of range. Hence "A     3" for a leaf of type 2.
  const std::vector<Case> cases = {
      {"values array from 0",
       Variant(),
       R"({"name": "A", "type": 2, "value": 7, "valuesLowerBound": 0})",
       {"GetItemProperties|9   Subscript out of range|OK", "DEVEDOzazOrudovi|A     3|OK"}},
      {"type that is no number",
       Variant(),
       R"({"name": "A", "properties": {"1": "x"}})",
       {"GetItemProperties|13   Type mismatch|OK", "DEVEDOzazOrudovi|A     |OK"}},
      {"fixed field size that is no number",
       Attributes({{u"DataType", u"8"}, {u"DataField", u"x"}}),
       R"({"name": "A"})",
       {"GetItemProperties|13   Type mismatch|OK", "DEVEDOzazOrudovi|A     8|OK"}},
      {"unknown item",
       Variant(),
       R"({"name": "A", "faults": {"getItemProperties": "0xC0040007"}})",
       {"GetItemProperties|-1073479673   Application-defined or object-defined error|OK",
        "DEVEDOzazOrudovi|A     |OK"}},
  };
  for (const Case& c : cases) {
    site.clearEvents();
    // Boxes from earlier cases may still be in the list, so their number is noted here and cut off
    // the front below.
    const size_t before = site.boxes().size();
    ctl->put_DataStruct(c.list);
    ASSERT_TRUE(ReadLeaves(c.leaf + R"(, {"name": "Z"})"));
    std::vector<std::string> boxes = Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<ptrdiff_t>(before));
    EXPECT_EQ(boxes, c.boxes) << c.label;
    // Only the root is left: A is not added once its attributes failed, and Z is never reached.
    EXPECT_EQ(ctl->tvw().count(), 1) << c.label;
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetItemID(Z)"), 0) << c.label;
  }
}

class HostItemsTest : public ControlFixture {
 protected:
  // Gives null for an unknown key. The record stays owned by the host table, so the pointer must
  // not be used after Terminate, which empties that table.
  const CItemInfo* HostItem(const Variant& key) const {
    const std::shared_ptr<CItemInfo>* info = Access::HostItems(*ctl).find(key);
    return info ? info->get() : nullptr;
  }
  // The type comes before the rights here, in the order of the table's rows. A missing record
  // becomes "(none)", so a failed lookup shows as a plain text difference.
  static std::string Fields(const CItemInfo* info) {
    if (!info) return "(none)";
    return platform::ToUtf8(info->ID + u"|" + info->Name + u"|" + info->DataType + u"|" +
                            info->AccessRights + u"|" + info->FieldSize + u"|" + info->AccessPath);
  }
};

// The columns may start at 1, as here, but the rows have to start at 0. Numbers and Booleans
// become text, 2.5 as "2.5" and true as "True". Null or empty cells become empty text, though a
// Null item ID is an error.
TEST_F(HostItemsTest, ColumnsBecomeRecordsAsText) {
  ctl->put_Data(
      Table({{u"P.A", u"A", Variant::Int16(5), Variant::Int32(3), Variant::Int32(0), u"PLC1"},
             {u"P.B", u"B", u"8", u"1", Variant::Double(2.5), Variant::Null()},
             {u"P.C", u"C", Variant::Bool(true), u"", Variant(), Variant()}},
            1));
  ASSERT_TRUE(Access::ReadAllDataItems(*ctl));
  EXPECT_EQ(Access::HostItems(*ctl).count(), 3u);
  EXPECT_EQ(Fields(HostItem(u"P.A")), "P.A|A|5|3|0|PLC1");
  EXPECT_EQ(Fields(HostItem(u"P.B")), "P.B|B|8|1|2.5|");
  EXPECT_EQ(Fields(HostItem(u"P.C")), "P.C|C|True|||");
}

// By default the ID row is the key, and with eItemName the name row. The three columns share one
// ID and one name between different pairs, so both keys give two records, but not the same two.
TEST_F(HostItemsTest, KeyRowFollowsCompareField) {
  const Variant table = Table({{u"P.A", u"Area/A", u"3", u"3", u"0", u""},
                               {u"P.B", u"Area/A", u"5", u"3", u"0", u""},
                               {u"P.A", u"Area/C", u"8", u"3", u"0", u""}});
  ctl->put_Data(table);
  ASSERT_TRUE(Access::ReadAllDataItems(*ctl));
  EXPECT_EQ(Access::HostItems(*ctl).count(), 2u);
  EXPECT_EQ(Fields(HostItem(u"P.A")), "P.A|Area/A|3|3|0|");  // the first column counts

  // Reads never remove records, so without Terminate those keyed by ID would stay beside the ones
  // keyed by name. The table given to put_Data survives and is not assigned again.
  ASSERT_EQ(ctl->Terminate(), VARIANT_TRUE);
  ctl->put_CompareField(eItemName);
  ASSERT_TRUE(Access::ReadAllDataItems(*ctl));
  EXPECT_EQ(Access::HostItems(*ctl).count(), 2u);
  EXPECT_EQ(Fields(HostItem(u"Area/A")), "P.A|Area/A|3|3|0|");
  EXPECT_EQ(Fields(HostItem(u"Area/C")), "P.A|Area/C|8|3|0|");
  EXPECT_EQ(HostItem(u"P.A"), nullptr);
}

// "Both" occurs in both tables with different types; the second read adds "New" and leaves the
// existing record alone, which makes three.
TEST_F(HostItemsTest, ReadsOnlyAddUntilTerminate) {
  ctl->put_Data(
      Table({{u"Old", u"Old", u"3", u"3", u"0", u""}, {u"Both", u"Both", u"3", u"3", u"0", u""}}));
  ASSERT_TRUE(Access::ReadAllDataItems(*ctl));
  ctl->put_Data(
      Table({{u"Both", u"Both", u"5", u"1", u"0", u""}, {u"New", u"New", u"3", u"3", u"0", u""}}));
  ASSERT_TRUE(Access::ReadAllDataItems(*ctl));
  EXPECT_EQ(Access::HostItems(*ctl).count(), 3u);
  EXPECT_EQ(Fields(HostItem(u"Old")), "Old|Old|3|3|0|");
  EXPECT_EQ(Fields(HostItem(u"Both")), "Both|Both|3|3|0|");  // the earlier record stays
  // An empty Variant counts as no table: the read succeeds and neither adds nor removes anything.
  ctl->put_Data(Variant());
  ASSERT_TRUE(Access::ReadAllDataItems(*ctl));
  EXPECT_EQ(Access::HostItems(*ctl).count(), 3u);
  ASSERT_EQ(ctl->Terminate(), VARIANT_TRUE);
  EXPECT_EQ(Access::HostItems(*ctl).count(), 0u);
}

// The record's ID is the text "5", but its key keeps the cell's type. A lookup with the text
// therefore finds nothing.
TEST_F(HostItemsTest, KeyIsTheCellUnconverted) {
  ctl->put_Data(Table({{Variant::Int32(5), u"A", u"3", u"3", u"0", u""}}));
  ASSERT_TRUE(Access::ReadAllDataItems(*ctl));
  EXPECT_EQ(Fields(HostItem(Variant::Int32(5))), "5|A|3|3|0|");
  EXPECT_EQ(HostItem(u"5"), nullptr);
}

TEST_F(HostItemsTest, BadTablesAreReported) {
  struct Case {
    const char* label;
    Variant table;
    std::string box;
  };
  // With rows 1 to 6 the row 0 of the IDs does not exist. An array in the name cell cannot become
  // text, which gives the type mismatch.
  const std::vector<Case> cases = {
      {"null item ID", Table({{Variant::Null(), u"A", u"3", u"3", u"0", u""}}),
       "ReadAllDataItems|94   Invalid use of Null|OK"},
      {"rows 1 to 6", Table({{u"P.A", u"A", u"3", u"3", u"0", u""}}, 0, 1),
       "ReadAllDataItems|9   Subscript out of range|OK"},
      {"one dimension", Variant(platform::SafeArray::Vector({u"P.A", u"A"})),
       "ReadAllDataItems|9   Subscript out of range|OK"},
      {"array in a cell",
       Table({{u"P.A", platform::MakeArray({Variant::Int32(1)}), u"3", u"3", u"0", u""}}),
       "ReadAllDataItems|13   Type mismatch|OK"},
  };
  for (const Case& c : cases) {
    site.clearEvents();
    ctl->put_Data(c.table);
    EXPECT_FALSE(Access::ReadAllDataItems(*ctl)) << c.label;
    EXPECT_THAT(SiteEvents("box"), ElementsAre("box|" + c.box)) << c.label;
  }
}

// The host's table is read before the server is contacted, so its failure leaves the call log
// empty although the ProgID is registered. Browse still returns eSuccess; the box is the sign of
// the failure.
TEST_F(HostItemsTest, FailingTableEndsBrowseBeforeTheServerIsAsked) {
  AddServer(u"Test.Server", R"({"leaves": [{"name": "A"}]})");
  ctl->put_OPCServerProgID(u"Test.Server");
  ctl->put_Data(Table({{Variant::Null(), u"A", u"3", u"3", u"0", u""}}));
  EXPECT_EQ(ctl->Browse(), eSuccess);
  EXPECT_THAT(Boxes(), ElementsAre("ReadAllDataItems|94   Invalid use of Null|OK"));
  EXPECT_THAT(Calls(), IsEmpty());
}

TEST(SanitiseNames, ReplacesTheListedCharactersAndMarksALeadingDigit) {
  // Characters are replaced one for one, so the length stays the same unless the name starts with
  // a digit 0 to 9, which adds "_" at the end and not in front: "5.5" becomes "5_5" and then
  // "5_5_". The opening brace is on the list but the closing one is not.
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"Tank 1.Level", u"Tank_1_Level"},
      {u"1st", u"1st_"},
      {u"5.5", u"5_5_"},
      {u"-5", u"_5"},
      {u"", u""},
      {u"A{B}", u"A_B}"},
      {u"Gr\u00F6\u00DFe\u00A71\u00B4", u"Gr\u00F6\u00DFe_1_"},
      {u"..", u"__"},
      {u"/ &!\"\u00A7$\\()[]={`\u00B4*+~'#|><;:.,-", std::u16string(29, u'_')},
      {u"}%?@^_Az\u00E9", u"}%?@^_Az\u00E9"},
      {u"9", u"9_"},
      {u"\uFF0F\uFF0E", u"\uFF0F\uFF0E"},  // full-width solidus and full stop stay
      {u"\uFF11x", u"\uFF11x"},            // a full-width digit is no leading digit
      {u"\u0661x", u"\u0661x"},            // nor is an Arabic-Indic one
  };
  for (const auto& [name, result] : cases)
    EXPECT_EQ(Access::ReplaceSpecialChars(name), result) << platform::ToUtf8(name);
}

}  // namespace
