// Tests of the desktop conventions of the browser's window: drawing while Browse reads and
// waits, the log and the counts, find, the keys and menus, the remembered layout, and the
// information options without a display.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>

#include "GuiFixture.h"
#include "automation/Catalog.h"
#include "host/HostTexts.h"
#include "opcbrowse-gui/ConnectDialog.h"
#include "opcbrowse-gui/RunBrowser.h"
#include "opcbrowse-gui/SettingsDialog.h"
#include "uapeer/SecurePeer.h"

namespace {

using host::NodePart;
using host::StateOf;

class DesktopTest : public GuiFixture {
 protected:
  QTemporaryDir dir;
  QString File(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  void Write(const char* name, const char* text) {
    QFile f(File(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QAction* ActionWithText(const QString& text) {
    for (QAction* a : window->findChildren<QAction*>()) {
      if (a->text() == text) return a;
    }
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
  }
  // Runs the event loop until the condition holds (at most five seconds).
  template <typename Condition>
  bool Eventually(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i) QTest::qWait(10);
    return condition();
  }
};

// A server that answers "suspended" first: Connect waits half a second for it, with the window
// painted and its close button answered (No: the read goes on to its end).
TEST_F(DesktopTest, TheWindowIsPaintedAndClosableWhileBrowseWaits) {
  Write("Sim.Wait.1.json", R"({"states": [{"state": 4, "times": 2}, 1],
                              "leaves": [{"name": "Level"}]})");
  auto catalog = std::make_shared<automation::Catalog>(dir.path().toStdString());
  host::Options options;
  options.progID = u"Sim.Wait.1";
  options.language = resources::Language::German();
  Open(options, false, automation::SimulationServerFactory(catalog));
  PaintCounter counter;
  window->view()->installEventFilter(&counter);
  int paintsBefore = -1;
  bool treeDuringWait = true;
  QTimer::singleShot(150, [&] {
    paintsBefore = counter.paints;
    treeDuringWait = tvw().count() > 0;
    window->view()->update();  // as an expose of the window would
    window->close();           // the close button
  });
  BoxAnswerer answerer({QMessageBox::No});
  answerer.whileOpen = [&](QMessageBox& box) {
    QPoint middle = window->frameGeometry().center(), boxMiddle = box.frameGeometry().center();
    EXPECT_LE((middle - boxMiddle).manhattanLength(), 4) << "the box is not over the window";
  };
  window->browse(false);
  ASSERT_GE(paintsBefore, 0) << "the timer did not run during the wait";
  EXPECT_FALSE(treeDuringWait);
  EXPECT_GT(counter.paints, paintsBefore);
  ASSERT_EQ(answerer.shown.size(), 1u);
  EXPECT_EQ(answerer.shown[0].text,
            QString::fromStdU16String(host::QuitWhileBusyPrompt(resources::Language::German())));
  EXPECT_EQ(tvw().count(), 2);  // the read went on to its end
  QTest::qWait(20);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->abandoned());
}

TEST_F(DesktopTest, TheFirstBrowseWaitsUntilTheWindowIsPainted) {
  window = std::make_unique<gui::MainWindow>(Demo(), automation::SimulationServerFactory());
  PaintCounter counter;
  window->installEventFilter(&counter);
  int treeAtFirstPaint = -1;
  window->browseOnceShown();
  QTest::qWait(50);
  EXPECT_EQ(tvw().count(), 0);  // not shown, not painted: no Browse yet
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (treeAtFirstPaint < 0 && counter.paints > 0) treeAtFirstPaint = tvw().count();
  });
  probe.start(0);
  window->show();
  EXPECT_TRUE(Eventually([&] { return tvw().count() > 0; }));
  EXPECT_EQ(treeAtFirstPaint, 0);
}

TEST_F(DesktopTest, TheLogHoldsBrowsesFailuresAndSaves) {
  Open();
  EXPECT_TRUE(window->logPanel()->isVisible());
  QString log = window->logText();
  EXPECT_NE(log.indexOf(QStringLiteral(" \"Sim.Demo.1\" gelesen: ")), -1) << log.toStdString();
  ASSERT_TRUE(window->saveChanges(File("changes.csv").toStdString()));
  {
    BoxAnswerer answerer;
    EXPECT_FALSE(window->openItems(File("missing.csv").toStdString()));
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_NE(window->logText().indexOf(answerer.shown[0].text), -1);
  }
  EXPECT_NE(window->logText().indexOf(File("changes.csv")), -1);
  EXPECT_NE(window->logText().indexOf(QStringLiteral("11 ausgewählt")), -1);
  for (const QString& line : window->logText().split(QLatin1Char('\n'))) {
    EXPECT_TRUE(QDateTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::ISODate).isValid())
        << line.toStdString();
  }
}

TEST_F(DesktopTest, TheCountsHaveThousandsSeparatorsAndMessagesGoElsewhere) {
  host::Options options;
  options.progID = u"Sim.GenFlat.1200";
  options.language = resources::Language::German();
  Open(options);
  widgets::Node root = tvw().item(1);
  Click(root, NodePart::Box);
  QApplication::processEvents();
  EXPECT_EQ(window->countsText(),
            QStringLiteral("1.200 ausgewählt  1.200 hinzufügen  0 ändern  0 entfernen  0 nicht auf "
                           "dem Server"));
  window->browse(true);
  EXPECT_EQ(window->statusBar()->currentMessage(),
            QStringLiteral("Neu gelesen; die Wahl ist erhalten"));
  EXPECT_EQ(window->countsText().left(16), QStringLiteral("1.200 ausgewählt"));
}

// "travel" has one match; "valve" several.
TEST_F(DesktopTest, TheFindCounterCountsFromOneAndFollowsTickMatches) {
  Open();
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(window->findField(), QStringLiteral("travel"));
  EXPECT_EQ(window->findPlace()->text(), QStringLiteral("Treffer 1 von 6"));
  EXPECT_EQ(tvw().selectedItem(), Node({u"Area 1", u"Unit.A", u"Valve01", u"Travel Time"}));
  EXPECT_FALSE(window->findField()->property("noMatch").toBool());
  QTest::keyClicks(window->findField(), QStringLiteral("zzz"));
  EXPECT_EQ(window->findPlace()->text(), QStringLiteral("kein Treffer"));
  EXPECT_TRUE(window->findField()->property("noMatch").toBool());
  EXPECT_NE(window->findField()->palette().color(QPalette::Base),
            window->style()->standardPalette().color(QPalette::Base));
  EXPECT_FALSE(window->findField()->actions().isEmpty());  // the icon

  // "Tick matches" keeps the highlight and the place among the matches; F3 goes on from there.
  auto place = [this] {
    return window->findPlace()->text().section(QLatin1Char(' '), 1, 1).toInt();
  };
  window->findField()->clear();
  QTest::keyClicks(window->findField(), QStringLiteral("pressure"));
  int before = place();
  widgets::Node highlighted = tvw().selectedItem();
  ActionWithText(QStringLiteral("Treffer &wählen"))->trigger();
  EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Treffer gewählt: 13"));
  EXPECT_EQ(place(), before);
  EXPECT_EQ(tvw().selectedItem(), highlighted);
  QTest::keyClick(window.get(), Qt::Key_F3);
  EXPECT_EQ(place(), before % 13 + 1);
  EXPECT_EQ(host::StateOf(tvw().selectedItem()), u'1');
}

TEST_F(DesktopTest, KeysAndMenus) {
  Open();
  // Ctrl+C copies the highlighted item's ID.
  Click(Node({u"Area 1", u"Unit.A", u"Batch Count"}), NodePart::Label);
  QTest::keyClick(window->view(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Area 1.Unit.A.Batch Count"));
  EXPECT_EQ(ActionWithText(QStringLiteral("Änderungen speichern &unter..."))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+Shift+S")));
  {
    BoxAnswerer answerer;
    ActionWithText(QStringLiteral("Ü&ber opcbrowse-gui"))->trigger();
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_TRUE(answerer.shown[0].text.startsWith(QStringLiteral("opcbrowse-gui ")));
    EXPECT_TRUE(answerer.shown[0].text.endsWith(QStringLiteral("\nLizenz: Apache-2.0")));
  }
  {
    BoxAnswerer answerer;
    ActionWithText(QStringLiteral("&Tasten"))->trigger();
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_NE(answerer.shown[0].text.indexOf(QStringLiteral("Strg+Umschalt+S")), -1);
  }

  // The tree's context menu acts on the node under the mouse.
  widgets::Node area = Node({u"Area 1"});
  QList<QAction*> actions = window->nodeActions(PointOf(area, NodePart::Label));
  QStringList texts;
  for (QAction* a : actions) texts << a->text();
  EXPECT_EQ(texts,
            (QStringList{QStringLiteral("Zweig &wählen"), QStringLiteral("Zweig &abwählen"),
                         QStringLiteral("Alles darunter ö&ffnen"),
                         QStringLiteral("Alles darunter &schließen"),
                         QStringLiteral("Item-ID &kopieren"), QStringLiteral("&Pfad kopieren")}));
  ASSERT_EQ(actions.size(), 6);
  actions[0]->trigger();
  EXPECT_EQ(StateOf(area), u'1');
  actions[1]->trigger();
  EXPECT_EQ(StateOf(area), u'0');
  actions[2]->trigger();
  EXPECT_TRUE(Node({u"Area 1", u"Unit.A", u"Valve01"}).expanded());
  actions[3]->trigger();
  EXPECT_FALSE(Node({u"Area 1", u"Unit.A"}).expanded());
  actions[5]->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdU16String(area.fullPath()));
}

TEST_F(DesktopTest, QtsOwnTextsAreGermanUnderGerman) {
  Open(Demo(), false);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

// The value, quality and timestamp of the highlighted item are read from the server; an item the
// host holds otherwise shows the host's row beside the server's.
TEST_F(DesktopTest, TheDetailsShowTheLiveValueAndTheHostsRow) {
  Open();
  tvw().setSelectedItem(Node({u"Area 1", u"Unit.A", u"Tank01", u"Mode"}));
  window->detailsPanel()->show();
  QApplication::processEvents();
  EXPECT_TRUE(Eventually([&] { return !window->detail(QStringLiteral("Qualität")).isEmpty(); }));
  EXPECT_FALSE(window->detail(QStringLiteral("Zeitstempel")).isEmpty());
  EXPECT_FALSE(window->detail(QStringLiteral("Zugriffsrechte"), 2).isEmpty());
  EXPECT_TRUE(
      window->detail(QStringLiteral("Zugriffsrechte"), 2).startsWith(QStringLiteral("Host: ")));
}

TEST_F(DesktopTest, TheDetailsPanelShrinksWithASmallWindow) {
  Open();
  tvw().setSelectedItem(Node({u"Area 1", u"Unit.A", u"Valve01", u"Travel Time"}));
  QApplication::processEvents();
  EXPECT_LT(window->detailsPanel()->minimumSizeHint().width(), 250);
}

// Size and place are kept for the next start, inside the screen's free area.
TEST_F(DesktopTest, TheWindowIsRememberedInsideTheScreen) {
  window = std::make_unique<gui::MainWindow>(Demo(), automation::SimulationServerFactory());
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->resize(620, 480);
  window->move(30, 20);
  window->close();
  window = std::make_unique<gui::MainWindow>(Demo(), automation::SimulationServerFactory());
  EXPECT_EQ(window->size(), QSize(620, 480));
  window->resize(5000, 4000);
  window->close();
  window = std::make_unique<gui::MainWindow>(Demo(), automation::SimulationServerFactory());
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QRect area = window->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(window->frameGeometry()))
      << window->frameGeometry().width() << "x" << window->frameGeometry().height();
}

// The connect dialog offers the recent servers first, then the catalog's; Connect browses at
// once, and the history never holds a password.
TEST_F(DesktopTest, ConnectBrowsesAtOnceAndRemembersTheServer) {
  Open();
  window->connectTo(QStringLiteral("Sim.Flat.1"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("opcbrowse-gui - Sim.Flat.1"));
  gui::RememberServer(QStringLiteral("opc.tcp://operator:s3cret-%1@localhost:4840/plant")
                          .arg(QCoreApplication::applicationPid()));
  EXPECT_EQ(gui::RecentServers(), (QStringList{QStringLiteral("opc.tcp://localhost:4840/plant"),
                                               QStringLiteral("Sim.Flat.1")}));
  QSettings settings;
  settings.sync();
  QFile stored(settings.fileName());
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll().indexOf("s3cret"), -1);

  gui::ConnectDialog dialog(window->control(), gui::WindowTexts(resources::Language::German()),
                            window.get());
  EXPECT_EQ(dialog.chosen(), QStringLiteral("Sim.Flat.1"));  // the server in effect
  EXPECT_EQ(dialog.server()->itemText(0), QStringLiteral("opc.tcp://localhost:4840/plant"));
  EXPECT_EQ(dialog.server()->itemText(1), QStringLiteral("Sim.Flat.1"));
  EXPECT_NE(dialog.server()->findText(QStringLiteral("Sim.Demo.1")), -1);  // from the catalog
  EXPECT_EQ(dialog.server()->findText(QStringLiteral("Sim.Flat.1")), 1);   // once
  window->connectTo(QStringLiteral("Sim.Demo.1"));
  EXPECT_EQ(window->countsText().left(13), QStringLiteral("11 ausgewählt"));
  EXPECT_EQ(gui::RecentServers().front(), QStringLiteral("Sim.Demo.1"));
}

// For an opc.tcp:// URL the connect dialog lists the server's endpoints as --endpoints does; the
// one chosen, with the user, is what the window connects with.
TEST_F(DesktopTest, AnEndpointChosenInTheConnectDialogIsConnectedWithItsSecurity) {
  const std::filesystem::path pki = dir.filePath(QStringLiteral("pki")).toStdString();
  uapeer::SecurePeer peer(pki);
  auto security = std::make_shared<opcua::SecurityOptions>();
  security->pkiFolder = pki;
  int asked = 0;
  security->askPassword = [&asked](const std::string& user, bool) -> std::optional<std::string> {
    EXPECT_EQ(user, "operator");
    ++asked;
    return uapeer::SecurePeer::Password();
  };
  Open(Demo(), true, gui::ServersWithSecurity({}, security));
  window->useSecurity(security);
  const gui::WindowTexts texts(resources::Language::English());

  gui::ConnectDialog dialog(window->control(), texts, window.get(), window->security());
  dialog.showEndpoints();  // a ProgID has none
  EXPECT_EQ(dialog.endpointsHeading()->text(),
            QStringLiteral("Only a server with an opc.tcp:// URL has endpoints"));
  EXPECT_FALSE(dialog.chosenSecurity());
  const QString url = QString::fromStdString(peer.endpoint());
  dialog.server()->setCurrentText(url);
  dialog.endpointsButton()->click();
  EXPECT_TRUE(dialog.endpointsHeading()->text().startsWith(QStringLiteral("policy  ")));
  const QList<QListWidgetItem*> rows = dialog.endpoints()->findItems(
      QStringLiteral("^Aes256_Sha256_RsaPss +SignAndEncrypt .*"), Qt::MatchRegularExpression);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_NE(rows[0]->text().indexOf(QStringLiteral("\n    SHA-256 ") +
                                    QString::fromStdString(peer.certificate().Fingerprint())),
            -1);
  dialog.endpoints()->setCurrentItem(rows[0]);
  dialog.user()->setText(QStringLiteral("operator"));
  std::optional<opcua::SecurityOptions> chosen = dialog.chosenSecurity();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->choice, opcua::SecurityChoice::SignAndEncrypt);
  EXPECT_EQ(chosen->policy, "Aes256_Sha256_RsaPss");
  EXPECT_EQ(chosen->user.userName, "operator");

  window->connectTo(url, chosen);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("opcbrowse-gui - ") + url);
  EXPECT_GT(tvw().count(), 0);
  EXPECT_EQ(window->security().policy, "Aes256_Sha256_RsaPss");
  // Another server in the field: the endpoints listed were the earlier one's.
  dialog.server()->setCurrentText(QStringLiteral("Sim.Demo.1"));
  EXPECT_FALSE(dialog.chosenSecurity());
  EXPECT_EQ(dialog.endpoints()->count(), 0);
}

// Without --settings the dialog's values take effect at once: no file is asked for.
TEST_F(DesktopTest, TheSettingsTakeEffectWithoutAskingForAFile) {
  Open();
  QStringList dialogs;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    dialogs << QString::fromLatin1(modal->metaObject()->className());
    if (auto* settings = qobject_cast<gui::SettingsDialog*>(modal)) {
      settings->progID()->setCurrentText(QStringLiteral("Sim.Flat.1"));
      settings->accept();
    } else {
      modal->close();
    }
  });
  poll.start(5);
  ActionWithText(QStringLiteral("&Einstellungen..."))->trigger();
  poll.stop();
  EXPECT_EQ(dialogs, QStringList{QStringLiteral("gui::SettingsDialog")});
  EXPECT_EQ(window->windowTitle(), QStringLiteral("opcbrowse-gui - Sim.Flat.1"));
}

TEST_F(DesktopTest, ABadItemFileAtTheStartIsShownInABox) {
  Write("bad.csv", "ItemID,Name\n\"open\n");
  host::Options options = Demo();
  options.itemsFile = File("bad.csv").toStdString();
  BoxAnswerer answerer;
  EXPECT_EQ(gui::RunBrowser(options, automation::SimulationServerFactory()),
            host::exitStatus::kFileFailed);
  ASSERT_EQ(answerer.shown.size(), 1u);
  EXPECT_EQ(answerer.shown[0].title, QStringLiteral("opcbrowse-gui"));
  EXPECT_NE(answerer.shown[0].text.indexOf(File("bad.csv")), -1);
}

// Without any display the information options still answer, and a bad command line says so.
TEST_F(DesktopTest, InformationOptionsNeedNoDisplay) {
  struct Case {
    QString option;
    int status;
    QString starts;
  };
  for (const Case& c : {Case{QStringLiteral("--help"), 0, QStringLiteral("usage: opcbrowse-gui")},
                        Case{QStringLiteral("--version"), 0, QStringLiteral("opcbrowse-gui ")},
                        Case{QStringLiteral("--list-servers"), 0, QString()},
                        Case{QStringLiteral("--bogus"), 2, QString()}}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      env.remove(QString::fromLatin1(name));
    }
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OPCBROWSE_GUI), {c.option});
    ASSERT_TRUE(program.waitForFinished(20000)) << c.option.toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.option.toStdString();
    EXPECT_EQ(program.exitCode(), c.status) << c.option.toStdString();
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).startsWith(c.starts))
        << c.option.toStdString();
  }
}

}  // namespace
