// The interactive host: message boxes as dialogs, pending messages, input mapping, the session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppsFixture.h"
#include "FakeTerminal.h"
#include "opcbrowse/Session.h"
#include "opcbrowse/TerminalHost.h"
#include "platform/ComError.h"
#include "platform/Utf.h"

namespace {

using opcbrowse::Command;
using opcbrowse::HostKey;
using opcbrowse::Input;
using opcbrowse::TerminalHost;
using platform::MsgButtons;
using platform::MsgResult;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TerminalHostTest : public AppsFixture {
 protected:
  TerminalHostTest() : host(terminal), control(host, Servers()) {
    host.attach(control);
    host.fitControl();
    control.Initialize();
    control.InitProperties();
  }

  // Where a button of a Yes/No box lies on the fake screen.
  opcbrowse::Rect ButtonRect(MsgResult button) {
    opcbrowse::MessageDialog d{u"Again?", u"T", MsgButtons::YesNo, MsgResult::Yes};
    for (const auto& [b, r] : opcbrowse::LayoutDialog(d, false, 60, 12).buttons) {
      if (b == button) return r;
    }
    return {};
  }

  FakeTerminal terminal{60, 12};
  TerminalHost host;
  OPCItemBrowser control;
};

TEST_F(TerminalHostTest, AYesNoBoxIsAnsweredByKeysOrMouse) {
  opcbrowse::Rect no = ButtonRect(MsgResult::No);
  opcbrowse::MouseInput press;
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
    terminal.inputs.assign(c.inputs.begin(), c.inputs.end());
    EXPECT_EQ(host.messageBox(u"Again?", MsgButtons::YesNo, u"T"), c.answer) << c.name;
    EXPECT_FALSE(host.ui().dialog) << c.name;
  }
}

TEST_F(TerminalHostTest, KeysTypedBeforeTheBoxShowedDoNotAnswerIt) {
  terminal.typeAhead = {Input::Char(U'n')};
  terminal.inputs = {Input::Key(HostKey::Enter)};
  EXPECT_EQ(host.messageBox(u"Again?", MsgButtons::YesNo, u"T"), MsgResult::Yes);
}

TEST_F(TerminalHostTest, AnOkBoxIsLeftWithEnterEscOrO) {
  for (Input in : {Input::Key(HostKey::Enter), Input::Key(HostKey::Escape), Input::Char(U'o')}) {
    terminal.inputs = {Input::Char(U'n'), in};
    EXPECT_EQ(host.messageBox(u"Done", MsgButtons::OK, u"T"), MsgResult::OK);
    EXPECT_TRUE(terminal.inputs.empty());
  }
}

TEST_F(TerminalHostTest, TheBoxShowsWhileItWaitsAndWhenTheInputEndsItSaysNo) {
  EXPECT_EQ(host.messageBox(u"Keep waiting?", MsgButtons::YesNo, u"Server"), MsgResult::No);
  ASSERT_GE(terminal.frames.size(), 2u);
  const std::string& shown = terminal.frames[terminal.frames.size() - 2];
  EXPECT_NE(shown.find("Keep waiting?"), std::string::npos) << shown;
  EXPECT_NE(shown.find("[ Ja ]   [ Nein ]"), std::string::npos) << shown;
  EXPECT_EQ(terminal.frames.back().find("Keep waiting?"), std::string::npos);
}

TEST_F(TerminalHostTest, PendingMessagesRedrawAndHoldBackTheHostsCommands) {
  terminal.typeAhead = {Input::Key(HostKey::F5), Input::Key(HostKey::F2), Input::Key(HostKey::F10),
                        Input::Char(U' '), Input::Resize()};
  terminal.resize(40, 6);
  control.put_Information(u"Reading");
  EXPECT_TRUE(terminal.typeAhead.empty());
  EXPECT_EQ(control.ScaleWidth(), 40 * 60);
  EXPECT_EQ(control.ScaleHeight(), 5 * 240);
  EXPECT_NE(terminal.frames.back().find("\nReading\n"), std::string::npos)
      << terminal.frames.back();
  EXPECT_EQ(host.takeHeld(), Command::Quit);
  EXPECT_EQ(host.takeHeld(), Command::None);
}

TEST_F(TerminalHostTest, KeysAndClicksReachTheTreeAndTheHostKeysBecomeCommands) {
  control.put_OPCServerProgID(u"Test.Plant");
  control.put_SystemItemInitString(u"_");
  control.put_DataStruct(platform::Variant());
  control.Browse();
  widgets::TreeView& t = control.tvw();
  t.item(1).setExpanded(true);
  EXPECT_EQ(host.handle(Input::Key(HostKey::Down)), Command::None);
  EXPECT_EQ(host.handle(Input::Key(HostKey::Down)), Command::None);
  EXPECT_EQ(t.selectedItem().text(), u"Tank");
  host.handle(Input::Char(U' '));
  EXPECT_EQ(t.selectedItem().image(), u"imgOrdnerZu_1");
  host.handle(Input::Char(U'+'));
  EXPECT_TRUE(t.selectedItem().expanded());
  // Row 2 is Level below Tank; its box takes the columns 14 to 16 (see the golden screens).
  opcbrowse::MouseInput m;
  m.col = 15;
  m.row = 2;
  host.handle(Input::Mouse(m));
  m.action = opcbrowse::MouseInput::Action::Release;
  host.handle(Input::Mouse(m));
  EXPECT_EQ(t.item(1).child().child().image(), u"imgR8_0");
  EXPECT_EQ(host.changes(), 2);
  EXPECT_EQ(host.handle(Input::Key(HostKey::F2)), Command::Save);
  EXPECT_EQ(host.handle(Input::Key(HostKey::F5)), Command::Browse);
  EXPECT_EQ(host.handle(Input::Key(HostKey::Escape)), Command::Quit);
  EXPECT_EQ(host.handle(Input::Key(HostKey::F10)), Command::Quit);
  EXPECT_EQ(host.handle(Input::Char(3)), Command::Abort);
}

class SessionTest : public AppsFixture {
 protected:
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(Dir(), ignored);
    AppsFixture::TearDown();
  }
  std::filesystem::path Dir() {
    // One folder a test, so that tests run side by side do not share files.
    std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) /
        ("opcbrowse-session-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    return dir;
  }
  opcbrowse::Options Plant() {
    opcbrowse::Options o;
    o.progID = u"Test.Plant";
    o.systemPrefix = u"_";
    o.outFile = (Dir() / "out.csv").string();
    std::filesystem::remove(o.outFile);
    return o;
  }
  int Run(const opcbrowse::Options& o) {
    opcbrowse::Session session(o, Servers());
    int status = session.run(terminal);
    report = session.report();
    return status;
  }
  FakeTerminal terminal{60, 12};
  std::vector<std::string> report;
};

TEST_F(SessionTest, TickingAFolderAndQuittingWritesTheChangeSets) {
  terminal.key(HostKey::Down);
  terminal.type(U' ');
  terminal.key(HostKey::F10);
  opcbrowse::Options o = Plant();
  EXPECT_EQ(Run(o), 0);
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
  opcbrowse::Options o = Plant();
  o.itemsFile = items.string();
  terminal.type(3);
  EXPECT_EQ(Run(o), 130);
  EXPECT_FALSE(std::filesystem::exists(o.outFile));
  EXPECT_NE(terminal.frames.back().find("       +─[~] ▸   Tank"), std::string::npos)
      << terminal.frames.back();
}

TEST_F(SessionTest, AWaitQuestionDuringBrowseIsAnsweredOnTheTerminal) {
  AddServer(u"Test.Suspended", R"({"states": [4], "leaves": [{"name": "x"}]})");
  opcbrowse::Options o = Plant();
  o.progID = u"Test.Suspended";
  o.language = 1033;
  terminal.type(U'n');
  terminal.key(HostKey::F10);
  EXPECT_EQ(Run(o), 0);
  EXPECT_EQ(terminal.pausedMs, 5000);
  std::string asked;
  for (const std::string& f : terminal.frames) {
    if (f.find("realy") != std::string::npos) asked = f;
  }
  EXPECT_NE(asked.find("Items are reading...\n"), std::string::npos) << asked;
  EXPECT_NE(asked.find("[ Yes ]   [ No ]"), std::string::npos) << asked;
  EXPECT_NE(terminal.frames.back().find("Items are reading...\n"), std::string::npos);
  EXPECT_EQ(report, std::vector<std::string>{"opcbrowse: 0 to add, 0 to change, 0 to remove, "
                                             "0 selected; written to " +
                                             o.outFile});
}

TEST_F(SessionTest, SettingsAreReadSavedWithF2AndOnExit) {
  std::filesystem::path settings = Dir() / "browse.settings";
  std::ofstream(settings) << "Language = 1033&\nSorted = True\n";
  opcbrowse::Options o = Plant();
  o.settingsFile = settings.string();
  o.saveSettings = true;
  o.computer = u"localhost";
  terminal.key(HostKey::F2);
  EXPECT_EQ(Run(o), 0);
  std::string saved = ReadText(settings);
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
  opcbrowse::Options o = Plant();
  o.itemsFile = items.string();
  EXPECT_THROW(opcbrowse::Session(o, Servers()), platform::ComError);
  std::filesystem::path settings = Dir() / "bad.settings";
  std::ofstream(settings) << "no equals sign\n";
  o.itemsFile.clear();
  o.settingsFile = settings.string();
  EXPECT_THROW(opcbrowse::Session(o, Servers()), platform::ComError);
}

TEST_F(SessionTest, AnOutputThatCannotBeWrittenIsReported) {
  opcbrowse::Options o = Plant();
  std::filesystem::create_directories(Dir() / "taken.csv");
  o.outFile = (Dir() / "taken.csv").string();
  EXPECT_EQ(Run(o), 1);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].substr(0, 15), "opcbrowse: 75  ");
}

}  // namespace
