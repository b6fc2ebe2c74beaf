// The interactive host: message boxes as dialogs, pending messages, input mapping, the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "FakeTerminal.h"
#include "host/HostFixture.h"
#include "host/ItemFiles.h"
#include "host/TreeItems.h"
#include "opcbrowse/Session.h"
#include "opcbrowse/TerminalHost.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace {

using host::HostKey;
using opcbrowse::Command;
using opcbrowse::Input;
using opcbrowse::TerminalHost;
using platform::MsgButtons;
using platform::MsgResult;

// Binary mode keeps line ends as they were written, so the comparison is byte for byte. A file
// that cannot be opened reads as an empty text, which then fails the comparison in the test.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A TerminalHost and a control joined over a fake terminal of 60 by 12 cells, without a Session
// around them. Tests put what has already arrived into terminal.typeAhead and what comes while the
// host waits into terminal.inputs, then look at the host, the control or the drawn frames.
class TerminalHostTest : public HostFixture {
 protected:
  // The control is attached before fitControl, which needs it to size, and it has its size before
  // Initialize and InitProperties run, in that order.
  TerminalHostTest() : host(terminal), control(host, Servers()) {
    host.attach(control);
    host.fitControl();
    control.Initialize();
    control.InitProperties();
  }

  // Where a button of a Yes/No box lies on the fake screen.
  opcbrowse::Rect ButtonRect(MsgResult button) {
    // Text, title, buttons, language and screen size must match the messageBox calls in the tests,
    // because the buttons' place depends on them; with another size a click computed from this
    // would miss. A button the box does not have gives an empty rectangle.
    opcbrowse::MessageDialog d{u"Again?", u"T", MsgButtons::YesNo, MsgResult::Yes};
    for (const auto& [b, r] :
         opcbrowse::LayoutDialog(d, resources::Language::German(), 60, 12).buttons) {
      if (b == button) return r;
    }
    return {};
  }

  // The order matters: members are built in the order of declaration, host takes terminal, and
  // control takes host. They are destroyed in reverse, so the control goes before the host it
  // refers to.
  FakeTerminal terminal{60, 12};
  TerminalHost host;
  OPCItemBrowser control;
};

TEST_F(TerminalHostTest, AYesNoBoxIsAnsweredByKeysOrMouse) {
  opcbrowse::Rect no = ButtonRect(MsgResult::No);
  opcbrowse::MouseInput press;
  // One column inside the left edge of No. The press keeps the default action of a MouseInput;
  // release is a copy with another action, and elsewhere is a release moved to column 0, outside
  // the button.
  press.col = no.col + 1;
  press.row = no.row;
  opcbrowse::MouseInput release = press;
  release.action = opcbrowse::MouseInput::Action::Release;
  opcbrowse::MouseInput elsewhere = release;
  elsewhere.col = 0;
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    MsgResult answer;
  };
  // The box is in German, so j answers Yes, and y is taken as well. Keys that are not buttons,
  // such as x, are ignored. Esc does nothing here because neither answer is a cancel. A press
  // gives No the focus, but only a release on the same button answers; after a release elsewhere,
  // Enter takes the focused No.
  for (const Case& c : std::vector<Case>{
           {"Enter takes the default", {Input::Key(HostKey::Enter)}, MsgResult::Yes},
           {"space takes the focused", {Input::Char(U' ')}, MsgResult::Yes},
           {"n", {Input::Char(U'x'), Input::Char(U'n')}, MsgResult::No},
           {"j", {Input::Char(U'j')}, MsgResult::Yes},
           {"Y", {Input::Char(U'Y')}, MsgResult::Yes},
           {"Tab moves the focus",
            {Input::Key(HostKey::Tab), Input::Key(HostKey::Enter)},
            MsgResult::No},
           {"twice back",
            {Input::Key(HostKey::Right), Input::Key(HostKey::Left), Input::Key(HostKey::Enter)},
            MsgResult::Yes},
           {"Esc does not leave", {Input::Key(HostKey::Escape), Input::Char(U'n')}, MsgResult::No},
           {"a click on No", {Input::Mouse(press), Input::Mouse(release)}, MsgResult::No},
           {"a press moved off only focuses",
            {Input::Mouse(press), Input::Mouse(elsewhere), Input::Key(HostKey::Enter)},
            MsgResult::No},
       }) {
    // The same host serves every case, so a box or focus left over from one case would spoil the
    // next; hence the check that no dialog remains.
    terminal.inputs.assign(c.inputs.begin(), c.inputs.end());
    EXPECT_EQ(host.messageBox(u"Again?", MsgButtons::YesNo, u"T"), c.answer) << c.name;
    EXPECT_FALSE(host.ui().dialog) << c.name;
  }
}

TEST_F(TerminalHostTest, KeysTypedBeforeTheBoxShowedDoNotAnswerIt) {
  // If the early n were taken as the answer, the result would be No. Yes shows that it was dropped
  // and that Enter took the default.
  terminal.typeAhead = {Input::Char(U'n')};
  terminal.inputs = {Input::Key(HostKey::Enter)};
  EXPECT_EQ(host.messageBox(u"Again?", MsgButtons::YesNo, u"T"), MsgResult::Yes);
}

TEST_F(TerminalHostTest, AnOkBoxIsLeftWithEnterEscOrO) {
  for (Input in : {Input::Key(HostKey::Enter), Input::Key(HostKey::Escape), Input::Char(U'o')}) {
    // The n comes first because an OK box has no such button. An empty queue afterwards shows that
    // n was read and ignored and that the second input closed the box.
    terminal.inputs = {Input::Char(U'n'), in};
    EXPECT_EQ(host.messageBox(u"Done", MsgButtons::OK, u"T"), MsgResult::OK);
    EXPECT_TRUE(terminal.inputs.empty());
  }
}

TEST_F(TerminalHostTest, TheBoxShowsWhileItWaitsAndWhenTheInputEndsItSaysNo) {
  // No input is queued, so the box meets the end of input at once. The answer is then No, which
  // ends a wait, where the default Yes would ask again without end.
  EXPECT_EQ(host.messageBox(u"Keep waiting?", MsgButtons::YesNo, u"Server"), MsgResult::No);
  // Guards the next line: with fewer than two frames, size() - 2 would wrap around to a huge
  // index. The last frame is the screen redrawn without the box, the one before it the box itself.
  ASSERT_GE(terminal.frames.size(), 2u);
  const std::string& shown = terminal.frames[terminal.frames.size() - 2];
  EXPECT_NE(shown.find("Keep waiting?"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[ Ja ]   [ Nein ]"), std::string::npos) << shown;
  EXPECT_EQ(terminal.frames.back().find("Keep waiting?"), std::string::npos);
}

TEST_F(TerminalHostTest, PendingMessagesRedrawAndHoldBackTheHostsCommands) {
  // These inputs are already waiting when the control sets Information, which makes the host work
  // through its pending messages in the middle of a call. A command must not run there, as it
  // would act on a control that is still busy.
  terminal.typeAhead = {Input::Key(HostKey::F5), Input::Key(HostKey::F2), Input::Key(HostKey::F10),
                        Input::Char(U' '), Input::Resize()};
  terminal.resize(40, 6);
  control.put_Information(u"Reading");
  EXPECT_TRUE(terminal.typeAhead.empty());
  // One of the six rows belongs to the host, so the control gets 5 rows of 240 twips and 40
  // columns of 60.
  EXPECT_EQ(control.ScaleWidth(), 40 * 60);
  EXPECT_EQ(control.ScaleHeight(), 5 * 240);
  EXPECT_NE(terminal.frames.back().find("\nReading\n"), std::string::npos)
      << terminal.frames.back();
  // Of the three commands typed, Quit is the one that is held, and taking it clears it, so the
  // second call returns None.
  EXPECT_EQ(host.takeHeld(), Command::Quit);
  EXPECT_EQ(host.takeHeld(), Command::None);
}

TEST_F(TerminalHostTest, KeysAndClicksReachTheTreeAndTheHostKeysBecomeCommands) {
  control.put_OPCServerProgID(u"Test.Plant");
  control.put_SystemItemInitString(u"_");
  control.put_DataStruct(platform::Variant());
  control.Browse();
  widgets::TreeView& t = control.tvw();
  // Tank has to be visible for Down to reach it, so the root is opened first. Nothing is
  // highlighted after Browse: the first Down lands on the root and the second on Tank.
  t.item(1).setExpanded(true);
  EXPECT_EQ(host.handle(Input::Key(HostKey::Down)), Command::None);
  EXPECT_EQ(host.handle(Input::Key(HostKey::Down)), Command::None);
  EXPECT_EQ(t.selectedItem().text(), u"Tank");
  host.handle(Input::Char(U' '));
  EXPECT_EQ(t.selectedItem().image(), u"imgOrdnerZu_1");
  // Tank must be open for the click that follows, since only then is Level the third row, row 2.
  host.handle(Input::Char(U'+'));
  EXPECT_TRUE(t.selectedItem().expanded());
  // Row 2 is Level below Tank; its box takes the columns 14 to 16 (see the golden screens).
  opcbrowse::MouseInput m;
  m.col = 15;
  m.row = 2;
  host.handle(Input::Mouse(m));
  m.action = opcbrowse::MouseInput::Action::Release;
  host.handle(Input::Mouse(m));
  // Ticking Tank had ticked Level too, so the click takes its tick away again. Together with the
  // space that makes two changes.
  EXPECT_EQ(t.item(1).child().child().image(), u"imgR8_0");
  EXPECT_EQ(host.changes(), 2);
  EXPECT_EQ(host.handle(Input::Key(HostKey::F2)), Command::Save);
  EXPECT_EQ(host.handle(Input::Key(HostKey::F5)), Command::Browse);
  EXPECT_EQ(host.handle(Input::Key(HostKey::Escape)), Command::None);  // only the quit keys quit
  EXPECT_EQ(host.handle(Input::Key(HostKey::F10)), Command::Quit);
  // Character 3 is Ctrl+C. It leaves by an exception, not by a command, so that it can also get
  // out of nested waits.
  EXPECT_THROW(host.handle(Input::Char(3)), opcbrowse::SessionAborted);
}

// The host with the Test.Plant tree read, its counts built and its panels shown, as the find, help
// and status tests need it.
class HostCommandsTest : public TerminalHostTest {
 protected:
  void SetUp() override {
    TerminalHostTest::SetUp();
    control.put_OPCServerProgID(u"Test.Plant");
    control.put_SystemItemInitString(u"_");
    control.put_DataStruct(platform::Variant());
    control.Browse();
    // The counter works from the tree and the Data the control holds, so it is rebuilt after
    // Browse; built earlier it would count an empty tree.
    host.counter().rebuild(control, control.get_Data());
    host.ui().panels = true;
  }
  void Type(const std::u16string& text) {
    // One input for each UTF-16 unit, which is a whole character for the plain letters used here;
    // a character outside the basic plane would arrive in two halves.
    for (char16_t c : text) host.handle(Input::Char(c));
  }
  std::u16string Highlighted() { return control.tvw().selectedItem().text(); }
  // Redraws first, so that the frame returned shows the present state and not that of the last
  // input.
  std::string Screen() {
    host.redraw();
    return terminal.frames.back();
  }
};

TEST_F(HostCommandsTest, FindMatchesTextAndIDAsYouTypeAndMovesBetweenTheMatches) {
  host.handle(Input::Char(U'/'));
  Type(u"LEV");                        // without regard to case
  EXPECT_EQ(Highlighted(), u"Level");  // in a closed folder: opened
  // The text searched for is followed by the cursor, shown as an underscore.
  EXPECT_NE(Screen().find("\nSuchen: LEV_   Treffer 1 von 1   "), std::string::npos) << Screen();
  host.handle(Input::Key(HostKey::Backspace));
  host.handle(Input::Key(HostKey::Backspace));
  host.handle(Input::Key(HostKey::Backspace));
  Type(u"a");  // "Tank", "Level" (its ID Tank.Level), "Alarm", "Mode", "Name", "Plant Name" ...
  host.handle(Input::Key(HostKey::Enter));  // ends typing; n and N now move
  int32_t total = int32_t(host.finder().matches().size());
  EXPECT_GE(total, 5);
  std::vector<std::u16string> seen{Highlighted()};
  // total - 1 steps visit every match once, starting from the highlighted one. The next n wraps to
  // the first match and Shift+F3 from there wraps back to the last, so both ends are covered.
  for (int32_t i = 1; i < total; ++i) {
    host.handle(Input::Char(U'n'));
    seen.push_back(Highlighted());
  }
  host.handle(Input::Char(U'n'));  // wraps around
  EXPECT_EQ(Highlighted(), seen.front());
  host.handle(Input::Key(HostKey::ShiftF3));
  EXPECT_EQ(Highlighted(), seen.back());
  // F3 steps from the last match to the first, and N steps back again, so the highlight must end
  // on the last.
  host.handle(Input::Key(HostKey::F3));
  host.handle(Input::Char(U'N'));
  EXPECT_EQ(Highlighted(), seen.back());
  // current() counts from 0 and the screen from 1. The spaces at the end keep "von 1" from also
  // matching "von 10".
  std::string place = "Treffer " + std::to_string(host.finder().current() + 1) + " von " +
                      std::to_string(total) + "   ";
  EXPECT_NE(Screen().find(place), std::string::npos) << Screen();
  host.handle(Input::Key(HostKey::Escape));
  EXPECT_FALSE(host.ui().find);
  EXPECT_EQ(Screen().find("Suchen:"), std::string::npos);
  EXPECT_EQ(host.handle(Input::Key(HostKey::Escape)), Command::None);  // Esc in the tree: nothing
}

TEST_F(HostCommandsTest, TickEveryMatchTogglesEachUnselectedMatchOnceThroughTheControl) {
  host.handle(Input::Char(U'/'));
  Type(u"m");  // Mode, Pump, Motor, Name (Pump.Name? no), Plant Name, Started? ...
  // While the search text is being typed, a would be added to it; only after Enter does it tick
  // the matches.
  host.handle(Input::Key(HostKey::Enter));
  int before = host.changes();
  host.handle(Input::Char(U'a'));
  EXPECT_GT(host.changes(), before);
  // Ticking a folder also ticks what lies below it, so toggling each match blindly could untick
  // one that an earlier match had ticked. All of them must end in state 1.
  for (const widgets::Node& match : host.finder().matches()) {
    EXPECT_EQ(host::StateOf(match), u'1') << platform::ToUtf8(match.text());
  }
  // Each toggle is a user's: the counts follow.
  EXPECT_EQ(host.counter().counts().selected, host::ItemCount(control.get_DataSelected()));
  EXPECT_NE(Screen().find("Treffer gewählt: "), std::string::npos);
}

TEST_F(HostCommandsTest, TheHelpScreenOpensWithF1OrQuestionMarkAndAnyKeyClosesIt) {
  // The q must close the help without becoming a command; the same key quits once the help is
  // gone, as the last check shows.
  for (Input open : {Input::Key(HostKey::F1), Input::Char(U'?')}) {
    host.handle(open);
    EXPECT_NE(Screen().find("Tasten von opcbrowse"), std::string::npos);
    EXPECT_EQ(host.handle(Input::Char(U'q')), Command::None);  // closes the help, not the host
    EXPECT_EQ(Screen().find("Tasten von opcbrowse"), std::string::npos);
  }
  EXPECT_EQ(host.handle(Input::Char(U'q')), Command::Quit);
}

TEST_F(HostCommandsTest, TheCountsAreTheControlsSetsAfterEveryToggle) {
  widgets::TreeView& t = control.tvw();
  // Items count from 1, and item 1 is the root, so the first toggle ticks everything and later
  // ones take back folders and single leaves. Comparing after each toggle catches a count that
  // drifts and later happens to be right again.
  for (int32_t index = 1; index <= t.count(); ++index) {
    host::ToggleAsUser(t, t.item(index));
    host::StatusCounts c = host.counter().counts();
    EXPECT_EQ(c.selected, host::ItemCount(control.get_DataSelected())) << index;
    EXPECT_EQ(c.toAdd, host::ItemCount(control.get_DataToAdd())) << index;
    EXPECT_EQ(c.toChange, host::ItemCount(control.get_DataToChange())) << index;
    EXPECT_EQ(c.toRemove, host::ItemCount(control.get_DataToRemove())) << index;
  }
}

TEST_F(HostCommandsTest, TheHighlightedRowStaysInViewWhenTheTerminalShrinks) {
  widgets::TreeView& t = control.tvw();
  t.setSelectedItem(t.item(1));
  t.keyDown(widgets::Key::Multiply);  // every folder open: 12 rows
  // End puts the highlight on the last row, Plant Name, the one a shrinking window would lose
  // first.
  t.keyDown(widgets::Key::End);
  for (int rows : {12, 8, 6, 3}) {
    terminal.resize(60, rows);
    host.handle(Input::Resize());
    int32_t row = t.rowOf(t.selectedItem());
    // The row must lie from topRow up to, but not including, topRow plus the visible rows.
    EXPECT_GE(row, t.topRow()) << rows;
    EXPECT_LT(row, t.topRow() + t.visibleRowCount()) << rows;
    EXPECT_NE(Screen().find("Plant Name"), std::string::npos) << rows << "\n" << Screen();
  }
}

TEST_F(TerminalHostTest, CtrlCLeavesFromInsideABoxAWaitAndPendingMessages) {
  terminal.inputs = {Input::Char(3)};
  EXPECT_THROW(host.messageBox(u"Again?", MsgButtons::YesNo, u"T"), opcbrowse::SessionAborted);
  terminal.typeAhead = {Input::Char(3)};
  // A full wait would add 60000 ms to pausedMs. Staying below 1000 shows that the wait looks for
  // input as it goes and does not sleep in one piece.
  EXPECT_THROW(host.sleep(60000), opcbrowse::SessionAborted);
  EXPECT_LT(terminal.pausedMs, 1000);
  // The space in front shows that Ctrl+C is found behind other waiting input, not only at the head
  // of it.
  terminal.typeAhead = {Input::Char(U' '), Input::Char(3)};
  EXPECT_THROW(host.processPendingMessages(), opcbrowse::SessionAborted);
}

// Runs a whole Session on the fake terminal. The inputs are queued before Run, because the session
// reads them until a quit key, Ctrl+C or the end of the input; afterwards a test looks at the
// status, the frames, the report and the files.
class SessionTest : public HostFixture {
 protected:
  void TearDown() override {
    std::error_code ignored;
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test or keep the base class's TearDown from running.
    std::filesystem::remove_all(Dir(), ignored);
    HostFixture::TearDown();
  }
  std::filesystem::path Dir() {
    // One folder a test, so that tests run side by side do not share files.
    std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) /
        ("opcbrowse-session-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Does nothing if the folder is already there, so each call may create it again.
    std::filesystem::create_directories(dir);
    return dir;
  }
  host::Options Plant() {
    host::Options o;
    o.progID = u"Test.Plant";
    o.systemPrefix = u"_";
    o.outFile = (Dir() / "out.csv").string();
    // Some tests check that no file was written, and one left from an earlier run would make them
    // fail.
    std::filesystem::remove(o.outFile);
    return o;
  }
  int Run(const host::Options& o) {
    // The constructor checks the options and files and may throw; run() does the interactive part.
    // The report is copied out before the session goes out of scope.
    opcbrowse::Session session(o, Servers());
    int status = session.run(terminal);
    report = session.report();
    return status;
  }
  FakeTerminal terminal{60, 12};
  std::vector<std::string> report;
};

TEST_F(SessionTest, TickingAFolderAndQuittingWritesTheChangeSets) {
  // The session starts with the root open and highlighted, so one Down reaches Tank, and the space
  // ticks its three leaves.
  terminal.key(HostKey::Down);
  terminal.type(U' ');
  terminal.key(HostKey::F10);
  host::Options o = Plant();
  EXPECT_EQ(Run(o), 0);
  // The order of rows is part of the check: DataToAdd lists Alarm, Level, Mode, while DataSelected
  // follows the tree with Level, Alarm, Mode. With no item table given, nothing can be changed or
  // removed, so those sets have no rows.
  EXPECT_EQ(ReadText(o.outFile),
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n"
            "DataToAdd,Tank.Alarm,TankÿAlarm,VT_BOOL,R,0,\n"
            "DataToAdd,Tank.Level,TankÿLevel,VT_R8,R,0,PLC1\n"
            "DataToAdd,Tank.Mode,TankÿMode,VT_I2,R/W,0,\n"
            "DataSelected,Tank.Level,TankÿLevel,VT_R8,R,0,PLC1\n"
            "DataSelected,Tank.Alarm,TankÿAlarm,VT_BOOL,R,0,\n"
            "DataSelected,Tank.Mode,TankÿMode,VT_I2,R/W,0,\n");
  EXPECT_EQ(report, std::vector<std::string>{"opcbrowse: 3 hinzufügen, 0 ändern, 0 entfernen, "
                                             "3 ausgewählt; geschrieben nach " +
                                             o.outFile});
}

TEST_F(SessionTest, TheHostTableComesUpTickedAndCtrlCLeavesWithoutWriting) {
  std::filesystem::path items = Dir() / "items.json";
  std::ofstream(items) << R"([{"ItemID": "Tank.Level", "DataType": "VT_R8", "AccessRights": "R",
                              "FieldSize": "0", "AccessPath": "PLC1"}])";
  host::Options o = Plant();
  o.itemsFile = items.string();
  terminal.type(3);
  // 130 is the shell convention for a program ended by Ctrl+C: 128 plus signal number 2.
  EXPECT_EQ(Run(o), 130);
  EXPECT_FALSE(std::filesystem::exists(o.outFile));
  // The folders that hold the host's items come up open.
  EXPECT_NE(terminal.frames.back().find("       -─[~] ▾   Tank\n"
                                        "       │   ├──[x] R8  Level\n"),
            std::string::npos)
      << terminal.frames.back();
}

// Answering No leaves no tree: the display is closed, the status names the server, and nothing
// is written over --out.
TEST_F(SessionTest, AWaitQuestionDuringBrowseIsAnsweredOnTheTerminalAndNoLeavesNoTree) {
  AddServer(u"Test.Suspended", R"({"states": [4], "leaves": [{"name": "x"}]})");
  host::Options o = Plant();
  o.progID = u"Test.Suspended";
  o.language = resources::Language::English();
  terminal.resize(70, 16);
  // The n answers the question asked during the browse, which runs before the session reads any
  // command; F10 then quits.
  terminal.type(U'n');
  terminal.key(HostKey::F10);
  EXPECT_EQ(Run(o), host::exitStatus::kNoTree);
  // One wait of 5000 ms comes before the question, and the No prevents a second one.
  EXPECT_EQ(terminal.pausedMs, 5000);
  std::string asked;
  for (const std::string& f : terminal.frames) {
    // Keeps the last frame that shows the question. The progress text must still stand behind the
    // box there and be gone from the final frame.
    if (f.find("realy") != std::string::npos) asked = f;
  }
  EXPECT_NE(asked.find("Items are reading...\n"), std::string::npos) << asked;
  EXPECT_NE(asked.find("[ Yes ]   [ No ]"), std::string::npos) << asked;
  EXPECT_EQ(terminal.frames.back().find("Items are reading..."), std::string::npos);
  EXPECT_NE(terminal.frames.back().find(
                "\nBrowsing \"Test.Suspended\" failed: no tree (F5: browse again)"),
            std::string::npos)
      << terminal.frames.back();
  EXPECT_FALSE(std::filesystem::exists(o.outFile));
  EXPECT_EQ(report, std::vector<std::string>{
                        "opcbrowse: no tree of \"Test.Suspended\" was read; nothing written"});
}

// A connection lost in the middle of the read: one box, a status line that says the tree is
// partial, what was read written, and an exit status of its own.
TEST_F(SessionTest, ALostConnectionGivesOneBoxAPartialTreeAndItsOwnExitStatus) {
  // The fault sits on Alarm, the second leaf, so Level has been read before it and Pump has not
  // been reached.
  AddServer(u"Test.Lost", R"({"branches": [
      {"name": "Tank", "leaves": [{"name": "Level", "type": 5},
                                  {"name": "Alarm", "faults": {"getItemProperties": "0x800706BA"}}]},
      {"name": "Pump", "leaves": [{"name": "Speed"}]}]})");
  host::Options o = Plant();
  o.progID = u"Test.Lost";
  o.language = resources::Language::English();
  terminal.resize(70, 16);
  terminal.key(HostKey::Enter);
  terminal.key(HostKey::F10);
  EXPECT_EQ(Run(o), host::exitStatus::kPartial);
  int boxes = 0;
  // This adds up frames, not boxes, as one box may be drawn more than once. So it is only checked
  // to be above zero, and the last frame must no longer show it.
  for (const std::string& f : terminal.frames) boxes += f.find("The read ended after") != f.npos;
  EXPECT_GT(boxes, 0);
  EXPECT_EQ(terminal.frames.back().find("The read ended after"), std::string::npos);
  EXPECT_NE(terminal.frames.back().find("\npartial tree: the connection was lost"),
            std::string::npos)
      << terminal.frames.back();
  // The file is written although the tree is partial; it has only the header because nothing was
  // ticked.
  EXPECT_EQ(ReadText(o.outFile), "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n");
  EXPECT_EQ(report, std::vector<std::string>{"opcbrowse: 0 to add, 0 to change, 0 to remove, "
                                             "0 selected; written to " +
                                             o.outFile});
}

// F5 gives back the ticks (through the control, so that the change sets follow), the open
// folders and the highlight, and says how many ticks the server no longer has.
TEST_F(SessionTest, BrowsingAgainKeepsTheUsersWorkAndCountsWhatIsGone) {
  constexpr std::string_view kBefore = R"({"branches": [
      {"name": "Tank", "leaves": [{"name": "Level"}, {"name": "Alarm"}]},
      {"name": "Pump", "leaves": [{"name": "Speed"}]}]})";
  // Compared with the first tree, Tank gains New, and Pump's Speed gives way to Flow, so of the
  // two ticks made below one can be restored and one cannot.
  constexpr std::string_view kAfter = R"({"branches": [
      {"name": "Tank", "leaves": [{"name": "Level"}, {"name": "Alarm"}, {"name": "New"}]},
      {"name": "Pump", "leaves": [{"name": "Flow"}]}]})";
  AddServer(u"Test.Change", kBefore);
  host::Options o = Plant();
  o.progID = u"Test.Change";
  o.language = resources::Language::English();
  terminal.resize(80, 14);
  // For each item, find moves the highlight to it, Enter ends the typing so that space ticks
  // instead of being added to the text, and Esc closes the search.
  for (const char16_t* item : {u"Alarm", u"Speed"}) {
    terminal.type(U'/');
    terminal.type(item);
    terminal.key(HostKey::Enter);
    terminal.type(U' ');
    terminal.key(HostKey::Escape);
  }
  terminal.key(HostKey::Up);  // Speed's folder, Pump, highlighted
  // Runs in its turn among the queued inputs, so the server changes after the ticks are made and
  // just before F5 reads it again.
  terminal.then([&] { AddServer(u"Test.Change", kAfter); });
  terminal.key(HostKey::F5);
  terminal.key(HostKey::F7);  // a key that does nothing lets the message go
  terminal.key(HostKey::F10);
  EXPECT_EQ(Run(o), 0);
  const std::string& last = terminal.frames.back();
  // Too long to stand beside the counts, the message is shown over the details until the next key.
  EXPECT_TRUE(std::any_of(terminal.frames.begin(), terminal.frames.end(), [](const auto& frame) {
    return frame.find(
               "\nBrowsed again; 1 tick could not be restored (no longer on the server)\n"
               "1 selected  1 to add") != std::string::npos;
  }));
  // Pump is open again although its only leaf is unticked: open folders are restored on their own,
  // not as a result of ticks.
  EXPECT_NE(last.find("       -─[~] ▾   Tank\n"
                      "       │   ├──[ ] Str Level\n"
                      "       │   ├──[x] Str Alarm\n"
                      "       │   └──[ ] Str New\n"
                      "       -─[ ] ▾   Pump\n"
                      "           └──[ ] Str Flow\n"),
            std::string::npos)
      << last;
  EXPECT_NE(last.find("\nTest.Change › Pump\n"), std::string::npos) << last;  // the highlight
  // Speed is in none of the sets. It was ticked only in this session, so once it is gone from the
  // server there is nothing to add and nothing to remove.
  EXPECT_EQ(ReadText(o.outFile),
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n"
            "DataToAdd,Tank.Alarm,TankÿAlarm,VT_BSTR,R/W,0,\n"
            "DataSelected,Tank.Alarm,TankÿAlarm,VT_BSTR,R/W,0,\n");
}

// A browse that fails in between says so and loses nothing: the next one gives the ticks back.
TEST_F(SessionTest, TheTicksSurviveABrowseAgainThatFails) {
  constexpr std::string_view kPlant = R"({"leaves": [{"name": "Level"}, {"name": "Alarm"}]})";
  AddServer(u"Test.Flaky", kPlant);
  host::Options o = Plant();
  o.progID = u"Test.Flaky";
  o.language = resources::Language::English();
  terminal.resize(80, 12);
  terminal.key(HostKey::Down);
  terminal.type(U' ');  // Level ticked
  // The server is replaced by one whose connection fails, so the first F5 reads nothing, and the
  // second, after the server is put back, must still know the tick.
  terminal.then([&] { AddServer(u"Test.Flaky", R"({"faults": {"connect": "0x80004005"}})"); });
  terminal.key(HostKey::F5);
  terminal.key(HostKey::Enter);  // the box of the failed connection
  terminal.then([&] { AddServer(u"Test.Flaky", kPlant); });
  terminal.key(HostKey::F5);
  terminal.key(HostKey::F10);
  EXPECT_EQ(Run(o), 0);
  bool failed = false;
  // The failure message stands only until the next successful browse, so it is looked for in all
  // frames and not just the last.
  for (const std::string& f : terminal.frames) {
    failed = failed || f.find(
                           "\nBrowsing \"Test.Flaky\" failed; the tree is the earlier one (F5: "
                           "browse again)") != std::string::npos;
  }
  EXPECT_TRUE(failed);
  EXPECT_NE(terminal.frames.back().find("[x] Str Level"), std::string::npos)
      << terminal.frames.back();
  EXPECT_NE(ReadText(o.outFile).find("DataSelected,Level,"), std::string::npos);
}

TEST_F(SessionTest, SettingsAreReadSavedWithF2AndOnExit) {
  std::filesystem::path settings = Dir() / "browse.settings";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // session reads it.
  std::ofstream(settings) << "Language = 1033&\nSorted = True\n";
  host::Options o = Plant();
  o.settingsFile = settings.string();
  o.saveSettings = true;
  o.computer = u"localhost";
  // No quit key follows: the session also ends with status 0 when the input runs out.
  terminal.key(HostKey::F2);
  EXPECT_EQ(Run(o), 0);
  std::string saved = ReadText(settings);
  // The ProgID comes from the options, while Sorted and Language come from the settings file, so
  // the saved file must hold both kinds merged.
  EXPECT_NE(saved.find("OPCServerProgID = \"Test.Plant\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("Sorted = True"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Language = 1033&"), std::string::npos) << saved;
  bool announced = false;
  for (const std::string& f : terminal.frames) {
    announced = announced || f.find("Settings saved to /") != std::string::npos;
  }
  EXPECT_TRUE(announced);
}

TEST_F(SessionTest, BadFilesFailBeforeAnythingIsShown) {
  std::filesystem::path items = Dir() / "bad.csv";
  std::ofstream(items) << "ItemID,Name\n";
  host::Options o = Plant();
  o.itemsFile = items.string();
  // The constructor alone must throw; run() is never called, so nothing can have been drawn. The
  // header of this item file lacks the other columns.
  EXPECT_THROW(opcbrowse::Session(o, Servers()), platform::ComError);
  std::filesystem::path settings = Dir() / "bad.settings";
  std::ofstream(settings) << "no equals sign\n";
  // The bad item file is taken out so that the settings are the only possible reason for the
  // failure.
  o.itemsFile.clear();
  o.settingsFile = settings.string();
  EXPECT_THROW(opcbrowse::Session(o, Servers()), platform::ComError);
  // Opening the file again empties it, so this line replaces the earlier one. The line itself is
  // well formed, but 1e9 is too large for the 16-bit Separator.
  std::ofstream(settings) << "Separator = 1e9#\n";  // a value that does not fit its property
  EXPECT_THROW(opcbrowse::Session(o, Servers()), platform::ComError);
}

TEST_F(SessionTest, TheOutputIsCheckedBeforeTheSessionAndItsFolderMade) {
  host::Options o = Plant();
  // The session refuses the --out file with failure 75 and the reason.
  auto refused = [&](const std::string& reason) {
    try {
      opcbrowse::Session session(o, Servers());
      ADD_FAILURE() << o.outFile << " was taken";
    } catch (const platform::ComError& e) {
      EXPECT_EQ(e.number(), 75);
      EXPECT_EQ(platform::ToUtf8(e.description()),
                "Path/File access error: " + o.outFile + ": " + reason);
    }
  };
  // A folder with a name that looks like a file, so that only its kind can be the reason for the
  // refusal.
  std::filesystem::create_directories(Dir() / "taken.csv");
  o.outFile = (Dir() / "taken.csv").string();
  refused("is a folder");
  o.outFile = (Dir() / "kept.csv").string();
  std::ofstream(o.outFile) << "earlier";
  std::filesystem::permissions(o.outFile, std::filesystem::perms(0444));
  refused("no permission to write the file");
  // Neither "new" nor "deeper" exists yet. The constructor makes the folders, but the file itself
  // must not appear before there is something to write.
  o.outFile = (Dir() / "new" / "deeper" / "out.json").string();
  opcbrowse::Session session(o, Servers());
  EXPECT_TRUE(std::filesystem::is_directory(Dir() / "new" / "deeper"));
  EXPECT_FALSE(std::filesystem::exists(o.outFile));
}

// The language is the control's before its first message: without a ProgID the box has the
// English host's button and key help; its text is the control's own, which is German in both of
// its languages.
TEST_F(SessionTest, TheLanguageIsSetBeforeTheFirstMessage) {
  // No ProgID is set, so the first browse shows the Info box before any key is read as a command;
  // Enter closes it and F10 quits.
  host::Options o;
  o.language = resources::Language::English();
  terminal.key(HostKey::Enter);  // OK
  terminal.key(HostKey::F10);
  Run(o);
  auto box = std::find_if(terminal.frames.begin(), terminal.frames.end(), [](const auto& frame) {
    return frame.find("Info") != std::string::npos;
  });
  // Ends the test here if no frame has the box, because box is dereferenced below.
  ASSERT_NE(box, terminal.frames.end());
  EXPECT_NE(box->find("Geben Sie bitte das OPCServer-ProgId an."), std::string::npos) << *box;
  EXPECT_NE(box->find("[ OK ]"), std::string::npos) << *box;
  EXPECT_NE(terminal.frames.back().find("F10/q: quit"), std::string::npos)
      << terminal.frames.back();
}

}  // namespace
