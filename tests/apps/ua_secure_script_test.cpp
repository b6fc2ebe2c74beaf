// The built opcbrowse, run as `opcbrowse run -`, browses the node-opcua test peer's secure
// profile through catalog entries of every policy and mode with a user name and with a user
// certificate, and hands out the same tree and change sets as over None; the password appears
// in none of its outputs.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "opcua/Pki.h"
#include "opcua/SecurityPolicies.h"
#include "uapeer/SecurePeer.h"
#include "uapeer/UaCatalog.h"

namespace {

class UaSecureScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config.folder().c_str(), 1);
    peer = std::make_unique<uapeer::SecurePeer>(opcua::DefaultPkiFolder());
  }
  void TearDown() override {
    peer.reset();
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("OIB_UA_PASSWORD");
  }

  // Runs the script through `opcbrowse run -`; what it printed, standard error included.
  std::string Run(const std::string& script) {
    const std::string scriptFile = (servers.folder() / "script.txt").string();
    std::ofstream(scriptFile) << script;
    const std::string command = "OIB_SERVER_DIR='" + servers.folder().string() +
                                "' '" OPCBROWSE_EXE "' run - < '" + scriptFile + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pipe) pclose(pipe);
    return out;
  }

  std::string Read(const std::string& name) {
    std::stringstream text;
    text << std::ifstream(servers.folder() / name).rdbuf();
    return text.str();
  }

  // Browses UA.Plant with the entry's extra members, ticks two items, writes the change sets;
  // the printed lines and the change sets.
  std::pair<std::string, std::string> Browse(const std::string& members) {
    servers.write("UA.Plant", R"({"kind": "opcua", "endpoint": ")" + peer->endpoint() +
                                  R"(", "startNode": "ns=2;s=Test.Scalars")" + members + "}");
    const std::string out =
        Run("new\nset OPCServerProgID = \"UA.Plant\"\nset DataStruct = Empty\ncall Browse\ntree\n"
            "click box \"UA.Plant\" \"Double\"\nclick box \"UA.Plant\" \"String\"\nchanges \"" +
            (servers.folder() / "changes.csv").string() + "\"\n");
    return {out, Read("changes.csv")};
  }

  uapeer::UaCatalog config;
  uapeer::UaCatalog servers;
  std::unique_ptr<uapeer::SecurePeer> peer;
};

TEST_F(UaSecureScriptTest, EveryPolicyAndModeWithEitherLoginGivesTheChangeSetsOfNone) {
  const auto none = Browse(R"(, "security": "None")");
  ASSERT_NE(none.first.find("Browse -> 0&\n0 imgOrdnerZu_0 \"UA.Plant\"\n"), std::string::npos)
      << none.first;
  ASSERT_NE(none.second.find("DataToAdd,ns=2;s=Test.Scalars.Double,Double,"), std::string::npos)
      << none.second;
  const std::string password = uapeer::SecurePeer::Password();
  setenv("OIB_UA_PASSWORD", password.c_str(), 1);
  for (const opcua::PolicySuite& suite : opcua::PolicySuites()) {
    for (const char* mode : {"Sign", "SignAndEncrypt"}) {
      SCOPED_TRACE(std::string(suite.name) + " " + mode);
      const std::string endpoint = R"(, "security": ")" + std::string(mode) + R"(", "policy": ")" +
                                   std::string(suite.name) + "\"";
      const auto userName = Browse(endpoint + R"(, "user": "operator")");
      EXPECT_EQ(userName, none);
      EXPECT_EQ(userName.first.find(password), std::string::npos);
      const auto certificate = Browse(
          endpoint + R"(, "userCertificate": ")" + (peer->userFolder() / "user.der").string() +
          R"(", "userKey": ")" + (peer->userFolder() / "user.pem").string() + "\"");
      EXPECT_EQ(certificate, none);
    }
  }
}

TEST_F(UaSecureScriptTest, AWrongPasswordIsSaidAndNeitherPasswordShowsAnywhere) {
  const std::string wrong = uapeer::SecurePeer::Password() + "x";
  setenv("OIB_UA_PASSWORD", wrong.c_str(), 1);
  const auto refused = Browse(R"(, "security": "SignAndEncrypt", "user": "operator")");
  EXPECT_NE(
      refused.first.find(peer->endpoint() +
                         ": the server refused the user name or password of \\\"operator\\\": "
                         "BadUserAccessDenied (0x801F0000)"),
      std::string::npos)
      << refused.first;
  for (const std::string& text : {refused.first, refused.second}) {
    EXPECT_EQ(text.find(uapeer::SecurePeer::Password()), std::string::npos);
  }
  // Nor in any file the run left behind: the catalog, the PKI folder.
  for (const auto& folder : {servers.folder(), config.folder()}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::stringstream text;
      text << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      EXPECT_EQ(text.str().find(uapeer::SecurePeer::Password()), std::string::npos) << entry.path();
    }
  }
}

}  // namespace
