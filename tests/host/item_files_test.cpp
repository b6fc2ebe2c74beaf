// Host item tables and change sets as CSV and JSON files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/Csv.h"
#include "host/HostFixture.h"
#include "host/ItemFiles.h"
#include "host/TreeInput.h"
#include "platform/ComError.h"
#include "platform/Utf.h"
#include "platform/VariantLiteral.h"

namespace {

using host::ItemCells;
using platform::ComError;
using platform::Variant;

// Takes item tables from CSV and JSON text into the six-row array a control accepts as its data,
// and change sets from a browsed control out to both formats and back. Parsed items pass through
// ItemTable, and Lit writes the resulting variant as one literal, so values and their types are
// compared together. Bad input must end in a ComError whose number and text FailureOf returns. The
// change-set tests share a fixture that browses a simulated plant, clicks boxes as a user would
// and then reads the sets.
std::string Lit(const Variant& v) { return platform::ToUtf8(platform::FormatLiteral(v)); }

// The failure's number and description of running f, or "no failure".
template <typename F>
std::string FailureOf(F f) {
  // Catches ComError alone; an exception of another type leaves this function and fails the test.
  try {
    f();
  } catch (const ComError& e) {
    return std::to_string(e.number()) + " " + platform::ToUtf8(e.description());
  }
  return "no failure";
}

// Creates the folder but not the file, so a name not yet written stands for a file that does not
// exist. An empty name gives the path of the folder itself.
std::filesystem::path TempFile(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "opcbrowse-files";
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(CsvTest, QuotedFieldsHoldCommasQuotesAndLineBreaks) {
  auto records = host::ParseCsv(
      "\xEF\xBB\xBF"
      "a,\"b,c\",\"d \"\"q\"\"\"\r\n\r\n\"multi\nline\",,\n last ,x,\"\"",
      "f.csv");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].fields, (std::vector<std::string>{"a", "b,c", "d \"q\""}));
  EXPECT_EQ(records[1].line, 3);
  EXPECT_EQ(records[1].fields, (std::vector<std::string>{"multi\nline", "", ""}));
  EXPECT_EQ(records[2].line, 5);
  // Blanks around an unquoted field belong to it.
  EXPECT_EQ(records[2].fields, (std::vector<std::string>{" last ", "x", ""}));
}

TEST(CsvTest, FieldsAreQuotedOnlyWhereNeeded) {
  // A comma, a quote, a line break or a leading blank calls for quotes, and inner quotes are
  // doubled. A letter beyond ASCII does not.
  EXPECT_EQ(host::CsvLine({"plain", "a,b", "say \"hi\"", "two\nlines", " pad", "ÿ"}),
            "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\" pad\",ÿ\n");
}

TEST(CsvTest, FaultsNameTheSourceAndTheLine) {
  struct Case {
    std::string text, message;
  };
  for (const Case& c : std::vector<Case>{
           {"a\nb\"c", "f.csv:2: a quote inside an unquoted field"},
           {"a\n\"b\"c", "f.csv:2: text after the closing quote of a field"},
           {"a\n\n\"open\nstill", "f.csv:3: a quoted field is not closed"},
           {"a\rb", "f.csv:1: a carriage return without line feed"},
           {"ok\nok\n\xC3(", "f.csv:3: not valid UTF-8"},
       }) {
    EXPECT_EQ(FailureOf([&] { host::ParseCsv(c.text, "f.csv"); }), "321 " + c.message);
  }
}

// Ends in a line feed so that rows can be appended directly. With "Set," put before it, it is the
// heading of a change-set file.
constexpr char kHeader[] = "ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n";

TEST(ItemFilesTest, ACsvTableBecomesTheSixRowDataOfTexts) {
  auto items = host::ParseItemsCsv(
      std::string(kHeader) + "A.B,AÿB,VT_R8,R,0,PLC1\n\"x,y\",n,VT_I4,R/W,3,\n", "t.csv");
  // The literal runs through the first index fastest, so an item's six cells stand together. CSV
  // has no types, so even the field size stays a text.
  EXPECT_EQ(Lit(host::ItemTable(items)),
            "Array(0 To 5, 0 To 1)[\"A.B\", \"AÿB\", \"VT_R8\", \"R\", \"0\", \"PLC1\", \"x,y\", "
            "\"n\", \"VT_I4\", \"R/W\", \"3\", \"\"]");
  // No items give Empty, not an array without columns.
  EXPECT_EQ(Lit(host::ItemTable({})), "Empty");
}

TEST(ItemFilesTest, BadCsvTablesAreClearFailures) {
  struct Case {
    std::string text, message;
  };
  for (const Case& c : std::vector<Case>{
           {"",
            "t.csv:1: the file is empty; expected the header "
            "ItemID,Name,DataType,AccessRights,FieldSize,AccessPath"},
           {"ID,Name\n",
            "t.csv:1: expected the header "
            "ItemID,Name,DataType,AccessRights,FieldSize,AccessPath (or "
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath)"},
           {std::string(kHeader) + "a,b,c,d,e,f\n\na,b,c\n", "t.csv:4: expected 6 fields, found 3"},
           {"Set," + std::string(kHeader) + "DataToLose,a,b,c,d,e,f\n",
            "t.csv:2: unknown set \"DataToLose\""},
       }) {
    EXPECT_EQ(FailureOf([&] { host::ParseItemsCsv(c.text, "t.csv"); }), "321 " + c.message);
  }
}

TEST(ItemFilesTest, JsonItemsKeepTheirValueTypes) {
  auto items = host::ParseItemsJson(
      R"([{"ItemID": "A", "Name": "a", "DataType": 5, "AccessRights": "R", "FieldSize": 0,
           "AccessPath": null},
          {"ItemID": "B", "FieldSize": 1.5, "DataType": true, "AccessRights": 4000000000}])",
      "t.json");
  // 5 and 0 fit in 32 bits and become whole numbers; 4000000000 does not and becomes a double, as
  // does 1.5. A null stays Null, while a key left out becomes an empty text, as B's Name and
  // AccessPath show.
  EXPECT_EQ(Lit(host::ItemTable(items)),
            "Array(0 To 5, 0 To 1)[\"A\", \"a\", 5&, \"R\", 0&, Null, \"B\", \"\", True, "
            "4e+09#, 1.5#, \"\"]");
}

TEST(ItemFilesTest, BadJsonTablesNameThePlaceAndTheFault) {
  struct Case {
    std::string text, message;
  };
  // Faults of syntax carry line and column, faults of structure the path from the root $. The
  // 10000 brackets are refused at the eighth level, so the depth of a file cannot exhaust the
  // stack. For a number too large the column is that of the character after it: 1e999 fills
  // columns 13 to 17, hence 18.
  for (const Case& c : std::vector<Case>{
           {"[\n  {\"ItemID\": \"a\",}\n]", "t.json:2:18: syntax error while parsing object key "},
           {"{\"items\": []}", "t.json: $.items: unknown key in a change-set file"},
           {"{}", "t.json: $: expected an array of items"},
           {"[1]", "t.json: $[0]: expected an item object"},
           {"[{\"ItemID\": \"a\"}, {\"Nmae\": \"x\"}]",
            "t.json: $[1]: unknown key \"Nmae\" (expected "
            "ItemID,Name,DataType,AccessRights,FieldSize,AccessPath)"},
           {"[{\"ItemID\": [1]}]",
            "t.json: $[0].ItemID: expected a text, a number, true, false or null"},
           {"[{\"ItemID\": \"a\"}, {\"Name\": \"x\", \"Name\": \"y\"}]",
            "t.json: $[1].Name: duplicate key \"Name\""},
           {std::string(10000, '[') + std::string(10000, ']'),
            "t.json: $[0][0][0][0][0][0][0][0]: nesting deeper than 8 levels"},
           {"[\"\xFF\"]", "t.json:1: not valid UTF-8"},
           // Numbers beyond a double are the parser's faults, with the place.
           {"[{\"ItemID\": 1e999}]", "t.json:1:18: number overflow parsing '1e999'"},
           {"{\"DataSelected\":[{\"Name\":-1e400}]}",
            "t.json:1:32: number overflow parsing '-1e400'"},
       }) {
    std::string failure = FailureOf([&] { host::ParseItemsJson(c.text, "t.json"); });
    // Compares the beginning only, as the parser's own wording may follow; 4 is the length of "321
    // ".
    EXPECT_EQ(failure.substr(0, c.message.size() + 4), "321 " + c.message) << failure;
  }
}

TEST(ItemFilesTest, MissingFilesAndUnknownKindsAreFailures) {
  EXPECT_EQ(FailureOf([] { host::ReadItemTable(TempFile("none.csv")); }),
            "53 File not found: " + TempFile("none.csv").string());
  // The kind comes from the name alone; no such file has to exist.
  EXPECT_EQ(FailureOf([] { host::KindOf("items.txt"); }),
            "5 items.txt: the file name must end in .csv or .json");
  // The path is an existing folder, so the failure is 75 and not the 53 of a file that is not
  // found.
  EXPECT_EQ(FailureOf([] { host::ReadItemTable(TempFile("")); }).substr(0, 3), "75 ");
}

class ChangeSetFileTest : public HostFixture {
 protected:
  // The plant browsed with a host table: Level held as is, Mode held with other rights, a key
  // the server does not have; then Alarm ticked and Level unticked by the user.
  host::ChangeSets Sets(int32_t compare = eItemID) {
    control = MakeControl();
    control->put_OPCServerProgID(u"Test.Plant");
    control->put_SystemItemInitString(u"_");
    control->put_CompareField(compare);
    control->put_DataStruct(Variant());
    std::string csv = std::string(kHeader) +
                      "Tank.Level,TankÿLevel,VT_R8,R,0,PLC1\n"
                      "Tank.Mode,TankÿMode,VT_I2,R,0,\n"
                      "Pump.Name,PumpÿName,VT_BSTR,R/W,0,\n"
                      "Gone,Gone,VT_R8,R,0,\n";
    // The host's data must be set before Browse, which ticks the nodes of the items the host
    // holds.
    control->put_Data(host::ItemTable(host::ParseItemsCsv(csv, "host.csv")));
    control->Browse();
    widgets::TreeView& t = control->tvw();
    // Item 1 is the root and its first child is Tank, whose children are the leaves to click.
    widgets::Node tank = t.item(1).child();
    for (widgets::Node n = tank.child(); !n.isNothing(); n = n.next()) {
      if (n.text() == u"Alarm" || n.text() == u"Level") {
        // A click on the box turns its tick over: Alarm was not held and becomes ticked, Level was
        // held and loses its tick.
        auto [x, y] = host::PointOf(t, n, host::NodePart::Box);
        host::Click(t, x, y);
      }
    }
    return host::ReadChangeSets(*control);
  }
  std::unique_ptr<OPCItemBrowser> control;
};

TEST_F(ChangeSetFileTest, CsvRowsOfEachSetFollowItsIndexOrderAndTheHostItemsTheServerLacksCome) {
  // Alarm is new to the host, so it is added. Mode is held with R where the server has R/W, so it
  // is changed. Level was unticked, so it is removed, with its key alone filled in. Pump.Name is
  // held unchanged and appears only among the selected items. Gone has no node and comes last.
  EXPECT_EQ(host::FormatChangeSetsCsv(Sets()),
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n"
            "DataToAdd,Tank.Alarm,TankÿAlarm,VT_BOOL,R,0,\n"
            "DataToChange,Tank.Mode,TankÿMode,VT_I2,R/W,0,\n"
            "DataToRemove,Tank.Level,,,,,\n"
            "DataSelected,Tank.Alarm,TankÿAlarm,VT_BOOL,R,0,\n"
            "DataSelected,Tank.Mode,TankÿMode,VT_I2,R/W,0,\n"
            "DataSelected,Pump.Name,PumpÿName,VT_BSTR,R/W,0,\n"
            "NotOnServer,Gone,Gone,VT_R8,R,0,\n");
}

TEST_F(ChangeSetFileTest, KeysToRemoveStandInTheNameColumnWhenItemsAreKnownByName) {
  // The key is now the name, so the ItemID column of the removed row stays empty.
  std::string csv = host::FormatChangeSetsCsv(Sets(eItemName));
  EXPECT_NE(csv.find("DataToRemove,,TankÿLevel,,,,\n"), std::string::npos) << csv;
}

TEST_F(ChangeSetFileTest, JsonHoldsTheSetsWithTheirIndexLists) {
  // Each index list has one entry, 0, because its set holds one item. Items read from the server
  // have a number as FieldSize; Gone keeps the text "0" because its row comes from the host's CSV
  // table.
  EXPECT_EQ(host::FormatChangeSetsJson(Sets()), R"({
  "CompareField": 1,
  "DataToAdd": [
    {
      "ItemID": "Tank.Alarm",
      "Name": "TankÿAlarm",
      "DataType": "VT_BOOL",
      "AccessRights": "R",
      "FieldSize": 0,
      "AccessPath": ""
    }
  ],
  "DataToAddIndex": [
    0
  ],
  "DataToChange": [
    {
      "ItemID": "Tank.Mode",
      "Name": "TankÿMode",
      "DataType": "VT_I2",
      "AccessRights": "R/W",
      "FieldSize": 0,
      "AccessPath": ""
    }
  ],
  "DataToChangeIndex": [
    0
  ],
  "DataToRemove": [
    "Tank.Level"
  ],
  "DataToRemoveIndex": [
    0
  ],
  "DataSelected": [
    {
      "ItemID": "Tank.Alarm",
      "Name": "TankÿAlarm",
      "DataType": "VT_BOOL",
      "AccessRights": "R",
      "FieldSize": 0,
      "AccessPath": ""
    },
    {
      "ItemID": "Tank.Mode",
      "Name": "TankÿMode",
      "DataType": "VT_I2",
      "AccessRights": "R/W",
      "FieldSize": 0,
      "AccessPath": ""
    },
    {
      "ItemID": "Pump.Name",
      "Name": "PumpÿName",
      "DataType": "VT_BSTR",
      "AccessRights": "R/W",
      "FieldSize": 0,
      "AccessPath": ""
    }
  ],
  "NotOnServer": [
    {
      "ItemID": "Gone",
      "Name": "Gone",
      "DataType": "VT_R8",
      "AccessRights": "R",
      "FieldSize": "0",
      "AccessPath": ""
    }
  ]
}
)");
}

// The host's items the server lacked stay the host's: the next session still holds them.
TEST_F(ChangeSetFileTest, AChangeSetFileReadsBackAsTheSelectedItemsAndThoseNotOnTheServer) {
  host::ChangeSets sets = Sets();
  for (const char* name : {"sets.csv", "sets.json"}) {
    std::filesystem::path file = TempFile(name);
    host::WriteChangeSets(sets, file);
    Variant table = host::ReadItemTable(file);
    ASSERT_TRUE(table.isArray()) << name;
    // Three selected items and Gone. The rows to add and to change are not counted again, since
    // the selected items include them, and the removed Level does not come back.
    EXPECT_EQ(table.asArray().bounds()[1].count, 4) << name;
    EXPECT_EQ(Lit(table.asArray().at(1, 0)), "\"TankÿAlarm\"") << name;
    // Items not on the server follow the selected ones, so Gone is in the last column.
    EXPECT_EQ(Lit(table.asArray().at(0, 3)), "\"Gone\"") << name;
  }
}

TEST_F(ChangeSetFileTest, TheIndexListOrdersTheRowsByKey) {
  // The server gives b, A, c, an order unlike that of the keys, so rows written in the server's
  // order would fail.
  AddServer(u"Test.Order", R"({"organization": "flat", "leaves": [
      {"name": "b"}, {"name": "A"}, {"name": "c"}]})");
  control = MakeControl();
  control->put_OPCServerProgID(u"Test.Order");
  control->put_SystemItemInitString(u"_");
  control->put_DataStruct(Variant());
  control->Browse();
  // Item 1 is the root; a click on its box ticks the three leaves below it, and with no host data
  // they are all to add.
  auto [x, y] = host::PointOf(control->tvw(), control->tvw().item(1), host::NodePart::Box);
  host::Click(control->tvw(), x, y);
  std::string csv = host::FormatChangeSetsCsv(host::ReadChangeSets(*control));
  // Cuts the text before the selected items, so their order is not tested here.
  EXPECT_EQ(csv.substr(0, csv.find("DataSelected")),
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n"
            "DataToAdd,A,A,VT_BSTR,R/W,0,\n"
            "DataToAdd,b,b,VT_BSTR,R/W,0,\n"
            "DataToAdd,c,c,VT_BSTR,R/W,0,\n");
}

}  // namespace
