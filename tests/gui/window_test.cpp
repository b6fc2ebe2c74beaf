// Tests of the desktop browser's window: files, browsing again, quitting, find, details, counts.
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <chrono>

#include "GuiFixture.h"
#include "automation/Catalog.h"
#include "automation/NamespaceFile.h"
#include "automation/SimulationServer.h"
#include "host/HostTexts.h"
#include "opcbrowse-gui/SettingsDialog.h"

namespace {

using host::NodePart;
using host::StateOf;

// Drives the whole browser window against simulated servers and checks what the user is left with:
// ticks in the tree, counts, title, status bar and written files. A typical test opens the window,
// clicks nodes, then browses, saves or closes, and reads the result back from the window or from a
// file in a temporary folder. The ticks are compared with the host's item table, which decides
// what counts as a change. Boxes block their caller, so an answerer has to exist before the action
// that raises one.
std::string ReadAll(const QString& file) {
  QFile f(file);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
  return f.readAll().toStdString();
}

// Each test gets a folder of its own, removed with the fixture, so files written by one test
// cannot be found by another.
class WindowTest : public GuiFixture {
 protected:
  QTemporaryDir dir;
  QString File(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(WindowTest, SavingWritesTheChangeSetFile) {
  Open();
  Click(Node({u"Area 1", u"Unit.A", u"Batch Count"}), NodePart::Box);
  // The tests on saving mean nothing without a change, so stop here if the click had no effect.
  ASSERT_EQ(changes, 1);
  EXPECT_TRUE(window->changedSinceSave());
  // The subfolder "out" does not exist in the fresh temporary folder, so saving has to create it.
  QString file = File("out/changes.csv");
  ASSERT_TRUE(window->saveChanges(file.toStdString()));
  EXPECT_FALSE(window->changedSinceSave());
  std::string csv = ReadAll(file);
  // Takes the first line with its newline. Without a newline, npos + 1 wraps to 0, the substring
  // is empty and the comparison fails.
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n");
  // The Name column holds the path from the root, its parts joined by U+00FF, which is C3 BF in
  // UTF-8. The literal is split before "Batch" because B and a are hex digits and would be read as
  // part of the \xBF escape.
  EXPECT_NE(csv.find("DataToAdd,Area 1.Unit.A.Batch Count,Area 1\xC3\xBFUnit.A\xC3\xBF"
                     "Batch Count,VT_I4,"),
            std::string::npos)
      << csv;
  // An item that was selected from the start and left alone is listed too, under DataSelected.
  EXPECT_NE(csv.find("DataSelected,Plant Name,Plant Name,VT_BSTR,R,0,\n"), std::string::npos);
}

TEST_F(WindowTest, OpeningAHostItemTableBrowsesWithItsItems) {
  Open();
  QFile items(File("items.json"));
  ASSERT_TRUE(items.open(QIODevice::WriteOnly));
  items.write(R"([{"ItemID": "Shift", "Name": "Shift", "DataType": "VT_I2"}])");
  // Closing flushes the text to disk; openItems reads the file by name right afterwards.
  items.close();
  ASSERT_TRUE(window->openItems(File("items.json").toStdString()));
  EXPECT_EQ(StateOf(Node({u"Shift"})), u'1');
  // The opened table replaces the earlier one: Plant Name was ticked through the demo's table and
  // is not in this one.
  EXPECT_EQ(StateOf(Node({u"Plant Name"})), u'0');

  BoxAnswerer answerer;
  EXPECT_FALSE(window->openItems(File("missing.csv").toStdString()));
  ASSERT_EQ(answerer.shown.size(), 1u);
  EXPECT_TRUE(answerer.shown[0].text.startsWith(QStringLiteral("53   ")))
      << answerer.shown[0].text.toStdString();
  EXPECT_NE(answerer.shown[0].text.indexOf(File("missing.csv")), -1);
  EXPECT_EQ(StateOf(Node({u"Shift"})), u'1');  // the tree stays as it was
}

TEST_F(WindowTest, BrowseAgainKeepsTheTicks) {
  Open();
  widgets::Node count = Node({u"Area 1", u"Unit.A", u"Batch Count"});
  Click(count, NodePart::Box);
  window->browse(true);
  // The node is looked up again because browsing builds a new tree; the count node from before
  // belongs to the old one.
  EXPECT_EQ(StateOf(Node({u"Area 1", u"Unit.A", u"Batch Count"})), u'1');
  // The kept tick is still an unsaved change; reading again does not count as saving.
  EXPECT_TRUE(window->changedSinceSave());
}

// The host's table pre-selects the items of every server browsed anew; the user's ticks go
// back only onto the server they were made on.
TEST_F(WindowTest, AServerChangeStartsFromTheHostsItems) {
  Open();
  // The counts before any click serve as the baseline for the return to this server.
  QString start = window->countsText();
  EXPECT_EQ(start, QStringLiteral("11 ausgewählt  0 hinzufügen  1 ändern  0 entfernen  1 nicht auf "
                                  "dem Server"));
  Click(Node({u"Plant Name"}), NodePart::Box);
  // Setting the ProgID alone leaves the tree as it is; the browse that follows reads the other
  // server.
  window->control().put_OPCServerProgID(u"Sim.Flat.1");
  window->browse(true);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("opcbrowse-gui - Sim.Flat.1"));
  window->control().put_OPCServerProgID(u"Sim.Demo.1");
  window->browse(true);
  EXPECT_EQ(window->countsText(), start);
  EXPECT_EQ(StateOf(Node({u"Plant Name"})), u'1');
  EXPECT_FALSE(window->changedSinceSave());
  QString file = File("changes.csv");
  ASSERT_TRUE(window->saveChanges(file.toStdString()));
  // The untick of Plant Name was made before the change of server, so it must not turn up as a
  // removal now.
  EXPECT_EQ(ReadAll(file).find("DataToRemove"), std::string::npos);

  // The same server again keeps the user's ticks.
  Click(Node({u"Plant Name"}), NodePart::Box);
  window->browse(true);
  EXPECT_EQ(StateOf(Node({u"Plant Name"})), u'0');
  EXPECT_EQ(window->statusBar()->currentMessage(),
            QStringLiteral("Neu gelesen; die Wahl ist erhalten"));
}

// A read of another computer that fails leaves no tree and a title without a server; going back
// starts from the host's items again.
TEST_F(WindowTest, AFailedReadOfAnotherServerLeavesNoTree) {
  Open();
  QString start = window->countsText();
  Click(Node({u"Area 1", u"Unit.A", u"Batch Count"}), NodePart::Box);
  // The ProgID stays the same, yet another computer name is enough to make it another server.
  window->control().put_ComputerName(u"faraway");
  {
    // The inner scope ends the answerer before the second browse, which is expected to succeed
    // without a box.
    BoxAnswerer answerer;  // the control's boxes of the failed connection
    window->browse(true);
    EXPECT_EQ(answerer.shown.size(), 2u);
  }
  EXPECT_EQ(window->statusBar()->currentMessage(),
            QStringLiteral("Lesen von \"Sim.Demo.1\" fehlgeschlagen: kein Baum (F5: neu lesen)"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("opcbrowse-gui"));
  EXPECT_EQ(tvw().count(), 0);
  window->control().put_ComputerName(u"");
  window->browse(true);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("opcbrowse-gui - Sim.Demo.1"));
  // The tick made before the failed read is not brought back, although the ProgID is the same as
  // then.
  EXPECT_EQ(StateOf(Node({u"Area 1", u"Unit.A", u"Batch Count"})), u'0');
  EXPECT_EQ(window->countsText(), start);
}

// A connection lost in the middle of the read: one box, and the status bar says the tree is
// partial.
TEST_F(WindowTest, APartialTreeSaysSoInTheStatusBar) {
  auto catalog = std::make_shared<automation::Catalog>();
  // Reading the properties of Alarm fails with 0x800706BA, which as a signed number is
  // -2147023174, the "RPC server is unavailable" error. The fault sits in the first of two
  // folders, so the read breaks off with Pump still to come.
  catalog->add(u"Test.Lost", automation::ParseNamespace(R"({"branches": [
      {"name": "Tank", "leaves": [{"name": "Level"},
                                  {"name": "Alarm", "faults": {"getItemProperties": "0x800706BA"}}]},
      {"name": "Pump", "leaves": [{"name": "Speed"}]}]})",
                                                        u"Test.Lost"));
  host::Options o;
  o.progID = u"Test.Lost";
  o.language = resources::Language::English();
  // The window is built here and not through Open because it needs the catalog made above.
  window = std::make_unique<gui::MainWindow>(o, automation::SimulationServerFactory(catalog));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  {
    BoxAnswerer answerer;
    window->browse(false);
    EXPECT_EQ(answerer.shown.size(), 1u);
  }
  EXPECT_EQ(window->statusBar()->currentMessage(),
            QStringLiteral("partial tree: the connection was lost"));
  // The "not read" entry appears at the end of the counts after a partial read; after a complete
  // one the text ends with the items not on the server.
  EXPECT_TRUE(window->countsText().endsWith(QStringLiteral("  0 not read")))
      << window->countsText().toStdString();
}

TEST_F(WindowTest, QuitAsksWhetherToSaveTheChanges) {
  Open();
  window->close();  // nothing changed: no question
  EXPECT_FALSE(window->isVisible());
  Open();
  Click(Node({u"Plant Name"}), NodePart::Box);
  {
    // Cancel must keep the window open and the change pending, since the save further down works
    // on the same window.
    BoxAnswerer answerer({QMessageBox::Cancel});
    window->close();
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].title, QStringLiteral("opcbrowse-gui"));
    EXPECT_EQ(answerer.shown[0].text, QStringLiteral("Die Änderungen speichern?"));
    QStringList buttons = answerer.shown[0].buttons;  // in the platform's order
    // Sorting removes the platform's button order, so the list can be compared with the captions
    // in alphabetical order.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Speichern"),
                                    QStringLiteral("Verwerfen")}));
    EXPECT_EQ(answerer.shown[0].defaultButton, QStringLiteral("Speichern"));
    EXPECT_TRUE(window->isVisible());
  }
  // Saved: no question; changed again: Save writes to the file saved to before.
  QString file = File("changes.csv");
  ASSERT_TRUE(window->saveChanges(file.toStdString()));
  {
    BoxAnswerer answerer;
    window->close();
    EXPECT_TRUE(answerer.shown.empty());
    EXPECT_FALSE(window->isVisible());
  }
  Open();
  // Saving before the click gives the window a file name, so that the Save answer below has
  // somewhere to write without asking for one.
  ASSERT_TRUE(window->saveChanges(file.toStdString()));
  Click(Node({u"Plant Name"}), NodePart::Box);
  {
    BoxAnswerer answerer({QMessageBox::Save});
    window->close();
    EXPECT_EQ(answerer.shown.size(), 1u);
    EXPECT_FALSE(window->isVisible());
    // Plant Name came selected from the host's table, so unticking it is written as a removal.
    EXPECT_NE(ReadAll(file).find("DataToRemove,Plant Name"), std::string::npos);
  }
  Open();
  Click(Node({u"Plant Name"}), NodePart::Box);
  BoxAnswerer answerer({QMessageBox::Discard});
  window->close();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowTest, QuitWritesTheOutputFileWithoutAsking) {
  host::Options options = Demo();
  // The output file is set in the options, which is what makes closing write without a question.
  // The .json name also picks the format, as the quoted key looked for at the end shows.
  options.outFile = File("changes.json").toStdString();
  Open(options);
  Click(Node({u"Plant Name"}), NodePart::Box);
  BoxAnswerer answerer;
  window->close();
  EXPECT_TRUE(answerer.shown.empty());
  EXPECT_FALSE(window->isVisible());
  EXPECT_NE(ReadAll(File("changes.json")).find("\"DataToRemove\""), std::string::npos);
}

// Closing the window while Browse waits for a suspended server asks at once and, with Yes,
// ends the waits and quits without writing anything.
TEST_F(WindowTest, ClosingWhileBrowseWaitsAsksThenQuitsWritingNothing) {
  auto catalog = std::make_shared<automation::Catalog>();
  catalog->add(u"Sim.Stuck.1", automation::ParseNamespace(
                                   R"({"states": [4], "leaves": [{"name": "Never"}]})", u"stuck"));
  host::Options options = Demo();
  options.progID = u"Sim.Stuck.1";
  // The demo's item table has nothing to do with this server, so it is left out.
  options.itemsFile.clear();
  // A normal quit would write this file without asking, so its absence at the end proves that
  // nothing was written.
  options.outFile = File("none.csv").toStdString();
  window = std::make_unique<gui::MainWindow>(options, automation::SimulationServerFactory(catalog));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Yes to quitting; should the question not come, No to the control's "try again?" ends Browse.
  BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::No});
  // browse blocks until its waits end, so the close is queued first and runs 300 ms later from
  // inside those waits. With the window as context, the timer is dropped if the window is
  // destroyed earlier.
  QTimer::singleShot(300, window.get(), [this] { window->close(); });
  const auto start = std::chrono::steady_clock::now();
  window->browse(false);
  // The close comes after 0.3 s, so a limit of 3 s leaves room for a slow machine but not for
  // waiting the server out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // Lets events still queued when browse returned run before the window's state is checked.
  QTest::qWait(50);
  ASSERT_FALSE(answerer.shown.empty());
  EXPECT_EQ(answerer.shown[0].text,
            QString::fromStdU16String(host::QuitWhileBusyPrompt(resources::Language::German())));
  EXPECT_EQ(answerer.shown[0].defaultButton, QStringLiteral("Nein"));
  // One box only: the control's own question did not follow, and the second answer stayed unused.
  EXPECT_EQ(answerer.shown.size(), 1u);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->abandoned());
  EXPECT_FALSE(QFile::exists(File("none.csv")));
}

TEST_F(WindowTest, FindBarHighlightsMatchesAndTheDetailsFollow) {
  Open();
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(window->findBar()->isVisible());
  EXPECT_TRUE(window->findField()->hasFocus());
  // The text is typed in lower case and still has to find "Travel Time", so the search ignores
  // case.
  QTest::keyClicks(window->findField(), QStringLiteral("travel"));
  widgets::Node travel = Node({u"Area 1", u"Unit.A", u"Valve01", u"Travel Time"});
  EXPECT_EQ(tvw().selectedItem(), travel);
  EXPECT_EQ(window->detail(QStringLiteral("ID")),
            QStringLiteral("Area 1.Unit.A.Valve01.Travel Time"));
  // The path begins with the server's ProgID, while the item ID above holds the folders and the
  // item only.
  EXPECT_EQ(window->detail(QStringLiteral("Pfad")),
            QStringLiteral("Sim.Demo.1 › Area 1 › Unit.A › Valve01 › Travel Time"));
  EXPECT_EQ(window->detail(QStringLiteral("Datentyp")), QStringLiteral("Double (VT_R8)"));
  EXPECT_EQ(window->detail(QStringLiteral("Zugriffsrechte")), QStringLiteral("lesen/schreiben"));
  EXPECT_EQ(window->detail(QStringLiteral("Feldgröße")), QStringLiteral("0"));
  QTest::keyClick(window->findField(), Qt::Key_Escape);
  EXPECT_FALSE(window->findBar()->isVisible());
}

// Browse gives a new tree: find must search it, not the texts it read of the earlier one.
TEST_F(WindowTest, FindAfterBrowsingAgainSearchesTheNewTree) {
  Open();
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(window->findField(), QStringLiteral("travel"));
  // By now find has read the old tree's texts for "travel"; this browse makes them stale.
  window->browse(true);
  window->findField()->clear();
  QTest::keyClicks(window->findField(), QStringLiteral("position"));
  EXPECT_EQ(tvw().selectedItem().text(), u"Position");  // the first one after the highlight
}

TEST_F(WindowTest, StatusBarCountsIncludeItemsNotOnTheServer) {
  Open();
  QApplication::processEvents();
  host::StatusCounts counts;
  counts.selected = 11;
  counts.toChange = 1;  // Tank01.Mode: the host holds it read-only
  counts.notOnServer = 1;
  // The expected text comes from the same CountsText function, so this checks the numbers and not
  // the wording. Counts not set here keep their defaults.
  EXPECT_EQ(window->countsText(),
            QString::fromStdU16String(host::CountsText(counts, resources::Language::German())));
  Click(Node({u"Plant Name"}), NodePart::Box);
  QApplication::processEvents();
  // Unticking a selected item moves it from one count to the other: 11 becomes 10 selected and 0
  // becomes 1 to remove. The other two counts stay.
  counts.selected = 10;
  counts.toRemove = 1;
  EXPECT_EQ(window->countsText(),
            QString::fromStdU16String(host::CountsText(counts, resources::Language::German())));
}

TEST_F(WindowTest, EnglishTextsFollowTheControlsLanguage) {
  host::Options options = Demo();
  options.language = resources::Language::English();
  Open(options);
  EXPECT_EQ(window->findField()->placeholderText(), QStringLiteral("Text or item ID"));
  BoxAnswerer answerer({QMessageBox::No});
  window->site().messageBox(u"?", platform::MsgButtons::YesNo, u"t");
  ASSERT_EQ(answerer.shown.size(), 1u);
  EXPECT_TRUE(answerer.shown[0].buttons.contains(QStringLiteral("No")));
  // The English window goes first, before the German one sets the language again.
  window.reset();
  host::Options german = Demo();
  Open(german, false);  // leaves the shared text language German for the other tests
}

TEST_F(WindowTest, SettingsDialogValuesAreSavedToTheSettingsFile) {
  Open();
  gui::SettingsDialog dialog(window->control(), gui::WindowTexts(resources::Language::German()),
                             window.get());
  EXPECT_EQ(dialog.progID()->currentText(), QStringLiteral("Sim.Demo.1"));
  EXPECT_NE(dialog.progID()->findText(QStringLiteral("Sim.Flat.1")), -1);  // from the catalog
  EXPECT_TRUE(dialog.endpoint()->text().isEmpty());
  // The ProgID box still holds Sim.Demo.1 at this point. With both filled in, the URL wins and is
  // stored in the control's ProgID property.
  dialog.endpoint()->setText(QStringLiteral("opc.tcp://localhost:4840/ua"));
  dialog.apply(window->control());
  EXPECT_EQ(window->control().get_OPCServerProgID(), u"opc.tcp://localhost:4840/ua");
  {
    // What is in effect: the URL, and no ProgID beside it.
    gui::SettingsDialog shown(window->control(), gui::WindowTexts(resources::Language::German()),
                              window.get());
    EXPECT_EQ(shown.endpoint()->text(), QStringLiteral("opc.tcp://localhost:4840/ua"));
    EXPECT_TRUE(shown.progID()->currentText().isEmpty());
  }
  // The URL has to be cleared, or it would again take precedence over the ProgID chosen next.
  dialog.endpoint()->clear();
  dialog.progID()->setCurrentText(QStringLiteral("Sim.Flat.1"));
  dialog.apply(window->control());
  // As with the change set, the subfolder is not there yet and has to be created by the save.
  QString file = File("settings/opcbrowse.settings");
  ASSERT_TRUE(window->saveSettings(file.toStdString()));
  std::string text = ReadAll(file);
  EXPECT_NE(text.find("OPCServerProgID = \"Sim.Flat.1\""), std::string::npos) << text;
  // 1031 is the language ID of German, the language the window was opened with.
  EXPECT_NE(text.find("Language = 1031&"), std::string::npos) << text;
}

TEST_F(WindowTest, UnreadableItemFileIsAFailureNamingTheFile) {
  QFile bad(File("bad.csv"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The quote opened in the second line is never closed, which makes the table unreadable.
  bad.write("ItemID,Name\n\"open\n");
  bad.close();
  host::Options options = Demo();
  options.itemsFile = File("bad.csv").toStdString();
  try {
    // Built directly because the item file is read in the constructor, and the exception has to
    // reach the catch below.
    gui::MainWindow w(options, automation::SimulationServerFactory());
    ADD_FAILURE() << "no failure";
  } catch (const platform::ComError& e) {
    // The description must contain the full path, so the user can tell which file to mend.
    EXPECT_NE(QString::fromStdU16String(e.description()).indexOf(File("bad.csv")), -1);
  }
}

}  // namespace
