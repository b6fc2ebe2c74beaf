// Tests of reading the host's item table on Browse when a later table fails.
#include "control/ControlFixture.h"

namespace {

using platform::Variant;

TEST_F(ControlFixture, AFailedHostTableLeavesThePreviousHostItemsWithThePreviousTree) {
  AddServer(u"Test.Host", R"({"leaves": [{"name": "A", "type": 8}, {"name": "B", "type": 8}]})");
  ctl->put_OPCServerProgID(u"Test.Host");
  ctl->put_DataStruct(Variant());
  ctl->put_Data(HostTable({{Variant(u"A"), Variant(u"A"), Variant(u"VT_BSTR"), Variant(u"R/W"),
                            Variant(u"0"), Variant(u"")}}));
  ASSERT_EQ(ctl->Browse(), eSuccess);
  ASSERT_EQ(Columns(ctl->get_DataToAdd()),
            std::vector<std::string>{"0&"});  // A is the host's already

  ctl->put_Data(Variant(platform::SafeArray::Vector({Variant(u"B")})));  // no second dimension
  ctl->Browse();
  EXPECT_EQ(Boxes().back(), "ReadAllDataItems|9   Subscript out of range|OK");
  EXPECT_EQ(Columns(ctl->get_DataToAdd()), std::vector<std::string>{"0&"});
  EXPECT_EQ(Columns(ctl->get_DataSelected()).size(), 1u);
}

}  // namespace
