// This file implements the tests of the watched servers: each call reported before and after.
#include <gtest/gtest.h>

#include <string>

#include "HostFixture.h"
#include "host/ServerWatch.h"

namespace {

class ServerWatchTest : public HostFixture {};

// Every call of the server and of its browser is reported before it runs and after it has
// returned or failed; a call that onCall refuses is not reported as returned.
TEST_F(ServerWatchTest, EachCallIsReportedBeforeAndAfter) {
  std::string log;
  bool refuse = false;
  automation::ServerFactory servers = host::WatchedServers(
      Servers(),
      [&] {
        log += '(';
        if (refuse) throw platform::ComError(5, u"refused");
      },
      [&] { log += ')'; });
  std::shared_ptr<automation::OPCServer> server = servers();
  server->connect(u"Test.Plant", std::nullopt);
  std::shared_ptr<automation::OPCBrowser> browser = server->createBrowser();
  browser->showBranches();
  EXPECT_EQ(browser->count(), 2);
  EXPECT_THROW(browser->moveDown(u"No Such Branch"), platform::ComError);
  EXPECT_EQ(log, "()()()()()");
  refuse = true;
  EXPECT_THROW(browser->moveUp(), platform::ComError);
  EXPECT_EQ(log, "()()()()()(");
}

}  // namespace
