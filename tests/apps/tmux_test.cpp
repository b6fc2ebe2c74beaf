// End-to-end tests: the built opcbrowse in a tmux pane, driven by keys and mouse sequences.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "opcua/FakePeer.h"
#include "opcua/Pki.h"
#include "platform/Utf.h"
#include "uapeer/SecurePeer.h"
#include "uapeer/UaPeer.h"

namespace {

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One tmux server of the test's own (its socket in the test's folder), with one session running
// a command.
class Tmux {
 public:
  explicit Tmux(std::filesystem::path socket) : socket_(std::move(socket)) {}
  ~Tmux() {
    Run("kill-server");
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
  }

  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  // Runs opcbrowse with the arguments in a pane of 100 x 30 cells; the pane stays after it ends
  // and shows "[exit <status>]".
  void start(const std::string& args, const std::string& env = "") {
    std::string command = "cd " + Quote(OIB_SOURCE_DIR) + " && env LC_ALL=C.UTF-8 TERM=screen " +
                          env + " " + Quote(OPCBROWSE_EXE) + " " + args +
                          "; echo \"[exit $?]\"; sleep 600";
    Run("new-session -d -s t -x 100 -y 30 " + Quote(command));
  }
  void keys(const std::string& keys) { Run("send-keys -t t " + keys); }
  // Types the text of a file (a secret stays off the command lines).
  void typeFile(const std::filesystem::path& file) {
    Run("load-buffer " + Quote(file.string()));
    Run("paste-buffer -d -t t");
  }
  // Text sent as its bytes, not read as key names.
  void type(const std::string& text) { Run("send-keys -t t -l " + Quote(text)); }
  // A left click on the cell (0-based), as a terminal of the pane's type ("screen") reports it:
  // ESC [ M, then the button (0 press, 3 release), column and row, each plus 32, from 1.
  void click(int col, int row) {
    std::string at{char(33 + col), char(33 + row)};
    Run("send-keys -t t -l " + Quote("\x1b[M " + at));
    Run("send-keys -t t -l " + Quote("\x1b[M#" + at));
  }
  // The same click as an extended (SGR) report, ESC [ < button ; column ; row M (press) / m
  // (release), from 1: what terminals send in any width once asked.
  void clickSgr(int col, int row) {
    std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
    Run("send-keys -t t -l " + Quote("\x1b[<0;" + at + "M"));
    Run("send-keys -t t -l " + Quote("\x1b[<0;" + at + "m"));
  }
  // The pane's text; with escapes, with the escape sequences of its attributes and colours.
  std::string capture(bool escapes = false) {
    std::string out;
    std::string command = "tmux -S " + Quote(socket_.string()) + " capture-pane -p " +
                          (escapes ? "-e " : "") + "-t t 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  }
  // Waits until the pane shows the text; the last capture is kept in screen.
  bool waitFor(const std::string& text, int timeoutMs = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      screen = capture();
      if (screen.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The cell (column, row) where the text begins on the screen, or (-1, -1).
  std::pair<int, int> find(const std::string& text) const {
    int row = 0;
    for (size_t pos = 0; pos < screen.size(); ++row) {
      size_t end = screen.find('\n', pos);
      std::string line = screen.substr(pos, end - pos);
      size_t at = line.find(text);
      if (at != std::string::npos) {
        return {int(platform::FromUtf8(line.substr(0, at)).size()), row};
      }
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return {-1, -1};
  }

  std::string screen;

 private:
  void Run(const std::string& args) {
    std::system(("tmux -S " + Quote(socket_.string()) + " " + args + " >/dev/null 2>&1").c_str());
  }
  std::filesystem::path socket_;
};

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    dir = std::filesystem::path(::testing::TempDir()) /
          ("opcbrowse-tmux-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  void AddServer(const std::string& progID, const std::string& json) {
    std::ofstream(dir / (progID + ".json")) << json;
  }
  std::filesystem::path dir;
};

TEST_F(TmuxTest, TheDemoComesUpTickedSpaceAndClickTickAndQuittingWritesTheFile) {
  std::filesystem::path out = dir / "changes.csv";
  std::filesystem::remove(out);
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Demo.1 --lang de --items data/hosts/demo-items.csv --out " + Quote(out.string()));
  ASSERT_TRUE(tmux.waitFor("[~] ▾   Sim.Demo.1")) << tmux.screen;
  // The tree may show while Browse is still busy opening it; the counts follow when it is done.
  tmux.waitFor("\n11 ausgewählt");
  // The folders that hold the host's items are open; the counts include the host's item that
  // the server does not have.
  EXPECT_NE(tmux.screen.find("-─[~] ▾   Area 1"), std::string::npos) << tmux.screen;
  EXPECT_NE(tmux.screen.find("[x] R8  Level"), std::string::npos) << tmux.screen;
  EXPECT_NE(tmux.screen.find("\n11 ausgewählt  0 hinzufügen  1 ändern  0 entfernen  1 nicht auf "
                             "dem Server\n"),
            std::string::npos)
      << tmux.screen;
  EXPECT_NE(tmux.screen.find("F10/q: Ende"), std::string::npos) << tmux.screen;

  tmux.keys("End Space");
  ASSERT_TRUE(tmux.waitFor("[x] I4  Lower Bound One")) << tmux.screen;

  auto [col, row] = tmux.find("[ ] I2  Shift");
  ASSERT_GE(col, 0) << tmux.screen;
  tmux.click(col + 1, row);
  ASSERT_TRUE(tmux.waitFor("[x] I2  Shift")) << tmux.screen;
  auto [labelCol, labelRow] = tmux.find("Recipe");
  tmux.click(labelCol + 2, labelRow);  // the label only highlights
  tmux.keys("F10");
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("opcbrowse: 2 hinzufügen, 1 ändern, 0 entfernen, 13 ausgewählt, 1 "
                             "nicht auf dem Server; geschrieben n"),
            std::string::npos)
      << tmux.screen;
  std::string csv = ReadText(out);
  EXPECT_EQ(csv.substr(0, csv.find("DataSelected")),
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n"
            "DataToAdd,Lower Bound One,Lower Bound One,VT_I4,R,4,\n"
            "DataToAdd,Shift,Shift,VT_I2,R/W,0,\n"
            "DataToChange,Area 1.Unit.A.Tank01.Mode,Area 1ÿUnit.AÿTank01ÿMode,VT_I2,R/W,0,\n");
}

TEST_F(TmuxTest, TheDisplayShowsWhileBrowseWaitsAndTheQuestionIsAnsweredWithEnter) {
  AddServer("Sim.Slow.1", R"({"states": [{"state": 4, "times": 30}, 1],
                             "leaves": [{"name": "Ready", "type": 11}]})");
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Slow.1 --lang en", "OIB_SERVER_DIR=" + Quote(dir.string()));
  ASSERT_TRUE(tmux.waitFor("Items are reading...")) << tmux.screen;
  // A loaded machine may capture the pane between the line and the bar being drawn.
  ASSERT_TRUE(tmux.waitFor("\n░░░░░░░░░░")) << tmux.screen;
  auto [infoCol, infoRow] = tmux.find("Items are reading...");
  EXPECT_EQ(infoCol, 0);
  // Above the progress bar, the details and status lines and the key help.
  EXPECT_EQ(infoRow, 25) << tmux.screen;
  EXPECT_NE(tmux.screen.find("\n░░░░░░░░░░"), std::string::npos) << tmux.screen;
  EXPECT_EQ(tmux.screen.rfind("┌──", 0), 0u) << tmux.screen;  // the empty box over the tree
  ASSERT_TRUE(tmux.waitFor("Do you realy want try again?)")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("[ Yes ]   [ No ]"), std::string::npos) << tmux.screen;
  EXPECT_NE(tmux.screen.find("Items are reading..."), std::string::npos) << tmux.screen;
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitFor("[ ] T/F Ready")) << tmux.screen;
  EXPECT_EQ(tmux.screen.find("Items are reading..."), std::string::npos) << tmux.screen;
  tmux.keys("q");
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("opcbrowse: 0 to add, 0 to change, 0 to remove, 0 selected"),
            std::string::npos)
      << tmux.screen;
}

// A failed connection leaves no tree: the display is closed, the status line names the server,
// nothing is written over --out and the exit status says so.
TEST_F(TmuxTest, AClickOnNoEndsTheWaitAndTheExitAfterAFailedConnectionWritesNothing) {
  AddServer("Sim.Stuck.1", R"({"states": [4], "leaves": [{"name": "Never"}]})");
  std::filesystem::path out = dir / "stuck.json";
  std::ofstream(out) << "earlier";
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Stuck.1 --lang de --out " + Quote(out.string()),
             "OIB_SERVER_DIR=" + Quote(dir.string()));
  ASSERT_TRUE(tmux.waitFor("[ Nein ]")) << tmux.screen;
  auto [col, row] = tmux.find("[ Nein ]");
  tmux.click(col + 2, row);
  ASSERT_TRUE(tmux.waitFor("Lesen von \"Sim.Stuck.1\" fehlgeschlagen: kein Baum (F5: neu lesen)"))
      << tmux.screen;
  EXPECT_EQ(tmux.screen.find("Items werden gelesen..."), std::string::npos) << tmux.screen;
  EXPECT_EQ(tmux.screen.find("[ Nein ]"), std::string::npos) << tmux.screen;
  tmux.keys("F10");
  ASSERT_TRUE(tmux.waitFor("[exit 3]")) << tmux.screen;
  EXPECT_NE(
      tmux.screen.find("opcbrowse: kein Baum von \"Sim.Stuck.1\" gelesen; nichts geschrieben"),
      std::string::npos)
      << tmux.screen;
  EXPECT_EQ(ReadText(out), "earlier");
}

// An OPC UA server that stops in the middle of the read: one box, a status line that says the
// tree is partial, and the exit status of a partial result.
TEST_F(TmuxTest, AServerStoppedMidReadGivesOneBoxAPartialTreeAndExitStatus5) {
  uapeer::UaPeer peer({"--max-browse", "1", "--max-refs", "4", "--exit-after-browse", "30"});
  std::filesystem::path out = dir / "partial.csv";
  Tmux tmux(dir / "tmux.socket");
  tmux.start(Quote(peer.endpoint()) + " --lang en --out " + Quote(out.string()));
  ASSERT_TRUE(tmux.waitFor("The read ended after")) << tmux.screen;
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitFor("partial tree: the connection was lost")) << tmux.screen;
  EXPECT_EQ(tmux.screen.find("The read ended after"), std::string::npos) << tmux.screen;
  tmux.keys("F10");
  ASSERT_TRUE(tmux.waitFor("[exit 5]")) << tmux.screen;
  EXPECT_EQ(ReadText(out).substr(0, 4), "Set,");
}

// F5 reads the server again and gives back what the user made of the tree.
TEST_F(TmuxTest, BrowsingAgainKeepsTheTicksTheOpenFoldersAndTheHighlight) {
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Demo.1 --lang en --items data/hosts/demo-items.csv");
  ASSERT_TRUE(tmux.waitFor("[ ] R4  Pressure")) << tmux.screen;
  tmux.keys("/ P r e s s Enter Space");  // find, then tick the match
  ASSERT_TRUE(tmux.waitFor("[x] R4  Pressure")) << tmux.screen;
  tmux.keys("Escape End Left");  // close the find line; open and close elsewhere
  tmux.keys("F5");
  ASSERT_TRUE(tmux.waitFor("Browsed again; ticks kept")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("[x] R4  Pressure"), std::string::npos) << tmux.screen;
  EXPECT_NE(tmux.screen.find("12 selected"), std::string::npos) << tmux.screen;
  tmux.keys("F10");
  ASSERT_TRUE(tmux.waitFor("Quit anyway?")) << tmux.screen;  // no --out: the ticks would be lost
  tmux.keys("n");
  ASSERT_TRUE(tmux.waitFor("F10/q: quit")) << tmux.screen;
  tmux.keys("q");
  ASSERT_TRUE(tmux.waitFor("Quit anyway?")) << tmux.screen;
  tmux.keys("y");
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
}

// Ctrl-C leaves at once, also while Browse waits for a suspended server and inside its question.
TEST_F(TmuxTest, CtrlCLeavesAtOnceDuringTheWaitAndInsideTheQuestion) {
  AddServer("Sim.Stuck.1", R"({"states": [4], "leaves": [{"name": "Never"}]})");
  std::filesystem::path out = dir / "none.csv";
  for (const char* shown : {"Items are reading...", "[ No ]"}) {
    std::filesystem::remove(out);
    Tmux tmux(dir / "tmux.socket");
    tmux.start("Sim.Stuck.1 --lang en --out " + Quote(out.string()),
               "OIB_SERVER_DIR=" + Quote(dir.string()));
    ASSERT_TRUE(tmux.waitFor(shown)) << tmux.screen;
    tmux.keys("C-c");
    // Well before the wait would end by itself.
    ASSERT_TRUE(tmux.waitFor("[exit 130]", 2000)) << shown << "\n" << tmux.screen;
    EXPECT_EQ(tmux.screen.find("Do you realy"), std::string::npos) << tmux.screen;
    EXPECT_FALSE(std::filesystem::exists(out)) << shown;
  }
}

// Ctrl-C ends the program at once while the control waits in a call of an OPC UA server that
// never answers Browse, long before the request would time out.
TEST_F(TmuxTest, CtrlCLeavesAtOnceWhileAServerCallWaits) {
  using opcua::testing::FakeServer;
  using opcua::testing::PeerConnection;
  FakeServer server;
  server.onService = [](PeerConnection& c, const FakeServer::Request& r) {
    if (opcua::MessageTypeId(r.body) == opcua::BrowseRequest::kTypeId) return true;
    const auto read = opcua::DecodeMessage<opcua::ReadRequest>(r.body);
    if (read.nodesToRead.at(0).nodeId == opcua::NodeId(0, opcua::ids::kServerStatusState)) {
      opcua::ReadResponse running;
      running.results = {
          opcua::DataValue{true, opcua::Variant{opcua::BuiltinType::Int32, false, {int32_t{0}}, {}},
                           opcua::status::kGood, 0, 0, 0, 0}};
      c.Answer(r, opcua::EncodeMessage(running));
      return true;
    }
    return FakeServer::AnswerServices(c, r);
  };
  opcua::testing::FakePeer peer([&](PeerConnection& c) { server.Serve(c); });
  std::filesystem::path out = dir / "none.csv";
  Tmux tmux(dir / "tmux.socket");
  tmux.start(Quote(peer.endpoint()) + " --lang en --out " + Quote(out.string()));
  ASSERT_TRUE(tmux.waitFor("Items are reading...")) << tmux.screen;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well into the wait
  tmux.keys("C-c");
  ASSERT_TRUE(tmux.waitFor("[exit 130]", 1000)) << tmux.screen;
  EXPECT_EQ(tmux.screen.find("Items are reading..."), std::string::npos) << tmux.screen;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The progress bar is drawn while Browse reads a million items, and Ctrl-C ends the read.
TEST_F(TmuxTest, TheProgressBarMovesDuringALongReadAndCtrlCEndsIt) {
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Gen.3.10.1000 --lang en");
  ASSERT_TRUE(tmux.waitFor("Items are reading...")) << tmux.screen;
  std::set<size_t> fills;
  // A sanitizer build takes seconds before the first folder's items come.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (fills.size() < 2 && std::chrono::steady_clock::now() < end) {
    tmux.waitFor("Items are reading...", 30);
    size_t bar = tmux.screen.find("Items are reading...\n");
    if (bar == std::string::npos) break;
    std::string line = tmux.screen.substr(bar + 21, tmux.screen.find('\n', bar + 21) - bar - 21);
    size_t filled = 0;
    for (size_t pos = line.find("█"); pos != std::string::npos; pos = line.find("█", pos + 1)) {
      ++filled;
    }
    fills.insert(filled);
  }
  EXPECT_GE(fills.size(), 2u) << tmux.screen;
  tmux.keys("C-c");
  ASSERT_TRUE(tmux.waitFor("[exit 130]", 3000)) << tmux.screen;
}

// Without UTF-8 the screen is plain ASCII, and without --lang the texts follow the locale.
TEST_F(TmuxTest, ACLocaleDrawsInAsciiAndInEnglish) {
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Flat.1", "LC_ALL=C");
  ASSERT_TRUE(tmux.waitFor("[ ] v   Sim.Flat.1")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("  ---[ ] v   Sim.Flat.1\n"), std::string::npos) << tmux.screen;
  EXPECT_NE(tmux.screen.find("       +-[ ] R8  FIC101.PV"), std::string::npos) << tmux.screen;
  EXPECT_NE(tmux.screen.find("F10/q: quit"), std::string::npos) << tmux.screen;
  tmux.keys("q");
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
}

// A byte that is no character of the locale is dropped: the keys after it keep their meaning and
// nothing but a quit key ends the session, in the C locale and in one that is not installed.
TEST_F(TmuxTest, KeysThatAreNoCharacterOfTheLocaleEndNothing) {
  for (const char* locale : {"LC_ALL=C", "LC_ALL=de_DE.UTF-8"}) {
    Tmux tmux(dir / "tmux.socket");
    tmux.start("Sim.Flat.1 --lang en", locale);
    ASSERT_TRUE(tmux.waitFor("[ ] v   Sim.Flat.1")) << locale << "\n" << tmux.screen;
    tmux.type("\xc3\xbc");  // ü in UTF-8
    tmux.keys("Down F7 Down");
    tmux.type(
        "/\xc3\xbc"
        "FIC");
    ASSERT_TRUE(tmux.waitFor("Find: FIC_")) << locale << "\n" << tmux.screen;
    tmux.keys("BSpace");
    ASSERT_TRUE(tmux.waitFor("Find: FI_")) << locale << "\n" << tmux.screen;
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.waitFor("F10/q: quit")) << locale << "\n" << tmux.screen;
    tmux.type("\xe2\x82");  // the start of a character that never ends
    tmux.keys("Home");
    ASSERT_TRUE(tmux.waitFor("\nSim.Flat.1\n")) << locale << "\n" << tmux.screen;
    EXPECT_EQ(tmux.screen.find("[exit"), std::string::npos) << locale << "\n" << tmux.screen;
    tmux.keys("q");
    ASSERT_TRUE(tmux.waitFor("[exit 0]")) << locale << "\n" << tmux.screen;
  }
}

// A failed write at the end keeps the session: the reason is shown, and the same path or another
// one is offered in a line editor; Esc goes back to the tree.
TEST_F(TmuxTest, AFailedWriteKeepsTheSessionAndAnotherPathCanBeGiven) {
  std::filesystem::path folder = dir / "gone", out = folder / "changes.csv";
  std::filesystem::path other = dir / "new" / "changes.csv";
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(other.parent_path());
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Flat.1 --lang en --out " + Quote(out.string()));
  ASSERT_TRUE(tmux.waitFor("F10/q: quit")) << tmux.screen;
  // The folder is replaced by a file, so that neither it nor the file can be made.
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "in the way\n";
  tmux.keys("Down Space q");
  ASSERT_TRUE(tmux.waitFor("Write to (Enter: write, Esc: back): " + out.string() + "_"))
      << tmux.screen;
  EXPECT_NE(tmux.screen.find("Path/File access error: " + out.string()), std::string::npos)
      << tmux.screen;
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitFor("Not written; q: try again")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("1 selected  1 to add"), std::string::npos) << tmux.screen;
  tmux.keys("q");
  ASSERT_TRUE(tmux.waitFor("Write to (Enter: write, Esc: back): ")) << tmux.screen;
  std::string erase;
  for (size_t i = 0; i < out.string().size(); ++i) erase += " BSpace";
  tmux.keys(erase);
  ASSERT_TRUE(tmux.waitFor("Write to (Enter: write, Esc: back): _")) << tmux.screen;
  tmux.type(other.string());
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("1 selected; written to "), std::string::npos) << tmux.screen;
  EXPECT_NE(ReadText(other).find("FIC101.PV"), std::string::npos);
}

// Typing and going through the matches look different and say what their keys do; n types
// until Enter; / offers the last pattern again, replaced by what is typed or edited.
TEST_F(TmuxTest, FindTypesUntilEnterThenMovesAndOffersTheLastPatternAgain) {
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Flat.1 --lang en");
  ASSERT_TRUE(tmux.waitFor("F10/q: quit")) << tmux.screen;
  tmux.type("/TIC1n");
  ASSERT_TRUE(tmux.waitFor("Find: TIC1n_   no match   Enter: done  Backspace: delete  Esc: close"))
      << tmux.screen;
  tmux.keys("BSpace Enter");
  ASSERT_TRUE(
      tmux.waitFor("Find: TIC1   match 1 of 6   n/Enter: next  N: previous  a/A: "
                   "tick/clear all  /: edit  Esc: close"))
      << tmux.screen;
  tmux.type("n");
  ASSERT_TRUE(tmux.waitFor("Find: TIC1   match 2 of 6")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("\nID: TIC102.SP  "), std::string::npos) << tmux.screen;
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitFor("F10/q: quit")) << tmux.screen;
  tmux.type("/");
  // The search keeps the place: the highlight is on the second match.
  ASSERT_TRUE(tmux.waitFor("Find: TIC1_   match 2 of 6")) << tmux.screen;
  tmux.keys("BSpace");
  ASSERT_TRUE(tmux.waitFor("Find: TIC_   match 2 of 6")) << tmux.screen;
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitFor("F10/q: quit")) << tmux.screen;  // Esc and / typed apart
  tmux.type("/L");
  ASSERT_TRUE(tmux.waitFor("Find: L_   match 3 of 13")) << tmux.screen;  // replaced
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.waitFor("F10/q: quit")) << tmux.screen;
  tmux.keys("q");
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
}

// v shows the selected items, then the changes that would be written, each under its folder;
// a tick there goes through the control, the counts and the written file follow.
TEST_F(TmuxTest, TheReviewViewsShowTheSelectionAndTheChangesAndTickToo) {
  std::filesystem::path out = dir / "review.csv";
  std::filesystem::remove(out);
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Demo.1 --lang en --items data/hosts/demo-items.csv --out " + Quote(out.string()));
  ASSERT_TRUE(tmux.waitFor("\n11 selected")) << tmux.screen;
  tmux.type("v");
  ASSERT_TRUE(
      tmux.waitFor("Selected items   (v: next view, Esc: everything)\n"
                   "Sim.Demo.1 › Area 1 › Unit.A › Tank01\n"
                   "    [x] Level\n"))
      << tmux.screen;
  EXPECT_NE(tmux.screen.find("\n  ~ [x] Mode\n"), std::string::npos) << tmux.screen;
  tmux.type("v");
  ASSERT_TRUE(
      tmux.waitFor("Changes to be written   (v: next view, Esc: everything)\n"
                   "Sim.Demo.1 › Area 1 › Unit.A › Tank01\n"
                   "  ~ [x] Mode\n"
                   "Not on the server\n"
                   "      ? Area 9.Old Tank.Level\n"))
      << tmux.screen;
  EXPECT_NE(tmux.screen.find("\n↑↓: move  Space [ ]: tick  v: next view"), std::string::npos)
      << tmux.screen;
  tmux.keys("Space");
  ASSERT_TRUE(tmux.waitFor("  - [ ] Mode\n")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("\n10 selected  0 to add  0 to change  1 to remove  1 not on server"),
            std::string::npos)
      << tmux.screen;
  tmux.type("v");
  ASSERT_TRUE(tmux.waitFor("[~] ▾   Sim.Demo.1")) << tmux.screen;
  tmux.keys("q");
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
  std::string csv = ReadText(out);
  EXPECT_NE(csv.find("\nDataToRemove,Area 1.Unit.A.Tank01.Mode,"), std::string::npos) << csv;
  EXPECT_EQ(csv.find("DataToChange"), std::string::npos) << csv;
}

TEST_F(TmuxTest, ExtendedMouseReportsClickToo) {
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Flat.1 --lang en");
  ASSERT_TRUE(tmux.waitFor("[ ] R8  FIC101.SP")) << tmux.screen;
  auto [col, row] = tmux.find("[ ] R8  FIC101.SP");
  tmux.clickSgr(col + 1, row);
  ASSERT_TRUE(tmux.waitFor("[x] R8  FIC101.SP")) << tmux.screen;
  // The counts line may follow the ticked row by a frame.
  EXPECT_TRUE(tmux.waitFor("\n1 selected  1 to add")) << tmux.screen;
  tmux.keys("C-c");
  ASSERT_TRUE(tmux.waitFor("[exit 130]")) << tmux.screen;
}

// Folders are blue (SGR 34) unless NO_COLOR asks for no colours.
TEST_F(TmuxTest, ColoursCarryMeaningUnlessNoColorIsSet) {
  for (bool noColor : {false, true}) {
    Tmux tmux(dir / "tmux.socket");
    tmux.start("Sim.Flat.1 --lang en", noColor ? "NO_COLOR=1" : "");
    ASSERT_TRUE(tmux.waitFor("[ ] R8  FIC101.SP")) << tmux.screen;
    std::string shown = tmux.capture(true);
    EXPECT_EQ(shown.find("\x1b[34m[ ]") != std::string::npos, !noColor) << shown;
    tmux.keys("q");
    ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
  }
}

// A terminal that cannot show the browser gets a clear message, not a broken screen.
TEST_F(TmuxTest, ADumbTerminalIsRefusedWithAMessage) {
  Tmux tmux(dir / "tmux.socket");
  tmux.start("Sim.Demo.1", "TERM=dumb");
  ASSERT_TRUE(tmux.waitFor("[exit 4]")) << tmux.screen;
  EXPECT_EQ(
      tmux.screen.rfind(
          "opcbrowse: the terminal (TERM=dumb) cannot show the browser: no cursor addressing\n", 0),
      0u)
      << tmux.screen;
}

TEST_F(TmuxTest, TheServersAreListedWithTheFolderEachCameFrom) {
  AddServer("Sim.Mine.1", R"({"leaves": [{"name": "x"}]})");
  Tmux tmux(dir / "tmux.socket");
  tmux.start("--list-servers", "OIB_SERVER_DIR=" + Quote(dir.string()));
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
  EXPECT_NE(tmux.screen.find("  Sim.Mine.1  (OIB_SERVER_DIR: "), std::string::npos) << tmux.screen;
  EXPECT_NE(tmux.screen.find("  Sim.Gen.<depth>.<fanout>.<items>"), std::string::npos)
      << tmux.screen;
}

TEST_F(TmuxTest, AnUnknownServerCertificateIsAskedAboutAndTrustAlwaysIsNotAskedAgain) {
  const std::filesystem::path config = dir / "config";
  const std::filesystem::path pki = config / "opc-item-browser/pki";
  uapeer::SecurePeer peer(pki);
  const opcua::Certificate server = peer.certificate();
  const std::filesystem::path trusted = pki / "trusted/certs" / (server.FingerprintHex() + ".der");
  std::filesystem::remove(trusted);  // the peer trusts the client, the client not yet the peer
  AddServer("UA.Plant", R"({"kind": "opcua", "endpoint": ")" + peer.endpoint() +
                            R"(", "startNode": "ns=2;s=Test", "security": "SignAndEncrypt"})");
  const std::string env =
      "OIB_SERVER_DIR=" + Quote(dir.string()) + " XDG_CONFIG_HOME=" + Quote(config.string());
  {
    Tmux tmux(dir / "tmux.socket");
    tmux.start("UA.Plant --lang en", env);
    ASSERT_TRUE(tmux.waitFor("[ Trust always ]   [ Trust this time ]   [ Cancel ]")) << tmux.screen;
    EXPECT_NE(tmux.screen.find(" Server certificate "), std::string::npos) << tmux.screen;
    EXPECT_NE(tmux.screen.find("The server's certificate is not trusted."), std::string::npos)
        << tmux.screen;
    EXPECT_NE(tmux.screen.find("ApplicationUri: urn:oib:uapeer:secure"), std::string::npos)
        << tmux.screen;
    EXPECT_NE(tmux.screen.find("SHA-256:"), std::string::npos) << tmux.screen;
    EXPECT_NE(tmux.screen.find("│ " + server.Fingerprint().substr(0, 48)), std::string::npos)
        << tmux.screen;
    tmux.keys("Tab Enter");  // from Cancel to Trust always
    ASSERT_TRUE(tmux.waitFor("▾   UA.Plant")) << tmux.screen;
    EXPECT_TRUE(std::filesystem::exists(trusted));
    tmux.keys("q");
    ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
  }
  Tmux again(dir / "tmux2.socket");
  again.start("UA.Plant --lang en", env);
  ASSERT_TRUE(again.waitFor("▾   UA.Plant")) << again.screen;
  EXPECT_EQ(again.screen.find("Trust always"), std::string::npos) << again.screen;
  again.keys("q");
  ASSERT_TRUE(again.waitFor("[exit 0]")) << again.screen;
}

TEST_F(TmuxTest, ThePasswordIsAskedWithoutEchoAndAskedAgainWhenTheServerRefusesIt) {
  const std::filesystem::path config = dir / "config";
  uapeer::SecurePeer peer(config / "opc-item-browser/pki");
  AddServer("UA.Login", R"({"kind": "opcua", "endpoint": ")" + peer.endpoint() +
                            R"(", "startNode": "ns=2;s=Test", "security": "SignAndEncrypt",)"
                            R"( "user": "operator"})");
  const std::filesystem::path secret = dir / "secret";
  std::ofstream(secret) << uapeer::SecurePeer::Password();
  std::filesystem::permissions(
      secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Tmux tmux(dir / "tmux.socket");
  unsetenv("OIB_UA_PASSWORD");
  tmux.start("UA.Login --lang en", "OIB_SERVER_DIR=" + Quote(dir.string()) +
                                       " XDG_CONFIG_HOME=" + Quote(config.string()));
  ASSERT_TRUE(tmux.waitFor("Password for operator:")) << tmux.screen;
  tmux.keys("w r o n g Enter");
  ASSERT_TRUE(tmux.waitFor("The server refused the password. Password for operator:"))
      << tmux.screen;
  EXPECT_EQ(tmux.screen.find("wrong"), std::string::npos) << tmux.screen;
  tmux.typeFile(secret);
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.waitFor("▾   UA.Login")) << tmux.screen;
  EXPECT_EQ(tmux.screen.find(uapeer::SecurePeer::Password()), std::string::npos);
  tmux.keys("q");
  ASSERT_TRUE(tmux.waitFor("[exit 0]")) << tmux.screen;
  EXPECT_EQ(tmux.screen.find(uapeer::SecurePeer::Password()), std::string::npos);
}

}  // namespace
