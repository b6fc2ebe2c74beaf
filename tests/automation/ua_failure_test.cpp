// Tests of the OPC UA server object's failures: peers that are not there, do not answer, answer
// garbage, offer no endpoint without security or stop in the middle of a Browse. Each fails with
// a number and a description that names the endpoint and the reason, within its timeout.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/SimulationServer.h"
#include "automation/UaServer.h"
#include "opcua/Client.h"
#include "platform/Utf.h"
#include "uapeer/UaCatalog.h"
#include "uapeer/UaPeer.h"

namespace {

using automation::OPCBrowser;
using platform::ComError;
using platform::FromUtf8;
using platform::ToUtf8;
using namespace std::chrono_literals;

// Refused, unanswered, undecodable and dropped connections are all expected to carry this one
// number, so a test that uses it compares the description as well to tell them apart.
constexpr int32_t kUnavailable = opcua::kConnectionFailure;

// A loopback port that is bound but not listening, so a connection to it is refused.
class RefusingPort {
 public:
  RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    // sin_port stays 0, which makes bind pick a free port; getsockname below reads back which one
    // it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  std::string endpoint() const { return "opc.tcp://127.0.0.1:" + std::to_string(port_); }

 private:
  // Stays open for the object's lifetime: once it is closed, another program could take the port
  // and accept the connection.
  int fd_;
  int port_ = 0;
};

// FailureOf turns a ComError into one text, so that a test compares number and description in a
// single step. ConnectFailure does this for a connect on a server object of its own, so no attempt
// inherits state from the one before.
class UaFailureTest : public ::testing::Test {
 protected:
  // timeout: short for the peers that never answer, long where a busy machine must not decide.
  std::shared_ptr<automation::OPCServer> NewServer(std::chrono::milliseconds timeout = 10s) {
    opcua::ClientOptions options;
    options.connectTimeout = options.requestTimeout = timeout;
    return automation::UaServerFactory(catalog, options)();
  }

  // The failure of fn, as "<number> <description>".
  static std::string FailureOf(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const ComError& e) {
      return std::to_string(e.number()) + " " + ToUtf8(e.description());
    }
    // Starts with no number, so it cannot equal an expected failure.
    return "no failure";
  }

  std::string ConnectFailure(const std::string& progID,
                             std::optional<std::u16string> node = std::nullopt,
                             std::chrono::milliseconds timeout = 10s) {
    return FailureOf([&] { NewServer(timeout)->connect(FromUtf8(progID), node); });
  }

  // Declared before catalog, whose initializer already asks it for the folder.
  uapeer::UaCatalog servers;
  std::shared_ptr<automation::Catalog> catalog =
      std::make_shared<automation::Catalog>(servers.folder());
};

TEST_F(UaFailureTest, ConnectFailuresNameTheEndpointAndTheReason) {
  RefusingPort refusing;
  uapeer::UaPeer silent({"--silent"});
  uapeer::UaPeer garbage({"--garbage"});
  const std::string n = std::to_string(kUnavailable) + " ";
  EXPECT_EQ(ConnectFailure(refusing.endpoint()),
            n + refusing.endpoint() + ": the connection was refused (nothing listens there)");
  EXPECT_EQ(ConnectFailure(silent.endpoint(), std::nullopt, 300ms),
            n + silent.endpoint() + ": no answer to Hello within 300 ms (is it an OPC UA server?)");
  EXPECT_EQ(ConnectFailure(garbage.endpoint()),
            n + garbage.endpoint() +
                ": the server sent bytes that do not decode (BadTcpMessageTypeInvalid "
                "(0x807E0000): the server sent bytes that are no opc.tcp message)");
  // This URL is rejected for its form, since 99999 is above 65535, and so has a number of its own
  // instead of kUnavailable.
  EXPECT_EQ(ConnectFailure("opc.tcp://127.0.0.1:99999"),
            "5 BadTcpEndpointUrlInvalid (0x80830000): \"opc.tcp://127.0.0.1:99999\" is not an "
            "endpoint URL of the form opc.tcp://host[:port][/path] (the port is not a number "
            "from 1 to 65535)");
}

TEST_F(UaFailureTest, AServerWithoutAnEndpointWithoutSecuritySaysSo) {
  uapeer::UaPeer secure({"--no-none"});
  // The number is the status code's 32 bits read as signed: 0x80550000 becomes -2141913088.
  EXPECT_EQ(ConnectFailure(secure.endpoint()),
            std::to_string(static_cast<int32_t>(opcua::status::kBadSecurityPolicyRejected)) + " " +
                secure.endpoint() +
                ": the server refuses a secure channel with security policy None, so it has no "
                "endpoint without security: BadSecurityPolicyRejected (0x80550000)");
}

TEST_F(UaFailureTest, TheComputerNameReplacesTheEndpointsHost) {
  RefusingPort refusing;
  std::string url = refusing.endpoint();
  std::string onLocalhost = "opc.tcp://localhost" + url.substr(url.rfind(':'));
  // The host in this URL is an address reserved for documentation, so a refusal that names
  // localhost shows that the host was replaced before connecting. rfind takes the last colon, the
  // one before the port, because the scheme is followed by a colon too.
  EXPECT_EQ(ConnectFailure("opc.tcp://192.0.2.1" + url.substr(url.rfind(':')), u"localhost"),
            std::to_string(kUnavailable) + " " + onLocalhost +
                ": the connection was refused (nothing listens there)");
}

TEST_F(UaFailureTest, CatalogEntriesWithFaultsNameTheFileAndThePlace) {
  // Each file content is paired with the place and text of its fault. Nesting counts from the root
  // object: the comment array is level 2, so fifteen [0] steps below it is level 17, the first one
  // too deep. A number that overflows is reported by column instead of path: 1e999 fills columns
  // 57 to 61 and is noticed at 62, where it ends.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"kind": "opcua"})", "$: missing \"endpoint\""},
      {R"({"kind": "opcua", "endpoint": 4840})", "$.endpoint: expected a text"},
      {R"({"kind": "opcua", "endpoint": "http://x"})", "$.endpoint: expected an opc.tcp:// URL"},
      {R"({"kind": "opcua", "endpoint": "opc.tcp://x", "itemIds": "id"})",
       "$.itemIds: expected \"nodeid\" or \"nsu\""},
      {R"({"kind": "opcua", "endpoint": "opc.tcp://x", "timeout": 0})",
       "$.timeout: expected milliseconds from 1 to 86400000"},
      {R"({"kind": "opcua", "endpoint": "opc.tcp://x", "port": 1})", "$.port: unknown key"},
      {R"({"kind": "opcua", "endpoint": "opc.tcp://x", "endpoint": "opc.tcp://y"})",
       "$.endpoint: duplicate key \"endpoint\""},
      {R"({"kind": "opcua", "endpoint": "opc.tcp://x", "comment": [[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]})",
       "$.comment[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: nesting deeper than 16 levels"},
      {R"({"kind": "opcua", "endpoint": "opc.tcp://x", "timeout": 1e999})",
       "line 1, column 62: number overflow parsing '1e999'"},
  };
  for (const auto& [json, fault] : cases) {
    SCOPED_TRACE(json);
    servers.write("UA.Broken", json);
    EXPECT_EQ(ConnectFailure("UA.Broken"), "-2147467259 UA.Broken.json: " + fault);
  }
  // A simulation server's file or an unknown ProgID names no OPC UA server.
  servers.write("Sim.Plain", R"({"leaves": [{"name": "A"}]})");
  // UA.Broken.json still exists from the loop above; a path that leads to such a name must not be
  // accepted as a ProgID.
  for (const char* progID : {"Sim.Plain", "No.Such.Server", "../UA.Broken"})
    EXPECT_EQ(ConnectFailure(progID),
              "-2147023116 " + ToUtf8(platform::StandardDescription(platform::hr::kServerNotFound)))
        << progID;
}

TEST_F(UaFailureTest, AStartNodeTheServerDoesNotHaveFailsConnect) {
  uapeer::UaPeer peer;
  // An ID that no node has, a namespace URI the server does not know, and a text that is no node
  // ID. The check below covers the description up to the words "the start node", not the reason
  // after them.
  for (const char* start : {"ns=2;s=Nope", "nsu=urn:nope;i=1", "not a node"}) {
    servers.write("UA.Start", R"({"kind": "opcua", "endpoint": ")" + peer.endpoint() +
                                  R"(", "startNode": ")" + start + R"("})");
    std::string failure = ConnectFailure("UA.Start");
    EXPECT_NE(failure.find(peer.endpoint() + ": the start node"), std::string::npos) << failure;
  }
}

// The whole namespace through the browser, depth first as the control reads it, with an explicit
// stack.
void BrowseEverything(OPCBrowser& browser) {
  // Each entry holds the branch names of one level on the current path and the index of the next
  // one to enter. With branches A and B at the root, A is entered with the root's index already at
  // 1; when A is done its entry is popped, moveUp returns to the root and B is next.
  std::vector<std::pair<std::shared_ptr<const std::vector<platform::Variant>>, size_t>> stack;
  browser.showBranches();
  stack.emplace_back(browser.names(), 0);
  while (!stack.empty()) {
    auto& [names, next] = stack.back();
    if (next == names->size()) {
      browser.showLeafs(false);
      for (const platform::Variant& leaf : *browser.names()) browser.getItemID(leaf.asText());
      stack.pop_back();
      browser.moveUp();
      continue;
    }
    // The index is advanced before the push below, because emplace_back may move the stack's
    // entries and leave names and next dangling.
    browser.moveDown((*names)[next++].asText());
    browser.showBranches();
    stack.emplace_back(browser.names(), 0);
  }
}

TEST_F(UaFailureTest, AServerStoppedInTheMiddleOfABrowseFailsTheCallsThatNeedWhatDidNotArrive) {
  uapeer::UaPeer peer({"--max-browse", "3", "--max-refs", "4", "--exit-after-browse", "4"});
  auto server = NewServer();
  server->connect(FromUtf8(peer.endpoint()), std::nullopt);
  auto browser = server->createBrowser();
  EXPECT_EQ(
      FailureOf([&] { BrowseEverything(*browser); }),
      std::to_string(kUnavailable) + " " + peer.endpoint() + ": the server closed the connection");
  // A lost connection makes serverState fail instead of reporting a disconnected state.
  EXPECT_NE(FailureOf([&] { server->serverState(); }), "no failure");
  // Runs outside FailureOf, so the test also requires that disconnect does not throw after the
  // peer has gone.
  server->disconnect();
}

TEST_F(UaFailureTest, DisconnectInTheMiddleOfTheBrowseAheadEndsItAtOnce) {
  uapeer::UaPeer peer({"--profile", "bench", "2000", "--max-browse", "2"});
  for (int round = 0; round < 3; ++round) {
    auto server = NewServer();
    server->connect(FromUtf8(peer.endpoint()), std::nullopt);
    auto browser = server->createBrowser();
    browser->showBranches();
    server->disconnect();
    // The browser outlives the connection and has to report the disconnect, with a description
    // different from that of a server that went away.
    EXPECT_EQ(FailureOf([&] { BrowseEverything(*browser); }),
              "-2147467259 The server is not connected");
  }
}

TEST_F(UaFailureTest, TheDefaultCreationChoosesTheServerByTheProgID) {
  RefusingPort refusing;
  servers.write("Sim.Plain", R"({"leaves": [{"name": "A"}]})");
  servers.write("UA.Entry", R"({"kind": "opcua", "endpoint": ")" + refusing.endpoint() + R"("})");
  // The factory call takes no ProgID, so the kind of server can be settled only when connect names
  // one.
  auto factory = automation::DefaultServerFactory(catalog);
  auto simulation = factory();
  simulation->connect(u"Sim.Plain", std::nullopt);
  EXPECT_EQ(simulation->serverState(), automation::OPCRunning);
  for (const std::string& progID : {refusing.endpoint(), std::string("UA.Entry")})
    EXPECT_EQ(FailureOf([&] { factory()->connect(FromUtf8(progID), std::nullopt); }),
              std::to_string(kUnavailable) + " " + refusing.endpoint() +
                  ": the connection was refused (nothing listens there)");
  EXPECT_EQ(factory()->serverState(), automation::OPCDisconnected);
}

}  // namespace
