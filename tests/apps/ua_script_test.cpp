// The built opcbrowse, run as `opcbrowse run -`, browses the node-opcua test peer through a
// catalog entry and through its URL, ticks items and writes change sets with NodeIds as item IDs.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace {

// Each test starts a peer, puts a script in the catalog's folder and pipes it through the built
// program, then compares everything it printed with the exact expected text. The scripts, the
// catalog entry and the written change sets share that folder, and every Run is a new process, so
// browser state carries over only through files. Run also leaves the exit code in status, so
// status describes the latest Run.
class UaScriptTest : public ::testing::Test {
 protected:
  // Runs the script through `opcbrowse run -` with the test's catalog folder; what it printed.
  std::string Run(const std::string& script) {
    std::string scriptFile = (servers.folder() / "script.txt").string();
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the shell opens it as input.
    std::ofstream(scriptFile) << script;
    // The assignment in front of the command sets the variable for this one process. 2>&1 merges
    // error output into the text, so an unexpected message breaks the equality checks.
    std::string command = "OIB_SERVER_DIR='" + servers.folder().string() +
                          "' '" OPCBROWSE_EXE "' run - < '" + scriptFile + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // WEXITSTATUS yields 0 to 255, so -1 can only mean that the pipe did not open.
    status = pipe ? WEXITSTATUS(pclose(pipe)) : -1;
    return out;
  }

  std::string Read(const std::string& name) {
    std::stringstream text;
    // A file that cannot be opened gives no characters, so a missing change set reads as an empty
    // text and fails the comparison.
    text << std::ifstream(servers.folder() / name).rdbuf();
    return text.str();
  }

  uapeer::UaCatalog servers;
  int status = -1;
};

TEST_F(UaScriptTest, ACatalogEntryBrowsesTheServerAndTheChangeSetsCarryNodeIds) {
  uapeer::UaPeer peer({"--max-browse", "2", "--max-refs", "3"});
  servers.write("UA.Ids", R"({"kind": "opcua", "endpoint": ")" + peer.endpoint() +
                              R"(", "startNode": "ns=2;s=Test.Ids", "itemIds": "nsu"})");
  std::string out =
      Run("new\nset OPCServerProgID = \"UA.Ids\"\nset DataStruct = Empty\ncall Browse\ntree\n"
          "click box \"UA.Ids\" \"Guid\"\nclick box \"UA.Ids\" \"Opaque\"\nchanges \"" +
          (servers.folder() / "changes.csv").string() + "\"\n");
  EXPECT_EQ(out,
            "Browse -> 0&\n"
            "0 imgOrdnerZu_0 \"UA.Ids\"\n"
            "1 imgR8_0 \"Numeric\"\n"
            "1 imgR8_0 \"String\"\n"
            "1 imgR8_0 \"Guid\"\n"
            "1 imgR8_0 \"Opaque\"\n"
            "change\n"
            "change\n");
  EXPECT_EQ(status, 0);
  // The two sets order the same items differently: DataToAdd has the b= ID before the g= ID,
  // DataSelected has Guid first, as in the tree.
  EXPECT_EQ(Read("changes.csv"),
            "Set,ItemID,Name,DataType,AccessRights,FieldSize,AccessPath\n"
            "DataToAdd,nsu=urn:oib:uapeer;b=AAECAwQ=,Opaque,VT_R8,R/W,0,\n"
            "DataToAdd,nsu=urn:oib:uapeer;g=09087e75-8e5e-499b-954f-f2a9603db28a,Guid,VT_R8,R/W,"
            "0,\n"
            "DataSelected,nsu=urn:oib:uapeer;g=09087e75-8e5e-499b-954f-f2a9603db28a,Guid,VT_R8,"
            "R/W,0,\n"
            "DataSelected,nsu=urn:oib:uapeer;b=AAECAwQ=,Opaque,VT_R8,R/W,0,\n");
}

TEST_F(UaScriptTest, AUrlProgIDShowsTheObjectsFolderAndAFailureNamesTheEndpoint) {
  uapeer::UaPeer peer;
  std::string out = Run("new\nset OPCServerProgID = \"" + peer.endpoint() +
                        "\"\ncall Browse\nget OPCServerProgID\n"
                        "select \"" +
                        peer.endpoint() + "\" \"Test\" \"Ids\" \"String\"\n");
  EXPECT_EQ(out, "Browse -> 0&\nOPCServerProgID = \"" + peer.endpoint() + "\"\n");
  // Only the server stops; the peer object stays alive because its endpoint text is still needed
  // below.
  peer.stop();
  out = Run("new\nset OPCServerProgID = \"" + peer.endpoint() + "\"\ncall Browse\n");
  // The failure shows in the two boxes alone: Browse still returns 0&.
  EXPECT_EQ(out,
            "box \"MerovanXBrowser : Connect\" \"The connect of the OPC Server is impossible. "
            "-2147023174  " +
                peer.endpoint() +
                ": the connection was refused (nothing listens there)\\r\\n\" OK -> OK\n"
                "box \"DEVEDOzazOrudovi\" \"Connect20\" OK -> OK\n"
                "Browse -> 0&\n");
}

}  // namespace
