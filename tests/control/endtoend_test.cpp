// End-to-end tests: Browse on the demo servers with a host table, the user's clicks and keys,
// and every change set the host reads afterwards.
#include <string>
#include <vector>

#include "control/ControlFixture.h"

namespace {

using platform::Variant;
using widgets::Node;

// The call's parentheses also keep the commas of the list away from the EXPECT_EQ macro, which
// would split a bare braced list into several arguments.
std::vector<std::string> Strings(std::initializer_list<const char*> texts) {
  return std::vector<std::string>(texts.begin(), texts.end());
}

// The items of a set lie along its last dimension, whether it is a table with fields in the first
// one or a plain list. An empty set is no array but the number 0, and counts as 0.
size_t CountOf(const Variant& set) {
  return set.isArray() ? set.asArray().bounds().back().count : 0;
}

// Each test plays a host from start to end: it fills the properties and the item table, browses,
// acts on the tree like a user and reads the change sets. The sets compare the ticked nodes with
// the host's table, so a tick moves an item between them without another Browse. Expected columns
// are written out as text and compared in tree order.
class EndToEndTest : public ControlFixture {
 protected:
  // The node reached from the root through the children of the given texts.
  Node Find(std::initializer_list<const char16_t*> texts) {
    // The nodes are counted from 1, and the first is the root. Its own text is not part of the
    // path, so an empty list gives the root itself.
    Node node = ctl->tvw().item(1);
    for (const char16_t* text : texts) {
      node = node.child();
      while (!node.isNothing() && node.text() != text) node = node.next();
      // A text that is not found ends the walk with Nothing, so no child of a missing node is
      // asked for.
      if (node.isNothing()) return node;
    }
    return node;
  }
  bool Shows(const std::u16string& text) const {
    // The loop runs over all nodes of the tree and not just the opened ones, so a hidden item must
    // be absent from the tree altogether.
    for (Node node : ctl->tvw()) {
      if (node.text() == text) return true;
    }
    return false;
  }
};

// The leaves of Tank02 in the demo plant, as the control hands them out (type text, rights
// text, field size, access path), in the server's order.
struct Leaf {
  const char* name;
  const char* type;
  const char* rights;
  int size;
  const char* path;
};
// The order matters: the set of added items is compared element by element with this list.
const Leaf kTank02[] = {
    {"Level", "VT_R8", "R", 0, "PLC1"},   {"Temperature", "VT_R4", "R", 0, ""},
    {"Pressure", "VT_R4", "R", 0, ""},    {"Setpoint", "VT_R8", "R/W", 0, ""},
    {"HighAlarm", "VT_BOOL", "R", 0, ""}, {"LowAlarm", "VT_BOOL", "R", 0, ""},
    {"Mode", "VT_I2", "R/W", 0, ""},      {"Status", "VT_UI2", "R", 0, ""},
    {"BatchID", "VT_BSTR", "R/W", 0, ""}, {"LastCleaned", "VT_DATE", "R", 0, ""},
    {"Counter", "VT_UI4", "R", 0, ""},    {"Flags", "VT_UI1", "R", 0, ""},
    {"Offset", "VT_I1", "R/W", 0, ""},    {"Total", "VT_I4", "R", 0, ""},
    {"Cost", "VT_CY", "R", 0, ""},        {"Volume", "VT_DECIMAL", "R", 0, ""},
    {"Profile", "VT_R8", "R", 10, ""},    {"History", "VT_R4", "R", 3, ""},
};

std::string Column(const std::string& id, const std::string& name, const std::string& type,
                   const std::string& rights, int size, const std::string& path) {
  // This is the form in which Columns prints an item: texts in quotes, and the size as a Long with
  // the suffix &, so a size of 10 reads 10&.
  return "\"" + id + "\", \"" + name + "\", \"" + type + "\", \"" + rights + "\", " +
         std::to_string(size) + "&, \"" + path + "\"";
}

std::string Tank02Column(const Leaf& leaf) {
  // The id joins the levels with dots, while the name joins them with U+00FF, character 255.
  // Unit.A is one folder with a dot in its own name, so the levels can't be recovered from the id,
  // but they can from the name.
  return Column(std::string("Area 1.Unit.A.Tank02.") + leaf.name,
                std::string("Area 1\u00ffUnit.A\u00ffTank02\u00ff") + leaf.name, leaf.type,
                leaf.rights, leaf.size, leaf.path);
}

const std::string kLevel =
    Column("Area 1.Unit.A.Tank01.Level", "Area 1\u00ffUnit.A\u00ffTank01\u00ffLevel", "VT_R8", "R",
           0, "PLC1");
// The host's table gives this item as VT_R8 while the server says VT_R4, which makes it the one
// changed item of the test.
const std::string kTemperature =
    Column("Area 1.Unit.A.Tank01.Temperature", "Area 1\u00ffUnit.A\u00ffTank01\u00ffTemperature",
           "VT_R4", "R", 0, "");
// The host's row has vt_r8, r, the text "0" and Null for the path. None of these counts as a
// change.
const std::string kAirPressure =
    Column("Utilities.Compressed Air.Pressure", "Utilities\u00ffCompressed Air\u00ffPressure",
           "VT_R8", "R", 0, "");
const std::string kCompressorOn =
    Column("Utilities.Compressed Air.Compressor On",
           "Utilities\u00ffCompressed Air\u00ffCompressor On", "VT_BOOL", "R/W", 0, "");
const std::string kShift = Column("Shift", "Shift", "VT_I2", "R/W", 0, "");

constexpr size_t kShownItems = 351;  // every leaf of the demo plant but the six system items

TEST_F(EndToEndTest, DemoPlantFromTheHostsTableThroughTheUsersChoiceToEveryChangeSet) {
  ctl->put_OPCServerProgID(u"Sim.Demo.1");
  ctl->put_SystemItemInitString(u"_System");
  ctl->put_DataStruct(Variant());
  // Seven rows, of which four match an item in the tree: Level, Temperature, the air pressure and
  // Shift. Gone.Item is not on the server, _System._Time is hidden, and "area 1" differs from the
  // server's id in case.
  ctl->put_Data(HostTable({
      {Variant(u"Area 1.Unit.A.Tank01.Level"), Variant(u"Level"), Variant(u"VT_R8"), Variant(u"R"),
       Variant::Int32(0), Variant(u"PLC1")},
      {Variant(u"Area 1.Unit.A.Tank01.Temperature"), Variant(u"Temperature"), Variant(u"VT_R8"),
       Variant(u"R"), Variant::Int32(0), Variant(u"")},
      {Variant(u"Utilities.Compressed Air.Pressure"), Variant(u"Pressure"), Variant(u"vt_r8"),
       Variant(u"r"), Variant(u"0"), Variant::Null()},
      {Variant(u"Gone.Item"), Variant(u"Item"), Variant(u"VT_I4"), Variant(u"R"), Variant::Int32(0),
       Variant(u"")},
      {Variant(u"_System._Time"), Variant(u"_Time"), Variant(u"VT_DATE"), Variant(u"R"),
       Variant::Int32(0), Variant(u"")},
      {Variant(u"area 1.Unit.A.Tank01.Pressure"), Variant(u"Pressure"), Variant(u"VT_R4"),
       Variant(u"R"), Variant::Int32(0), Variant(u"")},
      {Variant(u"Shift"), Variant(u"Shift"), Variant(u"VT_I2"), Variant(u"R/W"), Variant::Int32(0),
       Variant(u"")},
  }));
  ASSERT_EQ(ctl->Browse(), eSuccess);
  ASSERT_EQ(Boxes(), Strings({}));

  // Hidden system items and the empty folder are pruned; the host's items come up ticked.
  EXPECT_FALSE(Shows(u"_System"));
  EXPECT_FALSE(Shows(u"Empty Folder"));
  // State 1 is ticked, 0 is clear, and 2 marks a folder with only a part of its leaves ticked.
  // Tank01 has two of its leaves in the table, so it and the folders above it show 2.
  EXPECT_EQ(State(Find({u"Area 1", u"Unit.A", u"Tank01", u"Level"})), '1');
  EXPECT_EQ(State(Find({u"Area 1", u"Unit.A", u"Tank01"})), '2');
  EXPECT_EQ(State(Find({u"Area 1", u"Unit.A"})), '2');
  EXPECT_EQ(State(Find({u"Utilities", u"Compressed Air"})), '2');
  EXPECT_EQ(State(Find({u"Area 2"})), '0');
  EXPECT_EQ(State(ctl->tvw().item(1)), '2');
  // Ticking the host's own items during Browse raises no change event.
  EXPECT_EQ(site.changes(), 0);

  EXPECT_EQ(Columns(ctl->get_DataSelected()),
            (std::vector<std::string>{kLevel, kTemperature, kAirPressure, kShift}));
  EXPECT_EQ(CountOf(ctl->get_DataNoSelected()), kShownItems - 4);
  EXPECT_EQ(Columns(ctl->get_DataToAdd()), Strings({"0&"}));
  EXPECT_EQ(Columns(ctl->get_DataToChange()), std::vector<std::string>{kTemperature});
  // The three rows without a node in the tree are not reported as removed.
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), Strings({"0&"}));
  // An empty set and the index list of a set with one item both print as 0&. The set read before
  // it tells which of the two is meant.
  EXPECT_EQ(Columns(ctl->get_DataToAddIndex()), Strings({"0&"}));
  EXPECT_EQ(Columns(ctl->get_DataToChangeIndex()), Strings({"0&"}));

  // The user ticks Tank02 by its box, clears Level, ticks "Compressor On" with the space key
  // and clicks the label of Shift, which only highlights it.
  Node tank02 = Find({u"Area 1", u"Unit.A", u"Tank02"});
  std::string stateInHandler;
  // The handler reads the state while the event is raised. Three times 1 shows that Tank02 was
  // already ticked when the first event arrived, and not just after it.
  site.onChange([&] { stateInHandler += State(tank02); });
  // An x of 100 falls on the box in front of the label. One click ticks all 18 leaves and raises
  // one event.
  ClickNode(tank02, 100);
  ClickNode(Find({u"Area 1", u"Unit.A", u"Tank01", u"Level"}), 100);
  // The space key acts on the selected node, so the selection has to come first.
  ctl->tvw().setSelectedItem(Find({u"Utilities", u"Compressed Air", u"Compressor On"}));
  ctl->tvw().keyPress(u' ');
  ClickNode(Find({u"Shift"}), widgets::kPictureWidth + 50);
  // One event each for Tank02, Level and Compressor On. The click beside the box of Shift adds
  // none.
  EXPECT_EQ(site.changes(), 3);
  EXPECT_EQ(stateInHandler, "111");
  EXPECT_EQ(State(Find({u"Utilities", u"Compressed Air"})), '1');
  EXPECT_EQ(State(Find({u"Area 1", u"Unit.A", u"Tank01"})), '2');

  std::vector<std::string> added;
  for (const Leaf& leaf : kTank02) added.push_back(Tank02Column(leaf));
  added.push_back(kCompressorOn);
  EXPECT_EQ(Columns(ctl->get_DataToAdd()), added);
  // The numbers are positions in the set just read, sorted by item id: 8 is BatchID, 14 Cost, 10
  // Counter. Compressor On is last with 18, as Utilities sorts after Area 1.
  EXPECT_EQ(Columns(ctl->get_DataToAddIndex()),
            Strings({"8&", "14&", "10&", "11&", "4&", "17&", "9&", "0&", "5&", "6&", "12&", "2&",
                     "16&", "3&", "7&", "1&", "13&", "15&", "18&"}));
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), Strings({"\"Area 1.Unit.A.Tank01.Level\""}));
  EXPECT_EQ(Columns(ctl->get_DataToRemoveIndex()), Strings({"0&"}));
  EXPECT_EQ(Columns(ctl->get_DataToChange()), std::vector<std::string>{kTemperature});
  EXPECT_EQ(Columns(ctl->get_DataToChangeIndex()), Strings({"0&"}));

  std::vector<std::string> selected{kTemperature};
  // The last added item, Compressor On, is left out here, because the tree has the air pressure
  // before it. The result has 1 + 18 + 3 = 22 items, which leaves 329 not selected.
  selected.insert(selected.end(), added.begin(), added.end() - 1);
  selected.insert(selected.end(), {kAirPressure, kCompressorOn, kShift});
  EXPECT_EQ(Columns(ctl->get_DataSelected()), selected);
  EXPECT_EQ(CountOf(ctl->get_DataNoSelected()), kShownItems - selected.size());
  EXPECT_EQ(Boxes(), Strings({}));

  // Terminate empties the tree: sets read afterwards are 0, the index lists still order the
  // sets as last read.
  ASSERT_EQ(ctl->Terminate(), VARIANT_TRUE);
  // The index list must be read before the sets. It still describes the removal read earlier, and
  // the next read of DataToRemove replaces that with an empty set.
  EXPECT_EQ(CountOf(ctl->get_DataToRemoveIndex()), 1u);
  EXPECT_EQ(Columns(ctl->get_DataSelected()), Strings({"0&"}));
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), Strings({"0&"}));
  EXPECT_EQ(Columns(ctl->get_DataToRemoveIndex()), Strings({"0&"}));
}

TEST_F(EndToEndTest, FlatServerByNameWithTheSystemItemsShown) {
  ctl->put_OPCServerProgID(u"Sim.Flat.1");
  // The ids x and y in the table match nothing on the server, so a match can only come from the
  // names.
  ctl->put_CompareField(eItemName);
  ctl->put_ShowSystemItems(VARIANT_TRUE);
  ctl->put_DataStruct(Variant());
  ctl->put_Data(HostTable({{Variant(u"x"), Variant(u"TIC102.PV"), Variant(u"VT_R8"), Variant(u"R"),
                            Variant::Int32(0), Variant(u"")},
                           {Variant(u"y"), Variant(u"TIC102.SP"), Variant(u"VT_R8"), Variant(u"R"),
                            Variant::Int32(0), Variant(u"")}}));
  ASSERT_EQ(ctl->Browse(), eSuccess);
  ASSERT_EQ(Boxes(), Strings({}));
  EXPECT_EQ(State(ctl->tvw().item(1)), '2');
  EXPECT_EQ(ctl->pgs().max(), 1);  // one group: the root

  // The host has TIC102.SP as R and the server as R/W. The set carries the server's id in place of
  // the host's y.
  EXPECT_EQ(Columns(ctl->get_DataToChange()),
            std::vector<std::string>{Column("TIC102.SP", "TIC102.SP", "VT_R8", "R/W", 0, "")});
  ClickNode(Find({u"TIC102.PV"}), 10);
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), Strings({"\"TIC102.PV\""}));
  ClickNode(ctl->tvw().item(1), 10);  // the root in state 2 selects everything
  EXPECT_EQ(Columns(ctl->get_DataToRemove()), Strings({"0&"}));
  EXPECT_EQ(Columns(ctl->get_DataNoSelected()), Strings({"0&"}));
  // Everything is ticked now, so the items to add are all selected ones but the two the host
  // already has.
  EXPECT_EQ(CountOf(ctl->get_DataToAdd()), CountOf(ctl->get_DataSelected()) - 2);
  EXPECT_EQ(site.changes(), 2);
}

}  // namespace
