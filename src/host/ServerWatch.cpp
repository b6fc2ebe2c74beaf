// This file implements the servers that report their calls.
#include "host/ServerWatch.h"

#include <memory>
#include <utility>

namespace host {

namespace {

using platform::Variant;

class WatchedBrowser : public automation::OPCBrowser {
 public:
  WatchedBrowser(std::shared_ptr<automation::OPCBrowser> inner, std::function<void()> onCall)
      : inner_(std::move(inner)), onCall_(std::move(onCall)) {}

  int32_t organization() override {
    onCall_();
    return inner_->organization();
  }
  void putAccessRights(int32_t rights) override {
    onCall_();
    inner_->putAccessRights(rights);
  }
  void showBranches() override {
    onCall_();
    inner_->showBranches();
  }
  void showLeafs(bool flat) override {
    onCall_();
    inner_->showLeafs(flat);
  }
  int32_t count() override {
    onCall_();
    return inner_->count();
  }
  std::shared_ptr<const std::vector<Variant>> names() override {
    onCall_();
    return inner_->names();
  }
  void moveDown(const std::u16string& branch) override {
    onCall_();
    inner_->moveDown(branch);
  }
  void moveUp() override {
    onCall_();
    inner_->moveUp();
  }
  std::u16string getItemID(const std::u16string& leaf) override {
    onCall_();
    return inner_->getItemID(leaf);
  }
  Variant getAccessPaths(const std::u16string& itemID) override {
    onCall_();
    return inner_->getAccessPaths(itemID);
  }

 private:
  std::shared_ptr<automation::OPCBrowser> inner_;
  std::function<void()> onCall_;
};

class WatchedServer : public automation::OPCServer {
 public:
  WatchedServer(std::shared_ptr<automation::OPCServer> inner, std::function<void()> onCall)
      : inner_(std::move(inner)), onCall_(std::move(onCall)) {}

  void connect(const std::u16string& progID, const std::optional<std::u16string>& node) override {
    onCall_();
    inner_->connect(progID, node);
  }
  int32_t serverState() override {
    onCall_();
    return inner_->serverState();
  }
  std::shared_ptr<automation::OPCBrowser> createBrowser() override {
    onCall_();
    std::shared_ptr<automation::OPCBrowser> browser = inner_->createBrowser();
    if (!browser) return browser;
    return std::make_shared<WatchedBrowser>(std::move(browser), onCall_);
  }
  void getItemProperties(const std::u16string& itemID, int32_t count,
                         const platform::SafeArray& propertyIDs, Variant& values,
                         Variant& errors) override {
    onCall_();
    inner_->getItemProperties(itemID, count, propertyIDs, values, errors);
  }
  void disconnect() override {
    onCall_();
    inner_->disconnect();
  }

 private:
  std::shared_ptr<automation::OPCServer> inner_;
  std::function<void()> onCall_;
};

}  // namespace

automation::ServerFactory WatchedServers(automation::ServerFactory servers,
                                         std::function<void()> onCall) {
  return [servers = std::move(servers),
          onCall = std::move(onCall)]() -> std::shared_ptr<automation::OPCServer> {
    std::shared_ptr<automation::OPCServer> server = servers();
    if (!server) return server;
    return std::make_shared<WatchedServer>(std::move(server), onCall);
  };
}

}  // namespace host
