// Golden screens of the terminal browser: the control's state drawn into a character grid.
#include "opcbrowse/Screen.h"

#include <gtest/gtest.h>

#include <string>

#include "host/HostFixture.h"
#include "host/HostTexts.h"
#include "host/TreeItems.h"
#include "opcbrowse/CellGeometry.h"
#include "opcbrowse/Grid.h"
#include "opcbrowse/NodePicture.h"
#include "platform/Utf.h"

namespace {

using opcbrowse::Render;
using opcbrowse::UiState;
using widgets::Node;
using widgets::Relationship;

// Builds a control with a small tree or browses a test server, renders it with Render into a
// character grid, and compares the grid's text, attributes or colours with a screen written out in
// the test. The control supplies the tree and the browse display; the UiState member ui supplies
// what belongs to the host, such as language, dialog, help, find line and panels. Tests therefore
// change the control or ui first and render afterwards, as a grid already returned is a picture of
// that moment. PanelsTest adds a browsed server with host data, and the last tests check the grid
// and the picture texts alone.
class ScreenTest : public HostFixture {
 protected:
  // A tree of the three states, built on the widget directly:
  //   Root [~] { Tank [x] { Level [x], Alarm [x] }, Pump [ ] { Speed }, Mixed [~] { On [x],
  //   Off [ ] }, Plant Name [ ] }
  void BuildStates(OPCItemBrowser& c) {
    // Nodes are numbered in the order of adding, so Root is item(1), Tank item(2) and Level
    // item(3). Tests reach nodes by these numbers, and a node added earlier here would shift them.
    widgets::TreeView& t = c.tvw();
    // With root lines a node at depth d is indented by 285 * (d + 1) twips, which gives Root a
    // button of its own. Without them Root would have no indentation and the boxes would move left
    // in the golden screens.
    t.setLineStyle(1);
    // Last with a none relative makes a top-level node. The digit at the end of the key selects
    // the box: 0 draws [ ], 1 draws [x] and 2 draws [~].
    Node root = t.add(Node(), Relationship::Last, u"Root", u"imgOrdnerZu_2");
    // An expanded node shows its expanded image if one is set, so the open picture needs the same
    // digit as the closed one. Otherwise the box would change when the folder is opened.
    root.setExpandedImage(u"imgOrdnerAuf_2");
    Node tank = Folder(t, root, u"Tank", u'1');
    // The leaf's key is passed a second time as the selected image, so highlighting the leaf keeps
    // its picture. Plant Name below passes no second key and gets the same result, because an
    // unset selected image falls back to the image.
    t.add(tank, Relationship::Child, u"Level", u"imgR8_1", u"imgR8_1");
    t.add(tank, Relationship::Child, u"Alarm", u"imgBoolean_1", u"imgBoolean_1");
    Node pump = Folder(t, root, u"Pump", u'0');
    t.add(pump, Relationship::Child, u"Speed", u"imgR4_0", u"imgR4_0");
    Node mixed = Folder(t, root, u"Mixed", u'2');
    t.add(mixed, Relationship::Child, u"On", u"imgI4_1", u"imgI4_1");
    t.add(mixed, Relationship::Child, u"Off", u"imgString_0", u"imgString_0");
    t.add(root, Relationship::Child, u"Plant Name", u"imgDate_0", u"imgDate_0");
    // Pump is left collapsed on purpose: its row shows the + button and the closed mark, and Speed
    // has no row. That makes nine shown rows out of ten nodes.
    root.setExpanded(true);
    tank.setExpanded(true);
    mixed.setExpanded(true);
  }

  // Adds a folder as the last child of parent, with s as the state digit of both its closed and
  // its open picture. Both composed keys must be in the tree's image list, or the call fails with
  // 35601. The folder starts collapsed, so callers expand it themselves.
  static Node Folder(widgets::TreeView& t, const Node& parent, std::u16string text, char16_t s) {
    Node n =
        t.add(parent, Relationship::Child, std::move(text), std::u16string(u"imgOrdnerZu_") + s);
    n.setExpandedImage(std::u16string(u"imgOrdnerAuf_") + s);
    return n;
  }

  // The test framework constructs a new fixture for each test, so changes to ui don't carry over.
  // Tests that leave the language alone expect German texts.
  UiState ui;
};

TEST_F(ScreenTest, ThreeCheckBoxStatesWithTheirMarksAndLines) {
  auto c = MakeControl(44, 12);
  BuildStates(*c);
  // The text has one line for each grid row with the blanks at its end cut off, so an unused row
  // is a bare line break. Nine tree rows, two empty ones and the key help make up the 12 rows.
  EXPECT_EQ(Render(*c, ui, 44, 12).text(),
            "  -──[~] ▾   Root\n"
            "       -─[x] ▾   Tank\n"
            "       │   ├──[x] R8  Level\n"
            "       │   └──[x] T/F Alarm\n"
            "       +─[ ] ▸   Pump\n"
            "       -─[~] ▾   Mixed\n"
            "       │   ├──[x] I4  On\n"
            "       │   └──[ ] Str Off\n"
            "       └─[ ] Dat Plant Name\n"
            "\n"
            "\n"
            "/: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(ScreenTest, TheHighlightedLabelIsReversedAndTheKeyHelpToo) {
  auto c = MakeControl(30, 3);
  BuildStates(*c);
  c->tvw().setSelectedItem(c->tvw().item(1));
  opcbrowse::Grid g = Render(*c, ui, 30, 3);
  // Root's label starts at column 13: five cells before the box, three for the box, a blank, three
  // for the mark and another blank. Only the four label cells are reversed, while the key help is
  // reversed over the full 30 columns.
  EXPECT_EQ(g.attrText(),
            ".............rrrr\n"
            "\n"
            "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrr\n");
}

TEST_F(ScreenTest, EveryCellOfTheBoxTogglesAndNoCellRightOfIt) {
  // What is drawn as the box must be what the control's own toggle zone takes, at every depth.
  auto c = MakeControl(100, 40);
  widgets::TreeView& t = c->tvw();
  t.setLineStyle(1);
  Node node;
  // The first pass starts from a none node and so adds a top-level node; each later pass hangs its
  // node under the one before. The result is a single chain with depths 0 to 19. As an indent of
  // 285 twips is no whole number of columns, the boxes step by four or five columns (5, 9, 14 in
  // the golden screens), and one depth alone would not show a rounding error.
  for (int depth = 0; depth < 20; ++depth) {
    node = t.add(node, Relationship::Child, u"N", u"imgOrdnerZu_0");
    node.setExpandedImage(u"imgOrdnerAuf_0");
  }
  // Expands the 19 ancestors, so that all 20 nodes have rows. They fit in the screen of 40 rows,
  // which is why the grid row can serve below as the index of the shown row.
  node.ensureVisible();
  opcbrowse::Grid g = Render(*c, ui, 100, 40);
  for (int row = 0; row < 20; ++row) {
    Node shown = t.rows(row, 1).front().node;
    for (int col = 0; col < 100; ++col) {
      char32_t ch = g.at(col, row).ch;
      // The boxes here are all unticked, so the middle cell is a blank like many others and is
      // recognised by the [ to its left. The col > 0 test keeps that look to the left inside the
      // grid.
      bool inBox =
          ch == U'[' || (ch == U' ' && col > 0 && g.at(col - 1, row).ch == U'[') || ch == U']';
      Node hit = t.hitTest(opcbrowse::ColumnCenter(col), opcbrowse::RowCenter(row));
      Node left = t.hitTest(opcbrowse::ColumnCenter(col) - 210, opcbrowse::RowCenter(row));
      // A point is in the toggle zone when it hits a node but the point 210 twips further left
      // hits none, which means it lies in the first 210 twips of the picture. Points further right
      // in the picture or on the label still hit the node after the shift and don't count.
      bool toggles = !hit.isNothing() && left.isNothing();
      if (inBox) {
        // Comparing with the node of this row also catches a box that is drawn one row away from
        // where hitTest finds it.
        EXPECT_TRUE(toggles && hit == shown) << "row " << row << " col " << col;
      } else if (toggles) {
        EXPECT_EQ(ch, U' ') << "row " << row << " col " << col;
      }
    }
  }
}

TEST_F(ScreenTest, TheDisplayWhileBrowseReadsCoversTheTreeWithTheEmptyBox) {
  auto c = MakeControl(40, 8);
  BuildStates(*c);
  std::string screen;
  // The screen is taken from inside the control's own call, while put_Information lets pending
  // messages run. The callback holds c, ui and screen by reference, so they must outlive the calls
  // made on the control here.
  site.onProcessPendingMessages([&] { screen = Render(*c, ui, 40, 8).text(); });
  c->put_Information(u"Items werden gelesen...");
  EXPECT_EQ(screen,
            "┌──────────────────────────────────────┐\n"
            "│                                      │\n"
            "│                                      │\n"
            "│                                      │\n"
            "└──────────────────────────────────────┘\n"
            "Items werden gelesen...\n"
            "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░\n"
            "/: suchen  F1/?: Hilfe  F10/q: Ende\n");
  c->put_MaxCount(4);
  c->ValueChanged();
  c->ValueChanged();
  c->ValueChanged();
  // The comparison starts at the information line, at a byte offset found in the captured screen;
  // it fits the new text because the rows above are the same bytes. Three steps of four fill 3/4
  // of the 40 columns, so 30 cells are full and 10 are light.
  EXPECT_EQ(Render(*c, ui, 40, 8).text().substr(screen.find("Items")),
            "Items werden gelesen...\n"
            "██████████████████████████████░░░░░░░░░░\n"
            "/: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(ScreenTest, ARealBrowseShowsTheDisplayOpenThenTheFullTree) {
  auto c = MakeControl(50, 10);
  c->put_OPCServerProgID(u"Test.Plant");
  c->put_SystemItemInitString(u"_");
  c->put_DataStruct(platform::Variant());
  std::string during;
  site.onProcessPendingMessages([&] {
    // The callback can run many times during one browse. Keeping the first screen that isn't empty
    // fixes the moment to compare, whatever later calls would draw.
    if (during.empty()) during = Render(*c, ui, 50, 10).text();
  });
  c->Browse();
  EXPECT_NE(during.find("\nItems werden gelesen...\n"), std::string::npos) << during;
  EXPECT_NE(during.find("┌─"), std::string::npos) << during;
  // After Browse the server node is expanded by hand, so that its children get rows in the golden
  // screen.
  c->tvw().item(1).setExpanded(true);
  EXPECT_EQ(Render(*c, ui, 50, 10).text(),
            "  -──[ ] ▾   Test.Plant\n"
            "       +─[ ] ▸   Tank\n"
            "       +─[ ] ▸   Pump\n"
            "       └─[ ] Str Plant Name\n"
            "\n"
            "\n"
            "\n"
            "\n"
            "\n"
            "Leertaste [ ]: wählen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(ScreenTest, ASortedTreeShowsItsChildrenInTextOrder) {
  // The names mix upper and lower case so that the order tells the comparison apart: ignoring case
  // gives Alpha, Bar, mid, zeta, Zoo, whereas plain character codes would put Zoo before mid. Bar
  // has no children, which the golden screen shows by a plain branch line instead of a button.
  AddServer(u"Test.Unsorted", R"({"leaves": [{"name": "zeta"}, {"name": "Alpha"}, {"name": "mid"}],
    "branches": [{"name": "Zoo", "leaves": [{"name": "b"}, {"name": "A"}]}, {"name": "Bar"}]})");
  auto c = MakeControl(40, 9);
  c->put_OPCServerProgID(u"Test.Unsorted");
  c->put_ShowSystemItems(VARIANT_TRUE);
  c->put_Sorted(VARIANT_TRUE);
  c->put_DataStruct(platform::Variant());
  c->Browse();
  // Visits the nodes in index order. Expanding adds and removes no nodes, so the loop reaches all
  // of them, those in closed folders included.
  for (Node n : c->tvw()) n.setExpanded(n.children() > 0);
  EXPECT_EQ(Render(*c, ui, 40, 9).text(),
            "  -──[ ] ▾   Test.Unsorted\n"
            "       ├─[ ] Str Alpha\n"
            "       ├─[ ] ▸   Bar\n"
            "       ├─[ ] Str mid\n"
            "       ├─[ ] Str zeta\n"
            "       -─[ ] ▾   Zoo\n"
            "           ├──[ ] Str A\n"
            "           └──[ ] Str b\n"
            "/: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(ScreenTest, ADeepTreeScrolledDownKeepsTheLinesOfItsHiddenAncestors) {
  auto c = MakeControl(60, 7);
  widgets::TreeView& t = c->tvw();
  t.setLineStyle(1);
  Node parent;
  Node deepest;
  for (int depth = 0; depth < 8; ++depth) {
    Node n = t.add(parent, Relationship::Child,
                   u"Level" + std::u16string(1, char16_t(u'0' + depth)), u"imgOrdnerZu_0");
    n.setExpandedImage(u"imgOrdnerAuf_0");
    // Sibling is added under Level0 after Level1 and so becomes Level1's next sibling. Its line
    // must run down past all the rows below Level1, which is the line expected at column 7 even
    // when Level1 itself has scrolled out of view.
    if (depth == 1) t.add(parent, Relationship::Child, u"Sibling", u"imgU4_0", u"imgU4_0");
    parent = n;
    deepest = n;
  }
  t.add(deepest, Relationship::Child, u"Leaf", u"imgU2_1", u"imgU2_1");
  // Leaf was added last, so its index equals count(). Making it visible expands the whole chain
  // above it.
  t.item(t.count()).ensureVisible();
  // Ten rows are shown in total and six fit above the key help, so the top row becomes 10 - 6 = 4.
  // Rows 0 to 3 hold Level0 to Level3, and the screen begins with Level4.
  t.setTopRow(t.shownRowCount() - t.visibleRowCount());
  EXPECT_EQ(Render(*c, ui, 60, 7).text(),
            "       │             -──[ ] ▾   Level4\n"
            "       │                  -─[ ] ▾   Level5\n"
            "       │                      -──[ ] ▾   Level6\n"
            "       │                           -──[ ] ▾   Level7\n"
            "       │                                └──[x] U2  Leaf\n"
            "       └─[ ] U4  Sibling\n"
            "Leertaste [ ]: wählen  /: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(ScreenTest, AYesNoBoxIsDrawnOverTheTreeWithYesFocused) {
  auto c = MakeControl(50, 10);
  BuildStates(*c);
  ui.language = resources::Language::English();
  // The last field names the button that has the focus; the attributes checked at the end depend
  // on it.
  ui.dialog = opcbrowse::MessageDialog{
      u"The OPC-Server does not answer. Do you realy want try again?)", u"DEVEDOzazOrudovi",
      platform::MsgButtons::YesNo, platform::MsgResult::Yes};
  opcbrowse::Grid g = Render(*c, ui, 50, 10);
  EXPECT_EQ(g.text(),
            "  -──[~] ▾   Root\n"
            "       -─[x] ▾   Tank\n"
            " ┌─ DEVEDOzazOrudovi ───────────────────────────┐\n"
            " │ The OPC-Server does not answer. Do you realy │\n"
            " │ want try again?)                             │\n"
            " │                                              │\n"
            " │               [ Yes ]   [ No ]               │\n"
            " └──────────────────────────────────────────────┘\n"
            "       └─[ ] Dat Plant Name\n"
            "Space [ ]: tick  /: find  F1/?: help  F10/q: quit\n");
  // The layout is computed again with the same dialog, language and size that Render got. With
  // other values the rectangles would no longer match the cells that were drawn.
  opcbrowse::DialogLayout layout =
      opcbrowse::LayoutDialog(*ui.dialog, resources::Language::English(), 50, 10);
  ASSERT_EQ(layout.buttons.size(), 2u);
  const opcbrowse::Rect& yes = layout.buttons[0].second;
  EXPECT_EQ(g.at(yes.col, yes.row).ch, U'[');
  EXPECT_EQ(g.at(yes.col, yes.row).attr, opcbrowse::kReverse | opcbrowse::kBold);
}

TEST_F(ScreenTest, AnOkBoxKeepsTheLineBreaksOfItsPromptAndSaysOkInGerman) {
  auto c = MakeControl(40, 8);
  // The two blanks inside the prompt must survive the word wrap. The line break at its end leaves
  // one empty row above the button, just as many as the Yes/No prompt without such a break has.
  ui.dialog = opcbrowse::MessageDialog{u"The connect of the OPC Server is impossible. 5  Bad\r\n",
                                       u"MerovanXBrowser : Connect", platform::MsgButtons::OK,
                                       platform::MsgResult::OK};
  EXPECT_EQ(Render(*c, ui, 40, 8).text(),
            "\n"
            "  ┌─ MerovanXBrowser : Connect ──────┐\n"
            "  │ The connect of the OPC Server is │\n"
            "  │ impossible. 5  Bad               │\n"
            "  │                                  │\n"
            "  │              [ OK ]              │\n"
            "  └──────────────────────────────────┘\n"
            "/: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(ScreenTest, ATinyScreenDrawsWhatFitsAndNothingOutsideIt) {
  auto c = MakeControl(5, 2);
  BuildStates(*c);
  ui.dialog = opcbrowse::MessageDialog{u"x", u"t", platform::MsgButtons::YesNo};
  // Goes through all twelve pairs of sizes, including grids with no columns or no rows, none of
  // them larger than the control. The tree and the dialog can't fit, yet the grid must keep
  // exactly the size asked for.
  for (int cols : {0, 1, 3, 5}) {
    for (int rows : {0, 1, 2}) {
      opcbrowse::Grid g = Render(*c, ui, cols, rows);
      EXPECT_EQ(g.cols(), cols);
      EXPECT_EQ(g.rows(), rows);
    }
  }
}

// The host's own lines: the details of the highlighted item, the counts, the find line.
class PanelsTest : public ScreenTest {
 protected:
  // Test.Plant browsed with Tank opened and Level highlighted; the host holds Level with another
  // access path and an item the server does not have.
  std::unique_ptr<OPCItemBrowser> Plant(int cols, int rows) {
    auto c = MakeControl(cols, rows);
    c->put_OPCServerProgID(u"Test.Plant");
    c->put_SystemItemInitString(u"_");
    c->put_DataStruct(platform::Variant());
    // The first dimension is the field (0 to 5) and the second the item (0 to 1). The cells array
    // is laid out the other way round, hence cells[j][r] against set(r, j).
    platform::SafeArray table(platform::VarType::Variant, {{0, 6}, {0, 2}});
    const char16_t* cells[2][6] = {{u"Tank.Level", u"TankÿLevel", u"5", u"1", u"0", u"PLC2"},
                                   {u"Gone", u"Gone", u"5", u"1", u"0", u""}};
    for (int32_t j = 0; j < 2; ++j) {
      for (int32_t r = 0; r < 6; ++r) table.set(r, j, platform::Variant(cells[j][r]));
    }
    // The host's data is set before Browse, so the new tree comes up with Level ticked. Level's
    // access path is PLC2 here but PLC1 in the tree, which makes it the one item to change; Gone
    // is counted as not on the server.
    c->put_Data(platform::Variant(std::move(table)));
    c->Browse();
    // The counter is built from the tree and the control's data after the browse, because before
    // it there are no nodes to compare.
    counter.rebuild(*c, c->get_Data());
    hostTable = c->get_Data();
    ui.hostTable = &hostTable;
    // Goes from the server node to its first child Tank and on to Tank's first child Level.
    // Highlighting Level expands both ancestors, so no setExpanded is needed.
    widgets::Node level = c->tvw().item(1).child().child();
    c->tvw().setSelectedItem(level);
    ui.panels = true;
    ui.counts = counter.counts();
    ui.marks = &counter;
    return c;
  }
  // The ui state points to these two members, so they have to live as long as the renders that
  // follow. As locals of Plant they would be gone once it returns.
  host::StatusCounter counter;
  platform::Variant hostTable;
};

TEST_F(PanelsTest, ANarrowScreenShowsTheDetailsLineAndTheCounts) {
  auto c = Plant(60, 8);
  // Five rows are left for the tree above the details, the counts and the key help. Details and
  // counts that are too long for the 60 columns are cut with an ellipsis in the last cell.
  EXPECT_EQ(Render(*c, ui, 60, 8).text(),
            "  -──[~] ▾   Test.Plant\n"
            "       -─[~] ▾   Tank\n"
            "       │   ├──[x] R8  Level\n"
            "       │   ├──[ ] T/F Alarm\n"
            "       │   └──[ ] I2  Mode\n"
            "ID: Tank.Level  Datentyp: Double (VT_R8)  Zugriffsrechte: l…\n"
            "1 ausgewählt  0 hinzufügen  1 ändern  0 entfernen  1 nicht …\n"
            "Leertaste [ ]: wählen  /: suchen  F1/?: Hilfe  F10/q: Ende\n");
}

TEST_F(PanelsTest, AWideScreenShowsTheDetailsInAPane) {
  auto c = Plant(120, 16);
  ui.language = resources::Language::English();
  ui.counts = counter.counts();
  ui.status = u"Browsed again; ticks kept";
  std::string text = Render(*c, ui, 120, 16).text();
  // The pane begins with its line at column 72 and runs down beside the tree, ending above the
  // counts. The access path of the host gets a line of its own because it differs from the one in
  // the tree.
  EXPECT_EQ(
      text,
      "  -──[~] ▾   Test.Plant                                                 │ Path:\n"
      "       -─[~] ▾   Tank                                                   │  Test.Plant › "
      "Tank › Level\n"
      "       │   ├──[x] R8  Level                                             │ ID:\n"
      "       │   ├──[ ] T/F Alarm                                             │  Tank.Level\n"
      "       │   └──[ ] I2  Mode                                              │ Data type:\n"
      "       +─[ ] ▸   Pump                                                   │  Double (VT_R8)\n"
      "       └─[ ] Str Plant Name                                             │ Access rights:\n"
      "                                                                        │  read\n"
      "                                                                        │ Field size:\n"
      "                                                                        │  0\n"
      "                                                                        │ Access path:\n"
      "                                                                        │  PLC1\n"
      "                                                                        │  ≠ host: PLC2\n"
      "                                                                        │\n"
      "1 selected  0 to add  1 to change  0 to remove  1 not on server   Browsed again; ticks "
      "kept\n"
      "Space [ ]: tick  ←→: fold  F2: save settings  F5: browse again  /: find  a: tick matches  "
      "F1/?: help  F10/q: quit\n");
}

// Typing shows a cursor and the typing keys; going through the matches the pattern in bold and
// the keys that move.
TEST_F(PanelsTest, TheFindLineShowsThePatternAndThePlaceAmongTheMatches) {
  auto c = Plant(100, 8);
  // The place among the matches counts from 0, so 2 of 17 reads "3 von 17". The line starts in
  // typing mode, shown by the cursor after the pattern.
  ui.find = opcbrowse::FindLine{u"a", 2, 17};
  opcbrowse::Grid g = Render(*c, ui, 100, 8);
  std::string text = g.text();
  // Takes the last line of the screen. The search for a line break starts at size() - 2 so that it
  // passes over the one that ends the text.
  EXPECT_EQ(
      text.substr(text.rfind("\n", text.size() - 2) + 1),
      "Suchen: a_   Treffer 3 von 17   Eingabe: fertig  Rücktaste: löschen  Esc: schließen\n");
  ui.find->editing = false;
  g = Render(*c, ui, 100, 8);
  text = g.text();
  EXPECT_EQ(text.substr(text.rfind("\n", text.size() - 2) + 1),
            "Suchen: a   Treffer 3 von 17   n/Eingabe: nächster  N: voriger  a/A: alle "
            "wählen/abwählen  /: änder…\n");
  std::string attrs = g.attrText();
  // The first eight cells, "Suchen: ", are reversed, the one-letter pattern is bold, and the
  // reversed text goes on after it.
  EXPECT_EQ(attrs.substr(attrs.rfind("\n", attrs.size() - 2) + 1, 10), "rrrrrrrrbr");
  // A place of -1 with no matches is the state in which nothing was found, and a text replaces the
  // numbers.
  ui.find = opcbrowse::FindLine{u"zz", -1, 0};
  text = Render(*c, ui, 100, 8).text();
  EXPECT_NE(text.find("\nSuchen: zz_   kein Treffer   Eingabe: fertig"), std::string::npos) << text;
}

TEST_F(PanelsTest, ColoursCarryTheStatesAndTheChangeSets) {
  auto c = Plant(40, 9);
  ui.colour = true;
  widgets::TreeView& t = c->tvw();
  // The highlight left by Plant is removed here and once more after the toggle, so that no row of
  // the golden screen is a highlighted one.
  t.setSelectedItem(widgets::Node());
  host::ToggleAsUser(t, t.item(1).child().child().next());  // Alarm: to add
  t.setSelectedItem(widgets::Node());
  ui.counts = counter.counts();
  // Folders blue (1), partly selected yellow (2), to add green (3), to change cyan (4).
  EXPECT_EQ(Render(*c, ui, 40, 9).colourText(),
            ".....222222222222222222\n"
            ".........222222222222\n"
            "..............4444444444444\n"
            "..............3333333333333\n"
            "\n"
            ".........111111111111\n"
            "\n"
            "\n"
            "\n");
}

// A help taller than the screen keeps its title and shows the lines from helpTop on.
TEST_F(ScreenTest, ATallHelpScrolls) {
  auto c = MakeControl(92, 8);
  ui.help = true;
  ui.language = resources::Language::English();
  // Scrolling by two takes the Space line, the first one under the title and its blank line, out
  // of view, while the title stays.
  ui.helpTop = 2;
  std::string text = Render(*c, ui, 92, 8).text();
  EXPECT_NE(text.find("│ Keys of opcbrowse"), std::string::npos) << text;
  EXPECT_EQ(text.find("│ Space  "), std::string::npos) << text;
  EXPECT_NE(text.find("│ Click on [ ]"), std::string::npos) << text;
  ui.helpTop = 1000;  // no further than the last line
  text = Render(*c, ui, 92, 8).text();
  EXPECT_NE(text.find("│ Below: the highlighted item's details"), std::string::npos) << text;
}

TEST_F(ScreenTest, TheHelpScreenListsTheKeys) {
  auto c = MakeControl(92, 26);
  ui.help = true;
  ui.language = resources::Language::English();
  std::string text = Render(*c, ui, 92, 26).text();
  // Compares the frame, the title and the blank line exactly, up to the first key. The other lines
  // are only searched for by their beginnings, so adding a key to the help doesn't break the test.
  EXPECT_EQ(
      text.substr(0, text.find("Space   ")),
      "┌──────────────────────────────────────────────────────────────────────────────────────────"
      "┐\n"
      "│ Keys of opcbrowse (Esc, q or F1 closes this help)                                        "
      "│\n"
      "│                                                                                          "
      "│\n"
      "│ ");
  // Each text includes the frame's left edge, so it matches only at the start of a help line and
  // not in the middle of one.
  for (const char* key :
       {"│ F5                browses again, keeping the ticks and the open folders",
        "│ Ctrl-C            leave at once, nothing is written (status 130)",
        "│ a / A             ticks / clears every match"}) {
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  }
}

TEST_F(ScreenTest, WithoutLineDrawingTheScreenIsPlainAscii) {
  auto c = MakeControl(44, 12);
  BuildStates(*c);
  ui.ascii = true;
  ui.language = resources::Language::English();
  // The columns are the same as in the screen with line drawing, because each drawn character is
  // replaced by exactly one plain character. A + can therefore be a button, a branch or a corner.
  EXPECT_EQ(Render(*c, ui, 44, 12).text(),
            "  ---[~] v   Root\n"
            "       --[x] v   Tank\n"
            "       |   +--[x] R8  Level\n"
            "       |   +--[x] T/F Alarm\n"
            "       +-[ ] >   Pump\n"
            "       --[~] v   Mixed\n"
            "       |   +--[x] I4  On\n"
            "       |   +--[ ] Str Off\n"
            "       +-[ ] Dat Plant Name\n"
            "\n"
            "\n"
            "Space [ ]: tick  F1/?: help  F10/q: quit\n");
  // German letters are spelled out, the way plain ASCII writes them.
  ui.language = resources::Language::German();
  // The last field switches typing off, so no cursor follows the pattern. Spelled-out letters take
  // more cells than the originals, and the 140 columns leave room for the whole line.
  ui.find = opcbrowse::FindLine{u"Größe", -1, 0, false};
  std::string text = Render(*c, ui, 140, 12).text();
  EXPECT_NE(
      text.find("Suchen: Groesse   kein Treffer   n/Eingabe: naechster  N: voriger  a/A: alle "
                "waehlen/abwaehlen  /: aendern  Esc: schliessen\n"),
      std::string::npos)
      << text;
}

TEST_F(ScreenTest, ANarrowHelpLineKeepsTheQuitKeyAndACutLabelEndsWithAnEllipsis) {
  struct Case {
    int cols;
    const char* help;
  };
  // The widths show how entries are chosen. Help and quit take 24 columns; find brings them to 35,
  // which fits in 40 but not in 30; the space key brings that to 58, which fits in 60.
  for (const Case& k : std::vector<Case>{
           {12, "F10/q: Ende"},
           {30, "F1/?: Hilfe  F10/q: Ende"},
           {40, "/: suchen  F1/?: Hilfe  F10/q: Ende"},
           {60, "Leertaste [ ]: wählen  /: suchen  F1/?: Hilfe  F10/q: Ende"},
       }) {
    EXPECT_EQ(host::KeyHelp(resources::Language::German(), k.cols), platform::FromUtf8(k.help))
        << k.cols;
  }
  auto c = MakeControl(20, 4);
  BuildStates(*c);
  // Tank's label starts at column 17 and has three cells left, hence "Ta" and an ellipsis. Level's
  // label would start at column 22, outside the 20 columns, so its row ends with the mark and
  // shows no ellipsis.
  EXPECT_EQ(Render(*c, ui, 20, 4).text(),
            "  -──[~] ▾   Root\n"
            "       -─[x] ▾   Ta…\n"
            "       │   ├──[x] R8\n"
            "F10/q: Ende\n");
}

TEST(GridTest, WideCharactersTakeTwoCellsAndControlsShowAsReplacement) {
  opcbrowse::Grid g(8, 1);
  // The line feed becomes one replacement character, the combining accent takes no cell and is
  // dropped, and the wide character takes two. That fills seven of the eight cells.
  g.put(0, 0, u"a\u00FCb\u6F22\n\u0301z");
  EXPECT_EQ(g.text(), "aüb漢\xEF\xBF\xBDz\n");
  opcbrowse::Grid cut(4, 1);
  // After abc a single cell is free, too few for the wide character, so it is left out rather than
  // cut in half.
  cut.put(0, 0, u"abc\u6F22");
  EXPECT_EQ(cut.text(), "abc\n");
}

TEST(NodePictureTest, KeysOfEveryFamilyAndState) {
  struct Case {
    std::u16string key, box, mark;
  };
  // The cases cover keys in another case, folders open and closed, a key without a state digit,
  // whose box is three blanks, and a family that isn't known, whose mark is a question mark. The
  // box is three characters wide in each case, which keeps the marks of a level in one column.
  for (const Case& k : std::vector<Case>{{u"imgI1_0", u"[ ]", u"I1"},
                                         {u"IMGR8_1", u"[x]", u"R8"},
                                         {u"imgOrdnerZu_2", u"[~]", u"▸"},
                                         {u"imgOrdnerAuf_1", u"[x]", u"▾"},
                                         {u"imgVariable_0", u"[ ]", u"Var"},
                                         {u"imgMVBit_2", u"[~]", u"Bit"},
                                         {u"imgaString_0", u"[ ]", u"aSt"},
                                         {u"imgString", u"   ", u"Str"},
                                         {u"imgUnknown_1", u"[x]", u"?"}}) {
    opcbrowse::PictureText p = opcbrowse::PictureOf(k.key);
    EXPECT_EQ(p.box, k.box);
    EXPECT_EQ(p.mark, k.mark);
  }
}

}  // namespace
