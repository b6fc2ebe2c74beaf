// The script host: each verb, every printed form, and malformed lines.
#include "opcbrowse/Script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/HostFixture.h"

namespace {

// Each test writes a whole script as text, runs it against the fixture's servers and compares
// three things: the exit status, the printed output and the error text. A failure of the control
// itself is printed to the output as an "error" line and the script goes on with status 0. A line
// the script host cannot carry out goes to the error text with its line number and ends the run
// with status 1.
class ScriptTest : public HostFixture {
 protected:
  struct Result {
    int status;
    std::string out;
    std::string err;
  };

  // The name "test.txt" is what error texts carry before the line number, as in "test.txt:3: ...".
  // The streams are new on each call, but Servers() belongs to the fixture, so a server added
  // earlier in a test can be reached here.
  Result Run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    int status = opcbrowse::RunScript(in, "test.txt", out, err, Servers());
    return Result{status, out.str(), err.str()};
  }

  // A script that has browsed the plant with every attribute asked of the server.
  static std::string Browsed(const std::string& more) {
    return "new\n"
           "set OPCServerProgID = \"Test.Plant\"\n"
           "set SystemItemInitString = \"_\"\n"
           "set DataStruct = Empty\n"
           "call Browse\n" +
           more;
  }
};

TEST_F(ScriptTest, ValuesRoundTripInTheirTypedLiteralForm) {
  // Each literal must come back exactly as written, so the list holds only spellings that the
  // printer itself produces. It includes a negative zero that keeps its sign, an array with no
  // elements (3 To 2), bounds that do not start at 0, and an array inside an array. In the raw
  // strings the backslashes are the script's escapes, not C++'s.
  for (const char* literal :
       {"Empty", "Null", "True", "False", "255%", "-1031&", "1.5#", "-0#", "1.1!", "12.3456@",
        R"("aÿb\nc\r\"q\"\\\u{1}")", R"("")", "Array(0 To 1)[1&, \"x\"]",
        "Array(1 To 2, 0 To 1) As Int32[1&, 2&, 3&, 4&]", "Array(3 To 2)[]",
        "Array(0 To 0, 5 To 5)[Array(0 To 0)[Null]]"}) {
    Result r = Run(std::string("new\nset errors = ") + literal + "\nget errors\n");
    EXPECT_EQ(r.out, std::string("errors = ") + literal + "\n") << literal;
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(ScriptTest, PropertiesReadBackInTheirInterfaceTypesAndSpelling) {
  // Names are matched without regard to case and printed in the property's own spelling: "get
  // LANGUAGE" prints "Language". A value takes the type of its property when set, so 1& reads back
  // as True and the text "47" as 47%.
  Result r =
      Run("new\nget separator\nget LANGUAGE\nget Sorted\nget CompareField\nget OPCServerProgID\n"
          "set Sorted = 1&\nget Sorted\nset Separator = \"47\"\nget Separator\n");
  EXPECT_EQ(r.out,
            "Separator = 255%\nLanguage = 1031&\nSorted = False\nCompareField = 1&\n"
            "OPCServerProgID = \"\"\nSorted = True\nSeparator = 47%\n");
}

TEST_F(ScriptTest, MethodsPrintTheirResultsAndFailuresDoNotStopTheScript) {
  // A get on a method name calls the method, which is why "get Browse" first shows the box about
  // the missing ProgID and then prints its result. The three 450 errors belong, in order, to the
  // extra argument of Terminate, the get of Information and the set of DataSelected. 70000 does
  // not fit the 16-bit Separator and gives error 6.
  Result r = Run(
      "new\ncall Terminate\ncall ValueChanged\nget Browse\ncall Terminate 1&\n"
      "get Information\nset DataSelected = 0&\nset Separator = 70000&\nget Nope\necho \"end\"\n");
  EXPECT_EQ(r.out,
            "Terminate -> True\n"
            "ValueChanged -> Empty\n"
            "box \"Info\" \"Geben Sie bitte das OPCServer-ProgId an.\" OK -> OK\n"
            "Browse = 0&\n"
            "error 450 \"Wrong number of arguments or invalid property assignment\"\n"
            "error 450 \"Wrong number of arguments or invalid property assignment\"\n"
            "error 450 \"Wrong number of arguments or invalid property assignment\"\n"
            "error 6 \"Overflow\"\n"
            "error 438 \"Object doesn't support this property or method\"\n"
            "end\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(ScriptTest, TheTreeIsPrintedInTreeOrderWithDepthImageAndText) {
  // The tree command prints closed folders' contents too: nothing was expanded here, yet nodes
  // down to depth 3 appear. Depth counts from 0 at the server's node.
  Result r = Run(Browsed("tree\n"));
  EXPECT_EQ(r.out,
            "Browse -> 0&\n"
            "0 imgOrdnerZu_0 \"Test.Plant\"\n"
            "1 imgOrdnerZu_0 \"Tank\"\n"
            "2 imgR8_0 \"Level\"\n"
            "2 imgBoolean_0 \"Alarm\"\n"
            "2 imgI2_0 \"Mode\"\n"
            "1 imgOrdnerZu_0 \"Pump\"\n"
            "2 imgOrdnerZu_0 \"Motor\"\n"
            "3 imgR4_0 \"Speed\"\n"
            "3 imgDate_0 \"Started\"\n"
            "2 imgString_0 \"Name\"\n"
            "1 imgString_0 \"Plant Name\"\n");
}

TEST_F(ScriptTest, ClicksOnTheBoxAndSpaceToggleAndRaiseChangeOthersDoNot) {
  // Only the box click on Tank and the space on Speed toggle, hence two "change" lines for six
  // inputs.
  Result r =
      Run(Browsed("click box \"Test.Plant\" \"Tank\"\n"
                  "click label \"Test.Plant\" \"Pump\"\n"
                  "click picture \"Test.Plant\" \"Pump\"\n"
                  "key space \"Test.Plant\" \"Pump\" \"Motor\" \"Speed\"\n"
                  "key \"ab\" \"Test.Plant\" \"Plant Name\"\n"
                  "click at 0 0\n"
                  "tree\n"));
  // The digit at the end of an image name is the tick state: 0 for none, 1 for ticked, 2 for a
  // folder ticked in part. Tank shows 1 because all three of its leaves are ticked; Motor shows 2
  // because Speed is ticked and Started is not, and that carries up to Pump and the root.
  EXPECT_EQ(r.out,
            "Browse -> 0&\n"
            "change\n"
            "change\n"
            "0 imgOrdnerZu_2 \"Test.Plant\"\n"
            "1 imgOrdnerZu_1 \"Tank\"\n"
            "2 imgR8_1 \"Level\"\n"
            "2 imgBoolean_1 \"Alarm\"\n"
            "2 imgI2_1 \"Mode\"\n"
            "1 imgOrdnerZu_2 \"Pump\"\n"
            "2 imgOrdnerZu_2 \"Motor\"\n"
            "3 imgR4_1 \"Speed\"\n"
            "3 imgDate_0 \"Started\"\n"
            "2 imgString_0 \"Name\"\n"
            "1 imgString_0 \"Plant Name\"\n");
}

TEST_F(ScriptTest, KeysMoveAndExpandTheHighlight) {
  // The root is closed at first, so the first down has no other row to go to; enter opens the
  // root, the second down reaches Tank and space ticks it. That is the single "change" line. The
  // later keys only move, open and close, and must leave Tank open and Pump closed.
  Result r = Run(Browsed(
      "select \"Test.Plant\"\n"
      "key down\nkey enter\nkey down\nkey space\n"
      "key end\nkey home\nkey \"-\"\nkey \"+\"\nkey pagedown\nkey left\nkey right\nkey multiply\n"
      "key subtract\nkey add\nkey up\nkey pageup\nkey backspace\nscreen 40 8\n"));
  EXPECT_EQ(r.out,
            "Browse -> 0&\n"
            "change\n"
            "|  -──[~] ▾   Test.Plant\n"
            "|       -─[x] ▾   Tank\n"
            "|       │   ├──[x] R8  Level\n"
            "|       │   ├──[x] T/F Alarm\n"
            "|       │   └──[x] I2  Mode\n"
            "|       +─[ ] ▸   Pump\n"
            "|       └─[ ] Str Plant Name\n"
            "|/: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(ScriptTest, MessageBoxesArePrintedWithTitlePromptButtonsAndAnswer) {
  AddServer(u"Test.Suspended", R"({"states": [4], "leaves": [{"name": "x"}]})");
  // The answers given by "answer yes no" are used up one per question, so the first wait is
  // repeated and the second is given up. Each question comes after a wait of 5000 ms, which makes
  // the clock read 10000. The OK boxes need no scripted answer.
  Result r =
      Run("new\ncall Browse\n"
          "set OPCServerProgID = \"Test.Suspended\"\n"
          "answer yes no\ncall Browse\nclock\n"
          "set OPCServerProgID = \"No.Such.Server\"\ncall Browse\n");
  // This stops just before the answer, so that the same text serves for the question answered Yes
  // and the one answered No.
  const std::string wait =
      "box \"DEVEDOzazOrudovi\" \"The OPC-Server does not answer. Do you realy want try "
      "again?)\" YesNo -> ";
  EXPECT_EQ(r.out,
            "box \"Info\" \"Geben Sie bitte das OPCServer-ProgId an.\" OK -> OK\n"
            "Browse -> 0&\n" +
                wait + "Yes\n" + wait +
                "No\n"
                "Browse -> 0&\n"
                "clock 10000\n"
                "box \"MerovanXBrowser : Connect\" \"OPC Server does not exists.\" OK -> OK\n"
                "box \"DEVEDOzazOrudovi\" \"Connect20\" OK -> OK\n"
                "Browse -> 0&\n");
}

TEST_F(ScriptTest, AWaitThatTheScriptStopsAnsweringStopsTheScript) {
  AddServer(u"Test.Stuck", R"({"states": [4], "leaves": [{"name": "x"}]})");
  Result r = Run("new\nset OPCServerProgID = \"Test.Stuck\"\nanswer yes\ncall Browse\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "test.txt:4: 100 Yes/No boxes in a row were answered Yes by default; answer them "
            "with \"answer\"\n");
  // The scripted answer, then the defaults up to the limit.
  size_t boxes = 0;
  // The search resumes one character after the last hit, so each box is counted once: 1 scripted
  // answer and 100 defaults make 101.
  for (size_t at = r.out.find("YesNo -> Yes"); at != std::string::npos;
       at = r.out.find("YesNo -> Yes", at + 1)) {
    ++boxes;
  }
  EXPECT_EQ(boxes, 101u);
}

TEST_F(ScriptTest, NewLoadAndSaveRunTheLifecycleThroughTheBagOrAFile) {
  std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "script.settings";
  // A file left by an earlier run could otherwise satisfy the load below even if save wrote
  // nothing.
  std::filesystem::remove(file);
  // Without a file name, load reads the values set by the "bag" lines and save prints the settings
  // as such lines; with a name, both use the file. The new between save and load gives a control
  // with an empty ComputerName, so the "far" printed afterwards can only come from the file.
  Result r =
      Run("bag Language = 1033&\nbag Sorted = True\nbag OPCServerProgID = \"Sim.X\"\nload\n"
          "get Language\nget Sorted\ncall Browse\nsave\n"
          "set ComputerName = \"far\"\nsave \"" +
          file.string() +
          "\"\nnew\nget ComputerName\n"
          "load \"" +
          file.string() + "\"\nget ComputerName\nload \"" + file.string() + ".none\"\n");
  // The first "bag " in the output is where save begins to print, so this part holds everything
  // before it.
  EXPECT_EQ(r.out.substr(0, r.out.find("bag ")),
            "Language = 1033&\nSorted = True\n"
            "box \"MerovanXBrowser : Connect\" \"OPC Server does not exists.\" OK -> OK\n"
            "box \"DEVEDOzazOrudovi\" \"Connect20\" OK -> OK\n"
            "Browse -> 0&\n");
  // ComputerName is still empty here because this save runs before the script sets it to "far".
  EXPECT_NE(r.out.find("bag OPCServerProgID = \"Sim.X\"\nbag ComputerName = \"\"\n"
                       "bag Separator = 255%\nbag CompareField = 1&\n"),
            std::string::npos)
      << r.out;
  // The last bag line is followed directly by the output of the next get, which shows that saving
  // to a file prints nothing. The load of a missing file is error 53, not the end of the script.
  EXPECT_NE(r.out.find("bag TypeAccessNumeric = False\nComputerName = \"\"\n"
                       "ComputerName = \"far\"\nerror 53 "),
            std::string::npos)
      << r.out;
}

TEST_F(ScriptTest, DataComesFromAnItemFileAndTheChangeSetsGoToOne) {
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "script-data";
  std::filesystem::create_directories(dir);
  // The item's name "m" and access "R" differ from what the server reports for Tank.Mode, and that
  // difference puts it into DataToChange below.
  std::ofstream(dir / "items.csv")
      << "ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\nTank.Mode,m,VT_I2,R,0,\n";
  std::filesystem::remove(dir / "out.csv");
  Result r =
      Run("new\nset OPCServerProgID = \"Test.Plant\"\nset DataStruct = Empty\n"
          "data \"" +
          (dir / "items.csv").string() +
          "\"\nget Data\ncall Browse\n"
          "changes \"" +
          (dir / "out.csv").string() +
          "\"\n"
          "data \"" +
          (dir / "none.json").string() +
          "\"\n"
          "changes \"" +
          (dir / "out.txt").string() + "\"\n");
  // The first dimension of Data is the field (0 To 5 for the six columns) and the second is the
  // item (0 To 0 for the one row).
  EXPECT_EQ(r.out.substr(0, r.out.find("error")),
            "Data = Array(0 To 5, 0 To 0)[\"Tank.Mode\", \"m\", \"VT_I2\", \"R\", \"0\", \"\"]\n"
            "Browse -> 0&\n");
  std::ifstream in(dir / "out.csv");
  std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The rows carry the server's values, not those of the item file. The ÿ between folder and leaf
  // is character 255, the default Separator.
  EXPECT_EQ(csv,
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n"
            "DataToChange,Tank.Mode,TankÿMode,VT_I2,R/W,0,\n"
            "DataSelected,Tank.Mode,TankÿMode,VT_I2,R/W,0,\n");
  // A missing item file gives error 53, and the ".txt" name for the change sets gives error 5; the
  // script goes on after the first to reach the second.
  EXPECT_NE(r.out.find("error 53 \"File not found: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("error 5 \""), std::string::npos) << r.out;
}

TEST_F(ScriptTest, ResizeLaysTheControlOutForTheScreen) {
  // A column is 60 twips wide and a row 240 high, so 2400 by 720 is 40 columns by 3 rows. The
  // screen is asked for one row more, which holds the key help at the bottom.
  Result r = Run(Browsed("resize 2400 720\nscreen 40 4\nresize 2400 240\nscreen 40 2\n"));
  EXPECT_EQ(r.out,
            "Browse -> 0&\n"
            "|  +──[ ] ▸   Test.Plant\n"
            "|\n"
            "|\n"
            "|/: suchen  F1/?: Hilfe  F10/q: Ende\n"
            "|  +──[ ] ▸   Test.Plant\n"
            "|/: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

// The texts are the module's, shared by every control: the screen's own texts follow the control
// it draws, not an earlier one.
TEST_F(ScriptTest, TheScreenSpeaksTheLanguageOfTheControlItDraws) {
  // The load takes Language 1033 from the bag, while new starts from the default 1031, so the
  // second screen must be German again. With nothing browsed, the one tree row is blank.
  Result r = Run("bag Language = 1033&\nload\nscreen 60 2\nnew\nscreen 60 2\n");
  EXPECT_EQ(r.out,
            "|\n"
            "|Space [ ]: tick  ←→: fold  /: find  F1/?: help  F10/q: quit\n"
            "|\n"
            "|Leertaste [ ]: wählen  /: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(ScriptTest, CommentsBlankLinesAndCarriageReturnsAreSkipped) {
  // A line of only spaces and tabs counts as blank, and a comment may be indented. The echo prints
  // 5 without its type sign, unlike get.
  Result r = Run("# a comment\n\n   \t\nnew\r\n  # another\necho 5%\r\n");
  EXPECT_EQ(r.out, "5\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(ScriptTest, MalformedLinesStopTheScriptWithTheirNumberAndFault) {
  struct Case {
    std::string line;
    std::string err;
  };
  // Columns count from 1: in "set Sorted 1&" the 1 stands at column 12, where the "=" was
  // expected.
  for (const Case& c : std::vector<Case>{
           {"frobnicate", "unknown command \"frobnicate\""},
           {"= 5", "expected a command"},
           {"set Sorted 1&", "expected \"=\" at column 12"},
           {"set = 1&", "expected a property name"},
           {"set errors = 12x", "Invalid literal at column 16: "},
           {"set errors = 1& 2&", "unexpected text at column 17"},
           {"get Sorted now", "unexpected text at column 12"},
           {"new now", "unexpected text at column 5"},
           {"answer maybe", "answer takes yes or no"},
           {"answer", "answer takes yes or no"},
           {"click box", "expected a node path (the node texts as text literals)"},
           {"click box 5&", "a node path element must be a text literal"},
           {"click here \"x\"", "click takes box, picture, label or at"},
           {"click at 1 y", "expected a y in twips, not \"y\""},
           {"key sideways", "unknown key \"sideways\""},
           {"key 5&", "unknown key \"5\""},
           {"key -5&", "the key must be a text literal"},
           {"resize 100", "expected a height in twips"},
           {"screen 0 5", "a screen of 1 to 1000 cells"},
           {"load 5&", "the settings file must be a text literal"},
           {"bag = 1&", "expected a key"},
           {"select \"Nowhere\"", "no node \"Nowhere\" at the top level"},
       }) {
    Result r = Run("new\nset ComputerName = \"x\"\n" + c.line + "\necho \"not reached\"\n");
    EXPECT_EQ(r.status, 1) << c.line;
    // For an invalid literal only the text up to the ": " after the column is compared, since what
    // follows is the literal parser's own wording. In that case the expected text ends in a space
    // and gets no line break; all other messages are compared whole.
    EXPECT_EQ(r.err.substr(0, r.err.find("Invalid literal") == std::string::npos
                                  ? std::string::npos
                                  : r.err.find(": ", r.err.find("column")) + 2),
              "test.txt:3: " + c.err + (c.err.back() == ' ' ? "" : "\n"))
        << c.line;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << c.line;
  }
}

TEST_F(ScriptTest, APathThatNamesNoNodeStopsTheScriptNamingTheNodesAbove) {
  Result r = Run(Browsed("click box \"Test.Plant\" \"Pump\" \"Gear\"\necho 1%\n"));
  EXPECT_EQ(r.err, "test.txt:6: no node \"Gear\" below \"Test.Plant\" \"Pump\"\n");
  EXPECT_EQ(r.out, "Browse -> 0&\n");
}

TEST_F(ScriptTest, ALineNeedingTheControlBeforeNewStopsTheScript) {
  Result r = Run("get Sorted\n");
  EXPECT_EQ(r.err, "test.txt:1: no control yet: begin with new or load\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(ScriptTest, AScriptLineThatIsNotUtf8StopsTheScript) {
  // The byte FF cannot occur in UTF-8 at all. The lone byte is reported with its own line number,
  // after the valid first line.
  Result r = Run("new\necho \"\xFF\"\n");
  EXPECT_EQ(r.err, "test.txt:2: not valid UTF-8\n");
}

}  // namespace
