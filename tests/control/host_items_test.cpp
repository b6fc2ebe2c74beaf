// Tests of the host-item dictionary across Browses: it only grows until Terminate.
#include "control/ControlFixture.h"
#include "control/TestAccess.h"

namespace {

using platform::Variant;

// Runs whole Browses against a server with the two leaves X and Y, so that the host's table passes
// through reading, tree building and pre-selection. Columns() shows a set without items as "0&".
class HostItemsFixture : public ControlFixture {
 protected:
  void SetUp() override {
    ControlFixture::SetUp();
    AddServer(u"Test.Host", R"({"leaves": [{"name": "X", "type": 8}, {"name": "Y", "type": 8}]})");
    ctl->put_OPCServerProgID(u"Test.Host");
    ctl->put_DataStruct(Variant());
  }

  // A host table column of a text item with the given ID (and name).
  static std::vector<Variant> Column(const char16_t* id, const char16_t* rights = u"R/W") {
    // The rows are ID, Name, type, rights, size and path. The type matches the server's leaves.
    return {Variant(id),     Variant(id),   Variant(u"VT_BSTR"),
            Variant(rights), Variant(u"0"), Variant(u"")};
  }

  void BrowseWith(const Variant& data) {
    ctl->put_Data(data);
    // A table that cannot be read still ends in eSuccess with a message, so the failure tests can
    // use this helper too.
    ASSERT_EQ(ctl->Browse(), eSuccess);
  }
};

TEST_F(HostItemsFixture, AnEmptyTableAndALaterTableKeepTheKeysOfTheEarlierOne) {
  BrowseWith(HostTable({Column(u"X")}));
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"0&"});

  // Without a table nothing is ticked, but the key X from the first Browse is still in the
  // dictionary. X is therefore unticked and held, which makes it a removal.
  BrowseWith(Variant());
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"\"X\""});
  EXPECT_EQ(Columns(ctl->get_DataToAdd()), std::vector<std::string>{"0&"});

  // Now Y is ticked by its own table, while X remains to be removed.
  BrowseWith(HostTable({Column(u"Y")}));
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"\"X\""});
  EXPECT_EQ(Columns(ctl->get_DataSelected()),
            std::vector<std::string>{"\"Y\", \"Y\", \"VT_BSTR\", \"R/W\", 0&, \"\""});
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(HostItemsFixture, AKeyInBothTablesKeepsTheRecordOfTheEarlierOne) {
  BrowseWith(HostTable({Column(u"X", u"R")}));
  BrowseWith(HostTable({Column(u"X", u"R/W")}));
  const auto& hostItems = OPCItemBrowserTestAccess::HostItems(*ctl);
  ASSERT_EQ(hostItems.count(), 1u);
  // A key already present is not overwritten, so the rights stay "R" although the second table
  // says "R/W".
  EXPECT_EQ((*hostItems.find(Variant(u"X")))->AccessRights, u"R");
}

TEST_F(HostItemsFixture, RecordsReadBeforeAFailureStay) {
  BrowseWith(Variant());
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"0&"});

  std::vector<Variant> broken = Column(u"X");
  // The Null replaces the ID of the second column, so the column of Y is read before the error.
  broken[0] = Variant::Null();
  BrowseWith(HostTable({Column(u"Y"), broken}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ReadAllDataItems|94   Invalid use of Null|OK"});
  // Y was entered but not ticked, hence a removal.
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"\"Y\""});
}

TEST_F(HostItemsFixture, AFailedTableLeavesTheEarlierKeysWithTheEarlierTree) {
  BrowseWith(HostTable({Column(u"X")}));
  // The failed read enters no key for Y and leaves X as it was, so there is still nothing to add.
  BrowseWith(Variant(platform::SafeArray::Vector({Variant(u"Y")})));  // no second dimension
  EXPECT_EQ(Boxes().back(), "ReadAllDataItems|9   Subscript out of range|OK");
  EXPECT_EQ(Columns(ctl->get_DataToAdd()), std::vector<std::string>{"0&"});
  EXPECT_EQ(Columns(ctl->get_DataSelected()).size(), 1u);
}

TEST_F(HostItemsFixture, TerminateReleasesTheKeys) {
  BrowseWith(HostTable({Column(u"X")}));
  ASSERT_EQ(ctl->Terminate(), VARIANT_TRUE);
  EXPECT_EQ(OPCItemBrowserTestAccess::HostItems(*ctl).count(), 0u);
  // The same control can browse again after Terminate. X would be listed for removal here if its
  // key had survived.
  BrowseWith(Variant());
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"0&"});
}

TEST_F(HostItemsFixture, ATableWithoutColumnsLeavesTheKeys) {
  BrowseWith(HostTable({Column(u"X")}));
  BrowseWith(HostTable({}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  // A table without columns is valid and shows no message, but it ticks nothing, so the kept key X
  // is to remove.
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), std::vector<std::string>{"\"X\""});
}

}  // namespace
