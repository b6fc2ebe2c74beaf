// Tests of the change sets and their index lists.
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "control/TestAccess.h"
#include "platform/Convert.h"

namespace {

using Access = OPCItemBrowserTestAccess;
using platform::Variant;
using widgets::Node;

// The call's parentheses keep the commas of the list from splitting the arguments of EXPECT_EQ;
// Strings({}) is the empty list.
std::vector<std::string> Strings(std::initializer_list<const char*> texts) {
  return std::vector<std::string>(texts.begin(), texts.end());
}

// The item keys of a set: row 0 of an item table, the entries of a list; none for the 0.
std::vector<std::string> KeysOf(const Variant& set) {
  std::vector<std::string> out;
  // Anything that is not an array gives no keys, so an empty result here does not prove that the
  // set is the integer 0. IsZero checks that.
  if (!set.isArray()) return out;
  const platform::SafeArray& a = set.asArray();
  // The last dimension counts the items in both shapes: dimension 1 of a key list, dimension 2 of
  // an item table, whose first index is the row.
  for (int32_t j = a.lbound(a.dims()); j <= a.ubound(a.dims()); ++j) {
    out.push_back(platform::ToUtf8(platform::ToText(a.dims() == 1 ? a.at(j) : a.at(0, j))));
  }
  return out;
}

// Compares type and value, so an Empty Variant or an array without entries does not pass for the
// 0.
bool IsZero(const Variant& v) { return platform::Identical(v, Variant::Int32(0)); }

// Builds the state behind the sets by hand, without a server: Item() supplies the shown and
// perhaps ticked nodes, Host() the records the host already holds. Each set follows from comparing
// the two by key. A test may add to either side at any point, since the set getters compute from
// the present state.
class ChangeSetsTest : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    // MakeRoot empties the item dictionaries, so folders and items can only be added after it.
    root = Access::MakeRoot(*ctl, u"Srv");
    folder = Access::AddFolder(*ctl, root, u"P");
  }

  Node Item(const std::u16string& id, bool ticked, const std::u16string& path = u"") {
    // The record holds type and rights as number texts, "3" and "3", which the sets show as
    // "VT_I4" and "R/W". With the defaults of both helpers an item and a host record of the same
    // ID therefore compare equal. Calling this twice with one ID adds a second node of the same
    // key.
    Node nod = Access::AddItem(*ctl, folder, id, Info(id, u"P/" + id, u"3", u"3", u"0", path));
    // A new node is unticked, so a single toggle ticks it and recomputes the folders above.
    if (ticked) Access::ToggleNodeState(*ctl, nod);
    return nod;
  }
  // A host record in the control's text form: "VT_I4", "R/W", field size 0.
  void Host(const std::u16string& id, const std::u16string& type = u"VT_I4",
            const std::u16string& rights = u"R/W", const std::u16string& size = u"0",
            const std::u16string& path = u"") {
    // Only the host dictionary is filled; no node is ticked by this, so ticks and host records can
    // be combined freely.
    Access::AddHostItem(*ctl, Variant(id), Info(id, u"P/" + id, type, rights, size, path));
  }

  Node root, folder;
};

// Covers each combination of ticked and held. "new" is ticked and unknown to the host, so it is to
// add. "same" is ticked and equal, so it is only selected. "other" differs in its path, "" against
// "PLC9", so it is to change. "free" is unticked and unknown, so there is nothing to do, and
// "held" is unticked but known, so it is to remove.
TEST_F(ChangeSetsTest, EachItemEndsUpInTheSetsOfItsRow) {
  Item(u"new", true);
  Item(u"same", true);
  Host(u"same");
  Item(u"other", true);
  Host(u"other", u"VT_I4", u"R/W", u"0", u"PLC9");
  Item(u"free", false);
  Item(u"held", false);
  Host(u"held");
  Host(u"ghost");  // not shown: in no set

  EXPECT_EQ(KeysOf(ctl->get_DataSelected()), Strings({"new", "same", "other"}));
  EXPECT_EQ(KeysOf(ctl->get_DataNoSelected()), Strings({"free", "held"}));
  EXPECT_EQ(KeysOf(ctl->get_DataToAdd()), Strings({"new"}));
  EXPECT_EQ(KeysOf(ctl->get_DataToChange()), Strings({"other"}));
  EXPECT_EQ(KeysOf(ctl->get_DataToRemove()), Strings({"held"}));
  EXPECT_TRUE(Boxes().empty());
}

// Both "shared" nodes stand under one key, and one ticked node is enough to count the item as
// selected. It must then be missing from DataNoSelected, or the host would be told to remove an
// item that is still wanted.
TEST_F(ChangeSetsTest, AnItemShownAtSeveralPlacesIsOneItemSelectedWhenAnyOfItsNodesIsTicked) {
  Node first = Item(u"shared", true);
  Node second = Item(u"shared", false);
  Item(u"other", false);
  Host(u"shared");
  EXPECT_EQ(KeysOf(ctl->get_DataSelected()), Strings({"shared"}));
  EXPECT_EQ(KeysOf(ctl->get_DataNoSelected()), Strings({"other"}));
  EXPECT_TRUE(IsZero(ctl->get_DataToRemove()));
  // With both nodes ticked the item still fills one column, not two.
  Access::ToggleNodeState(*ctl, second);
  EXPECT_EQ(KeysOf(ctl->get_DataSelected()), Strings({"shared"}));
  // Only when the last of its nodes is cleared does the item move to the unselected side, and as
  // the host holds it, to the removals.
  Access::ToggleNodeState(*ctl, first);
  Access::ToggleNodeState(*ctl, second);
  EXPECT_TRUE(IsZero(ctl->get_DataSelected()));
  EXPECT_EQ(KeysOf(ctl->get_DataNoSelected()), Strings({"shared", "other"}));
  EXPECT_EQ(KeysOf(ctl->get_DataToRemove()), Strings({"shared"}));
  // Ticking the other node alone brings the item back, so it does not matter which node carries
  // the tick. The host's record keeps it out of DataToAdd.
  Access::ToggleNodeState(*ctl, second);
  EXPECT_EQ(KeysOf(ctl->get_DataSelected()), Strings({"shared"}));
  EXPECT_TRUE(IsZero(ctl->get_DataToAdd()));
}

TEST_F(ChangeSetsTest, ItemTablesHoldSixRowsPerItemFromTheRecord) {
  Access::AddItem(*ctl, folder, u"L", Info(u"P.L", u"P/L", u"5", u"1", u"10", u"PLC1"));
  Access::AddItem(*ctl, folder, u"W", Info(u"P.W", u"P/W", u"8200", u"2", u"-1", u""));
  // Toggling the folder ticks both items below it in one step.
  Access::ToggleNodeState(*ctl, folder);
  // The rows are ID, Name, type, rights, size and path. The record's texts are converted on the
  // way out: type "5" becomes "VT_R8", rights "1" becomes "R", and the size text "10" becomes the
  // number 10. Type "8200" comes out as "VT_EMPTY", and a negative size is kept.
  EXPECT_EQ(Columns(ctl->get_DataSelected()),
            Strings({R"("P.L", "P/L", "VT_R8", "R", 10&, "PLC1")",
                     R"("P.W", "P/W", "VT_EMPTY", "W", -1&, "")"}));
  EXPECT_EQ(Columns(ctl->get_DataToAdd()), Columns(ctl->get_DataSelected()));
  // The table is bound by reference to what asArray returns, so the Variant stays in a local that
  // outlives it.
  const Variant selected = ctl->get_DataSelected();
  const platform::SafeArray& table = selected.asArray();
  EXPECT_EQ(table.lbound(1), 0);
  EXPECT_EQ(table.ubound(1), 5);
  EXPECT_EQ(table.lbound(2), 0);
}

TEST_F(ChangeSetsTest, KeyListsHoldTheIDOrTheNameAsCompareFieldSays) {
  Item(u"a", false);
  EXPECT_EQ(Columns(ctl->get_DataNoSelected()), Strings({R"("a")"}));
  // The field is changed after the item was entered under its ID, yet the list shows the name. The
  // key is taken from the record at each reading, not from the dictionary entry.
  ctl->put_CompareField(eItemName);
  EXPECT_EQ(Columns(ctl->get_DataNoSelected()), Strings({R"("P/a")"}));
}

TEST_F(ChangeSetsTest, TypeAccessNumericHandsOutTheNumbersAndComparesThem) {
  Item(u"x", true);
  Host(u"x", u"VT_I4", u"R/W");
  EXPECT_EQ(Columns(ctl->get_DataSelected()), Strings({R"("x", "P/x", "VT_I4", "R/W", 0&, "")"}));
  EXPECT_TRUE(IsZero(ctl->get_DataToChange()));
  // The switch acts on the next reading. The item's cells become the numbers 3 and 3, while the
  // host record still says "VT_I4" and "R/W", so an item that was equal before now counts as
  // changed. A host that turns this on has to supply numbers as well.
  ctl->put_TypeAccessNumeric(VARIANT_TRUE);
  EXPECT_EQ(Columns(ctl->get_DataSelected()), Strings({R"("x", "P/x", 3&, 3&, 0&, "")"}));
  EXPECT_EQ(KeysOf(ctl->get_DataToChange()), Strings({"x"}));
}

// The attributes of a host record to set against one fixed item, and whether the item must then
// appear in DataToChange.
struct ChangeCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* what;
  const char16_t* type;
  const char16_t* rights;
  const char16_t* size;
  const char16_t* path;
  bool changed;
};

// The fixture already descends from the test base class, so the parameter is mixed in through
// WithParamInterface instead of TestWithParam.
class ChangeSetsCompareTest : public ChangeSetsTest,
                              public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeSetsCompareTest, AttributesCompareAsTextsWithoutRegardToCase) {
  const ChangeCase& test = GetParam();
  // The item reads as "VT_I4", "R/W", 0 and "PLC1". Each case differs from that in at most one
  // attribute, so a wrong result points to the comparison of that attribute. An empty size is
  // unequal to "0", since texts are compared and not numbers.
  Item(u"x", true, u"PLC1");
  Host(u"x", test.type, test.rights, test.size, test.path);
  EXPECT_EQ(KeysOf(ctl->get_DataToChange()), test.changed ? Strings({"x"}) : Strings({}));
  // The key matches in each case, so a difference in attributes must not turn the item into an
  // addition.
  EXPECT_TRUE(IsZero(ctl->get_DataToAdd()));
}

INSTANTIATE_TEST_SUITE_P(
    ChangeSets, ChangeSetsCompareTest,
    ::testing::Values(ChangeCase{"Equal", u"VT_I4", u"R/W", u"0", u"PLC1", false},
                      ChangeCase{"OtherCase", u"vt_i4", u"r/w", u"0", u"plc1", false},
                      ChangeCase{"DataType", u"VT_R8", u"R/W", u"0", u"PLC1", true},
                      ChangeCase{"Rights", u"VT_I4", u"R", u"0", u"PLC1", true},
                      ChangeCase{"Size", u"VT_I4", u"R/W", u"1", u"PLC1", true},
                      ChangeCase{"EmptySize", u"VT_I4", u"R/W", u"", u"PLC1", true},
                      ChangeCase{"Path", u"VT_I4", u"R/W", u"0", u"PLC2", true}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.what; });

// Attributes ignore letter case, but keys do not: "x" finds no host record under "X" and is to
// add. The record "X" has no node and stays out of the comparison.
TEST_F(ChangeSetsTest, AKeyInOtherLetterCaseIsAnotherKey) {
  Item(u"x", true);
  Host(u"X");
  EXPECT_EQ(KeysOf(ctl->get_DataToAdd()), Strings({"x"}));
  EXPECT_TRUE(IsZero(ctl->get_DataToChange()));
}

TEST_F(ChangeSetsTest, SetsWithoutItemsAreTheInteger0) {
  Item(u"x", false);
  Host(u"x");
  EXPECT_TRUE(IsZero(ctl->get_DataSelected()));
  EXPECT_TRUE(IsZero(ctl->get_DataToAdd()));
  EXPECT_TRUE(IsZero(ctl->get_DataToChange()));
  // The index list of a set that is 0 is 0 as well, so the host can test both in the same way.
  EXPECT_TRUE(IsZero(ctl->get_DataToAddIndex()));
  // Ticking the root ticks the item below it, which empties the opposite sets.
  Access::ToggleNodeState(*ctl, root);
  EXPECT_TRUE(IsZero(ctl->get_DataNoSelected()));
  EXPECT_TRUE(IsZero(ctl->get_DataToRemove()));
  EXPECT_TRUE(IsZero(ctl->get_DataToRemoveIndex()));
}

TEST_F(ChangeSetsTest, BeforeAnyReadEverySetAndIndexListIs0) {
  auto fresh = MakeControl();
  // The index lists are read before the sets, so that no set getter has stored a result by then.
  EXPECT_TRUE(IsZero(fresh->get_DataToAddIndex()));
  EXPECT_TRUE(IsZero(fresh->get_DataToChangeIndex()));
  EXPECT_TRUE(IsZero(fresh->get_DataToRemoveIndex()));
  for (Variant set :
       {fresh->get_DataSelected(), fresh->get_DataNoSelected(), fresh->get_DataToAdd(),
        fresh->get_DataToChange(), fresh->get_DataToRemove()}) {
    EXPECT_TRUE(IsZero(set));
  }
}

// Folders never count as items, also empty ones and the root, whatever their state.
TEST_F(ChangeSetsTest, OnlyItemNodesQualify) {
  Access::AddFolder(*ctl, folder, u"Empty");
  // The first toggle ticks the whole tree and the second clears it, so a folder counted by mistake
  // would show up in one of the two sets.
  Access::ToggleNodeState(*ctl, root);
  EXPECT_TRUE(IsZero(ctl->get_DataSelected()));
  Access::ToggleNodeState(*ctl, root);
  EXPECT_TRUE(IsZero(ctl->get_DataNoSelected()));
}

TEST_F(ChangeSetsTest, ItemsComeInTheOrderOfAddingNotOfTheScreen) {
  folder.setSorted(true);
  Item(u"b", true);
  Item(u"a", true);
  // Makes sure that the screen order really differs from the order of adding; otherwise the next
  // check would prove nothing.
  ASSERT_EQ(folder.child().text(), u"a");
  EXPECT_EQ(KeysOf(ctl->get_DataSelected()), Strings({"b", "a"}));
}

TEST_F(ChangeSetsTest, IndexListsOrderBySortKeyIgnoringCase) {
  Item(u"b", true);
  Item(u"A", true);
  Item(u"c", true);
  // The index list is made from the set stored by the last reading, so the set has to be read
  // first.
  ctl->get_DataToAdd();
  // The entries are zero-based columns of DataToAdd in sorted order. The set holds b, A, c in
  // columns 0, 1, 2; sorted it is A, b, c, which gives 1, 0, 2.
  EXPECT_EQ(Columns(ctl->get_DataToAddIndex()), Strings({"1&", "0&", "2&"}));
}

TEST_F(ChangeSetsTest, IndexListsOfChangedAndRemovedItems) {
  for (const char16_t* id : {u"y", u"X", u"w"}) {
    Item(id, true);
    // The items are "VT_I4", so the type "VT_R8" puts all three among the changes. The second
    // group matches its host records but is unticked, so it goes to the removals.
    Host(id, u"VT_R8");
  }
  for (const char16_t* id : {u"r", u"Q", u"p", u"s"}) {
    Item(id, false);
    Host(id);
  }
  ctl->get_DataToChange();
  ctl->get_DataToRemove();
  // The order w, X, y shows that case is ignored; by character code the capital X would come first
  // and the list would be 1, 2, 0. In the same way p, Q, r, s gives 2, 1, 0, 3.
  EXPECT_EQ(Columns(ctl->get_DataToChangeIndex()), Strings({"2&", "1&", "0&"}));
  EXPECT_EQ(Columns(ctl->get_DataToRemoveIndex()), Strings({"2&", "1&", "0&", "3&"}));
}

TEST_F(ChangeSetsTest, IndexListsSortByTheNameForEItemName) {
  ctl->put_CompareField(eItemName);
  Access::AddItem(*ctl, folder, u"1", Info(u"1", u"zeta"));
  Access::AddItem(*ctl, folder, u"2", Info(u"2", u"alpha"));
  Access::ToggleNodeState(*ctl, folder);
  ctl->get_DataToAdd();
  // "alpha" stands in column 1 and "zeta" in column 0. Sorting by ID would give 0, 1.
  EXPECT_EQ(Columns(ctl->get_DataToAddIndex()), Strings({"1&", "0&"}));
}

TEST_F(ChangeSetsTest, AnIndexListOrdersTheSetAsTheHostLastReadIt) {
  Item(u"b", true);
  Item(u"a", true);
  Node late = Item(u"0", false);
  ctl->get_DataToAdd();
  // The tick changes what the next reading would return, but not the stored set. The index list
  // has to go on matching the table the host already holds, or its columns would point to the
  // wrong items.
  Access::ToggleNodeState(*ctl, late);
  EXPECT_EQ(Columns(ctl->get_DataToAddIndex()), Strings({"1&", "0&"}));
  EXPECT_EQ(Columns(ctl->get_DataToAddIndex()), Strings({"1&", "0&"}));
  ctl->get_DataToAdd();
  // After a new reading the set is b, a, 0, so the sorted order 0, a, b is columns 2, 1, 0.
  EXPECT_EQ(Columns(ctl->get_DataToAddIndex()), Strings({"2&", "1&", "0&"}));
}

TEST_F(ChangeSetsTest, ReadingTwiceWithoutAChangeGivesEqualSets) {
  Item(u"x", true);
  Item(u"y", false);
  EXPECT_TRUE(platform::Identical(ctl->get_DataToAdd(), ctl->get_DataToAdd()));
  EXPECT_TRUE(platform::Identical(ctl->get_DataNoSelected(), ctl->get_DataNoSelected()));
}

TEST_F(ChangeSetsTest, ACompareFieldOutsideTheEnumerationGivesEmptyKeysAndNoIndex) {
  Item(u"x", true);
  Item(u"y", false);
  Host(u"y");
  // Set only after the items are entered, because AddItem takes any value other than eItemID as a
  // request for the Name and would enter them under that.
  ctl->put_CompareField(7);
  EXPECT_EQ(Columns(ctl->get_DataNoSelected()), Strings({"Empty"}));
  EXPECT_EQ(KeysOf(ctl->get_DataToAdd()), Strings({"x"}));  // keyed by the ID row
  // The set has an item but there is no row to sort by, so the result is Empty. DataToChangeIndex
  // stays 0 instead, as no item has changed.
  EXPECT_TRUE(ctl->get_DataToAddIndex().isEmpty());
  EXPECT_TRUE(IsZero(ctl->get_DataToChangeIndex()));
  // "y" is unticked and held by the host, but its key comes out Empty and matches no host record.
  EXPECT_TRUE(IsZero(ctl->get_DataToRemove()));
}

TEST_F(ChangeSetsTest, AFailedComputationShowsOneMessageAndKeepsThePreviousSet) {
  Node x = Item(u"x", true);
  Item(u"y", false);
  Variant before = ctl->get_DataSelected();
  Variant added = ctl->get_DataToAdd();
  Item(u"z", true);
  // The record is shared with the node's tag, so the change reaches the control. An empty rights
  // text cannot be converted, and the next computation of DataSelected fails on it.
  std::static_pointer_cast<CItemInfo>(x.tag())->AccessRights = u"";
  // The old set is returned whole, without "z"; a partly filled table never replaces it.
  EXPECT_TRUE(platform::Identical(ctl->get_DataSelected(), before));
  EXPECT_EQ(Boxes(), Strings({"MakeDataSelected|13   Type mismatch|OK"}));
  EXPECT_TRUE(platform::Identical(ctl->get_DataToAdd(), added));  // from the older DataSelected
  // Reading DataToAdd computes DataSelected first, which fails again and shows the second message.
  EXPECT_EQ(Boxes().size(), 2u);
}

// The host holds no copy here, so each reading writes over the storage of the one before.
TEST_F(ChangeSetsTest, ReadingTheSetsAgainGivesTheNewSetsAndAFailureStillKeepsTheStoredOnes) {
  Node x = Item(u"x", true);
  Node y = Item(u"y", true);
  EXPECT_EQ(KeysOf(ctl->get_DataToAdd()), Strings({"x", "y"}));
  // The set shrinks from two items to one and later grows to three, so neither leftover columns
  // nor a storage of the old size may show through.
  Access::ToggleNodeState(*ctl, y);
  EXPECT_EQ(KeysOf(ctl->get_DataToAdd()), Strings({"x"}));
  Access::ToggleNodeState(*ctl, y);
  Item(u"z", true);
  EXPECT_EQ(KeysOf(ctl->get_DataSelected()), Strings({"x", "y", "z"}));
  EXPECT_EQ(KeysOf(ctl->get_DataToAdd()), Strings({"x", "y", "z"}));
  std::static_pointer_cast<CItemInfo>(x.tag())->FieldSize = u"abc";
  // The failure leaves the stored DataSelected at x, y, z, and DataToAdd is computed from that.
  EXPECT_EQ(KeysOf(ctl->get_DataToAdd()), Strings({"x", "y", "z"}));
  EXPECT_EQ(Boxes(), Strings({"MakeDataSelected|13   Type mismatch|OK"}));
}

TEST_F(ChangeSetsTest, ANonNumericDataTypeFailsOnlyWhenNumbersAreHandedOut) {
  Access::AddItem(*ctl, folder, u"x", Info(u"x", u"x", u""));
  Access::ToggleNodeState(*ctl, folder);
  // As text, an empty type still has a form, "VT_EMPTY". Only the conversion to a number fails.
  EXPECT_EQ(Columns(ctl->get_DataSelected()), Strings({R"("x", "x", "VT_EMPTY", "R/W", 0&, "")"}));
  ctl->put_TypeAccessNumeric(VARIANT_TRUE);
  ctl->get_DataSelected();
  EXPECT_EQ(Boxes(), Strings({"MakeDataSelected|13   Type mismatch|OK"}));
}

// The rows are filled in order, so of two cells that cannot become numbers the earlier row's
// failure is the one shown.
TEST_F(ChangeSetsTest, TheFirstFailingRowOfAnItemIsTheOneReported) {
  struct Case {
    const char16_t* type;
    const char16_t* rights;
    const char16_t* size;
    const char* box;
  };
  // 99999999999 exceeds the Int32 maximum of 2147483647 and gives error 6, while "abc" is no
  // number and gives error 13. The first two cases swap these texts between type and rights, which
  // shows that the type is converted first. The last two do the same for rights before size.
  const Case cases[] = {
      {u"abc", u"99999999999", u"0", "MakeDataSelected|13   Type mismatch|OK"},
      {u"99999999999", u"abc", u"0", "MakeDataSelected|6   Overflow|OK"},
      {u"3", u"99999999999", u"abc", "MakeDataSelected|6   Overflow|OK"},
      {u"3", u"3", u"abc", "MakeDataSelected|13   Type mismatch|OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // A new control for each case has no earlier set to fall back on, so a failure must leave a
    // value that is not an array.
    auto fresh = MakeControl();
    fresh->put_TypeAccessNumeric(VARIANT_TRUE);
    const Node top = Access::MakeRoot(*fresh, u"Srv");
    Access::AddItem(*fresh, top, u"x", Info(u"x", u"x", c.type, c.rights, c.size));
    Access::ToggleNodeState(*fresh, top);
    // The messages of all controls gather in one list, so the case counts from where the previous
    // one ended.
    const size_t before = Boxes().size();
    EXPECT_FALSE(fresh->get_DataSelected().isArray());
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_EQ(Boxes().back(), c.box);
  }
}

TEST_F(ChangeSetsTest, ErrorsAndErrorTextsKeepWhatTheHostAssignedEach) {
  Variant table = HostTable({{Variant(u"x"), Variant::Int32(5)}});
  ctl->put_errors(table);
  ctl->put_ErrorTexts(Variant(u"one"));
  Item(u"x", true);
  // Computing a set must not touch either property, and clearing one must leave the other alone.
  ctl->get_DataSelected();
  EXPECT_TRUE(platform::Identical(ctl->get_errors(), table));
  EXPECT_TRUE(platform::Identical(ctl->get_ErrorTexts(), Variant(u"one")));
  ctl->put_errors(Variant());
  EXPECT_TRUE(ctl->get_errors().isEmpty());
  EXPECT_TRUE(platform::Identical(ctl->get_ErrorTexts(), Variant(u"one")));
}

}  // namespace
