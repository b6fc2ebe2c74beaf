// Tests of reading namespace files: broken texts, values of every type, item IDs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "automation/NamespaceFile.h"
#include "automation/TestServers.h"
#include "platform/FailsWith.h"

namespace automation {
namespace {

using platform::testing::FailsWith;
using testing::Literal;

// A namespace text and the message it must fail with, without the file name that the test puts in
// front.
struct BrokenCase {
  std::string json;
  std::string description;  // after "Bad.json: "
};

// A fault in the JSON text itself is placed by line and column, a fault in its meaning by a path
// from the root $, such as $.leaves[0].name. Both kinds fail with the same status, so the message
// alone tells them apart.
TEST(NamespaceFile, BrokenTextsAreFailuresNamingFilePlaceAndFault) {
  const BrokenCase cases[] = {
      {"",
       "line 1, column 1: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {R"({"leaves": [{"name": "A",}]})",
       "line 1, column 26: syntax error while parsing object key - unexpected '}'; expected "
       "string literal"},
      {R"({"leaves": [], "leaves": []})", "line 1, column 16: duplicate key \"leaves\""},
      {"{\"leaves\": [{\"name\": \"A\"}],\n \"branches\": [{\"name\": \"B\", \"n\\u0061me\": "
       "\"C\"}]}",
       "line 2, column 29: duplicate key \"name\""},
      {"[]", "$: expected an object"},
      {R"({"leaves": {}})", "$.leaves: expected an array"},
      {R"({"leaves": [{"type": 5}]})", "$.leaves[0]: missing \"name\""},
      {"{\n  \"leaves\": [\n    {\"name\": 5}\n  ]\n}", "$.leaves[0].name: expected a text"},
      {R"({"leaves": [{"name": ""}]})", "$.leaves[0].name: expected a name that is not empty"},
      {R"({"leaves": [{"name": "A", "typ": 5}]})", "$.leaves[0].typ: unknown key"},
      {R"({"leaves": [{"name": "A", "type": "5"}]})",
       "$.leaves[0].type: expected an integer from 0 to 65535"},
      {R"({"leaves": [{"name": "A", "type": 65536}]})",
       "$.leaves[0].type: expected an integer from 0 to 65535"},
      {R"({"branches": [{"name": "B", "leaves": [{"name": "A", "type": 17, "value": 256}]}]})",
       "$.branches[0].leaves[0].value: expected an integer from 0 to 255"},
      {R"({"leaves": [{"name": "A", "type": 3, "value": 1.5}]})",
       "$.leaves[0].value: expected an integer from -2147483648 to 2147483647"},
      {R"({"leaves": [{"name": "A", "type": 11, "value": 1}]})",
       "$.leaves[0].value: expected true or false"},
      {R"({"leaves": [{"name": "A", "type": 8, "value": 1}]})",
       "$.leaves[0].value: expected a text"},
      {R"({"leaves": [{"name": "A", "type": 7, "value": "2024-02-30"}]})",
       "$.leaves[0].value: expected a date \"YYYY-MM-DD\" or \"YYYY-MM-DDTHH:MM:SS\" or a number"},
      {R"({"leaves": [{"name": "A", "type": 0, "value": 1}]})",
       "$.leaves[0].value: type 0 holds no value"},
      {R"({"leaves": [{"name": "A", "type": 8197, "value": [1, [2]]}]})",
       "$.leaves[0].value[1]: nested arrays are not supported"},
      {R"({"leaves": [{"name": "A", "type": 8197, "value": {"lower": 1, "elements": [1, "x"]}}]})",
       "$.leaves[0].value.elements[1]: expected a number"},
      {R"({"leaves": [{"name": "A", "type": 4, "value": 1e39}]})",
       "$.leaves[0].value: expected a number from -3.4028234663852886e+38 to "
       "3.4028234663852886e+38"},
      {R"({"leaves": [{"name": "A", "type": 6, "value": -1e15}]})",
       "$.leaves[0].value: expected a number from -9.2e+14 to 9.2e+14"},
      {R"({"leaves": [{"name": "A", "type": 8195, "value": [1, null]}]})",
       "$.leaves[0].value[1]: expected a value of type 3"},
      {R"({"leaves": [{"name": "A", "type": 8195, "value": {"elements": 1}}]})",
       "$.leaves[0].value.elements: expected an array"},
      {R"({"organization": "tree"})",
       "$.organization: expected \"flat\", \"hierarchical\" or a number"},
      {R"({"organization": "flat", "branches": [{"name": "B"}]})",
       "$.branches: a flat namespace has no branches"},
      {R"({"branches": [{"name": "B"}], "organization": "flat"})",
       "$.branches: a flat namespace has no branches"},
      {R"({"branches": [{"leaves": []}]})", "$.branches[0]: missing \"name\""},
      {R"({"leaves": [{"name": "A", "type": 5, "value": 1e999}]})",
       "line 1, column 52: number overflow parsing '1e999'"},
      {R"({"states": []})", "$.states: expected at least one state"},
      {R"({"states": [1, "0x8000400G"]})", "$.states[1]: expected a status such as \"0x80004005\""},
      {R"({"states": [{"state": 1, "fault": "0x80004005"}]})",
       "$.states[0]: expected either \"state\" or \"fault\""},
      {R"({"states": [{"state": 4, "times": 0}]})",
       "$.states[0].times: expected an integer from 1 to 9007199254740992"},
      {R"({"faults": {"connekt": "0x80004005"}})", "$.faults.connekt: unknown operation"},
      {R"({"faults": {"connect": "0x123456789"}})",
       "$.faults.connect: expected a status such as \"0x80004005\""},
      {R"({"faults": {"connect": {"description": "x"}}})", "$.faults.connect: missing \"hresult\""},
      {R"({"leaves": [{"name": "A", "faults": {"moveDown": "0x80004005"}}]})",
       "$.leaves[0].faults.moveDown: this operation cannot fail here"},
      {R"({"branches": [{"name": "B", "faults": {"getItemID": "0x80004005"}}]})",
       "$.branches[0].faults.getItemID: this operation cannot fail here"},
      {R"({"leaves": [{"name": "A", "faults": {"getItemID": 0}}]})",
       "$.leaves[0].faults.getItemID: a status of 0 is no failure"},
      {R"({"leaves": [{"name": "A", "properties": {"x": 1}}]})",
       "$.leaves[0].properties.x: expected a property ID as decimal text"},
      {R"({"leaves": [{"name": "A", "valuesCount": 70000}]})",
       "$.leaves[0].valuesCount: expected an integer from 0 to 65536"},
      {R"({"leaves": [{"name": "A", "accessPaths": "P"}]})",
       "$.leaves[0].accessPaths: expected an array"},
      {R"({"branches": [{"name": "B", "listedAs": {}}]})",
       "$.branches[0].listedAs: expected a value or an array of values"},
      {R"({"count": "3"})", "$.count: expected an integer from -2147483648 to 2147483647"},
  };
  for (const BrokenCase& c : cases) {
    // The second argument of ParseNamespace only names the source in messages; the text comes from
    // the first. The expected message is converted because errors carry UTF-16 text.
    EXPECT_TRUE(FailsWith([&] { ParseNamespace(c.json, u"Bad.json"); }, platform::hr::kFail,
                          platform::FromUtf8("Bad.json: " + c.description)))
        << c.json;
  }
}

// The opening text has 14 characters and 2 levels, and each repeat adds 27 characters and 2
// levels. After 255 repeats the depth is 2 + 510 = 512 at column 14 + 6885 = 6899, so the brace at
// column 6900 is the first one too deep. The text is never closed, so a parser that read it to the
// end would report a syntax error instead; the message shows that the depth is checked first.
TEST(NamespaceFile, NestingBeyondTheLimitIsRefusedBeforeParsing) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += R"({"name": "B", "branches": [)";
  EXPECT_TRUE(FailsWith([&] { ParseNamespace(R"({"branches": [)" + deep, u"Deep.json"); },
                        platform::hr::kFail,
                        u"Deep.json: line 1, column 6900: nesting deeper than 512 levels"));
}

// The outer object and array plus 250 pairs make 502 levels of JSON, 10 below the limit of 512.
// The limit counts brackets and braces, not branches, so a namespace reaches it at about half as
// many branches.
TEST(NamespaceFile, NestingWithinTheLimitIsRead) {
  std::string open, close;
  for (int i = 0; i < 250; ++i) {
    open += R"({"name": "B", "branches": [)";
    close += "]}";
  }
  auto ns = ParseNamespace(R"({"branches": [)" + open + close + "]}", u"Deep.json");
  Namespace::Handle b = Namespace::kRoot;
  int levels = 0;
  // Each branch holds exactly one other until the innermost, whose count of 0 ends the loop. The
  // root is where the walk starts and is not counted.
  while (ns->branchCount(b) == 1) {
    b = ns->branchAt(b, 0);
    ++levels;
  }
  EXPECT_EQ(levels, 250);
}

// The type and value are pieces of JSON put into the text as they stand, so a string value brings
// its own quotes. The literal is the expected result as printed by Literal.
struct ValueCase {
  std::string type;
  std::string value;
  std::string literal;
};

// The type number decides how a JSON value is stored, so 2 under type 5 becomes the Double 2#.
// Type 12 keeps the kind the JSON has, with 5 as an Int32. A null is accepted for a single value
// of another type and gives Null. A single value under an array type takes the element type and is
// not wrapped, as 3 under 8197 shows.
TEST(NamespaceFile, ValuesTakeTheCanonicalType) {
  // Dates count days from 1899-12-30, so noon on 1900-01-01 is 2.5. Before that day the time of
  // day still adds to the size of the number: 06:00 on 1899-12-29 is day -1 and a quarter, written
  // -1.25 and not -0.75. An array starts at 0 unless "lower" says otherwise, and an empty one ends
  // at -1.
  const ValueCase cases[] = {
      {"16", "-128", "Int8(-128)"},
      {"17", "255", "Byte(255)"},
      {"2", "-32768", "-32768%"},
      {"18", "65535", "UInt16(65535)"},
      {"3", "2147483647", "2147483647&"},
      {"19", "4294967295", "UInt32(4294967295)"},
      {"20", "-9000000000", "-9000000000^"},
      {"11", "true", "True"},
      {"4", "1.5", "1.5!"},
      {"5", "2", "2#"},
      {"14", "1.25", "1.25#"},
      {"6", "1234.5678", "1234.5678@"},
      {"7", "\"1900-01-01T12:00:00\"", "Date(2.5)"},
      {"7", "\"1899-12-29T06:00:00\"", "Date(-1.25)"},
      {"7", "36526.5", "Date(36526.5)"},
      {"8", "\"Grüße\"", "\"Grüße\""},
      {"5", "null", "Null"},
      {"12", "5", "5&"},
      {"12", "\"x\"", "\"x\""},
      {"8197", "[1, 2.5]", "Array(0 To 1) As Double[1#, 2.5#]"},
      {"8195", "[]", "Array(0 To -1) As Int32[]"},
      {"8195", R"({"lower": 1, "elements": [10, 20]})", "Array(1 To 2) As Int32[10&, 20&]"},
      {"8200", R"(["a", "b"])", "Array(0 To 1) As String[\"a\", \"b\"]"},
      {"8204", R"([1, "a", null])", "Array(0 To 2)[1&, \"a\", Null]"},
      {"8197", "3", "3#"},
  };
  for (const ValueCase& c : cases) {
    // For type 17 and value 255 this gives {"leaves": [{"name": "A", "type": 17, "value": 255}]}.
    std::string json =
        R"({"leaves": [{"name": "A", "type": )" + c.type + R"(, "value": )" + c.value + "}]}";
    auto ns = ParseNamespace(json, u"Values.json");
    EXPECT_EQ(Literal(ns->item(ns->leafAt(Namespace::kRoot, 0)).value), c.literal) << json;
  }
}

// The dot within the name Unit.A is kept as it is, so an ID cannot be split at its dots to get the
// path back; the lookup at the end must still find the leaf. An explicit ID replaces the whole
// path and gets no prefix.
TEST(NamespaceFile, ItemIDsDefaultToThePathJoinedWithDots) {
  auto ns = ParseNamespace(R"({"leaves": [{"name": "Top"}],
      "branches": [{"name": "Area 1", "branches": [{"name": "Unit.A", "leaves": [
        {"name": "Level"}, {"name": "Own", "id": "ns=2;s=Own"}]}]}]})",
                           u"Ids.json");
  // First Area 1, then Unit.A within it.
  Namespace::Handle unit = ns->branchAt(ns->branchAt(Namespace::kRoot, 0), 0);
  EXPECT_EQ(ns->item(ns->leafAt(Namespace::kRoot, 0)).itemID, u"Top");
  EXPECT_EQ(ns->item(ns->leafAt(unit, 0)).itemID, u"Area 1.Unit.A.Level");
  EXPECT_EQ(ns->item(ns->leafAt(unit, 1)).itemID, u"ns=2;s=Own");
  EXPECT_EQ(ns->findItem(u"Area 1.Unit.A.Level"), ns->leafAt(unit, 0));
}

// JSON keys may come in any order. Here the leaves are read before the name of the branch around
// them is known, so default IDs cannot be completed while the leaves are being read. Both B and C
// give their names last, which tests the prefix over two levels.
TEST(NamespaceFile, ABranchNamedAfterItsContentsStillPrefixesItsItemIDs) {
  auto ns = ParseNamespace(
      R"({"branches": [{"leaves": [{"name": "L"}], "branches": [{"leaves": [{"name": "M"}],
          "name": "C"}], "name": "B"}]})",
      u"Late.json");
  Namespace::Handle b = ns->branchAt(Namespace::kRoot, 0);
  EXPECT_EQ(ns->item(ns->leafAt(b, 0)).itemID, u"B.L");
  EXPECT_EQ(ns->item(ns->leafAt(ns->branchAt(b, 0), 0)).itemID, u"B.C.M");
}

// Duplicates are no error: both leaves stay in the namespace and are counted, while a lookup by
// name or by ID gives the first. The types 2 and 3 tell the two apart, since name and ID are
// equal.
TEST(NamespaceFile, DuplicateNamesAndIDsFindTheFirst) {
  auto ns = ParseNamespace(R"({"organization": "flat", "leaves": [
      {"name": "A", "id": "X", "type": 2}, {"name": "A", "id": "X", "type": 3}]})",
                           u"Dup.json");
  EXPECT_EQ(ns->allLeafCount(), 2u);
  EXPECT_EQ(ns->findLeaf(Namespace::kRoot, u"A"), ns->leafAt(Namespace::kRoot, 0));
  EXPECT_EQ(ns->item(*ns->findItem(u"X")).dataType, 2);
}

// The message holds the file name alone, so it does not depend on where the temporary folder is.
// The folder is created first, so that just the file is missing.
TEST(NamespaceFile, AFileIsNamedWithoutItsFolder) {
  auto folder = std::filesystem::temp_directory_path() / "oib_namespace_file_test";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(FailsWith([&] { LoadNamespaceFile(folder / "Missing.json"); }, platform::hr::kFail,
                        u"Missing.json: cannot be read"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace automation
