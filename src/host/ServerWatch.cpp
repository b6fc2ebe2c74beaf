// This file implements the servers that report their calls.
#include "host/ServerWatch.h"

#include <memory>
#include <utility>

namespace host {

namespace {

using platform::Variant;

// Runs each call of a server or browser between the host's two reports.
class Watch {
 public:
  // onCall is invoked without a test, so it must hold a callable; an empty one would throw
  // std::bad_function_call at the first call. onReturn may be empty.
  Watch(std::function<void()> onCall, std::function<void()> onReturn)
      : onCall_(std::move(onCall)), onReturn_(std::move(onReturn)) {}

  // The guard is created after onCall_ has returned, so a throwing onCall_ skips both the call and
  // onReturn_. From then on the guard's destructor reports the end, whether the call returns or
  // throws, and a result is already built by that time. Calls without a result work through the
  // same return statement.
  template <class Call>
  auto operator()(Call&& call) const {
    onCall_();
    const Returned returned{onReturn_};
    return call();
  }

 private:
  // Refers to the callback instead of copying it, which is enough because the guard lives no
  // longer than one call. The destructor is implicitly noexcept, so an exception leaving onReturn
  // would end the program through std::terminate.
  struct Returned {
    const std::function<void()>& onReturn;
    ~Returned() {
      if (onReturn) onReturn();
    }
  };
  std::function<void()> onCall_;
  std::function<void()> onReturn_;
};

// Holds a share of the real browser and its own copy of the watch, so it doesn't depend on the
// WatchedServer that made it staying alive.
class WatchedBrowser : public automation::OPCBrowser {
 public:
  WatchedBrowser(std::shared_ptr<automation::OPCBrowser> inner, Watch watch)
      : inner_(std::move(inner)), watch_(std::move(watch)) {}

  int32_t organization() override {
    return watch_([&] { return inner_->organization(); });
  }
  void putAccessRights(int32_t rights) override {
    watch_([&] { inner_->putAccessRights(rights); });
  }
  void showBranches() override {
    watch_([&] { inner_->showBranches(); });
  }
  void showLeafs(bool flat) override {
    watch_([&] { inner_->showLeafs(flat); });
  }
  int32_t count() override {
    return watch_([&] { return inner_->count(); });
  }
  std::shared_ptr<const std::vector<Variant>> names() override {
    return watch_([&] { return inner_->names(); });
  }
  void moveDown(const std::u16string& branch) override {
    watch_([&] { inner_->moveDown(branch); });
  }
  void moveUp() override {
    watch_([&] { inner_->moveUp(); });
  }
  std::u16string getItemID(const std::u16string& leaf) override {
    return watch_([&] { return inner_->getItemID(leaf); });
  }
  Variant getAccessPaths(const std::u16string& itemID) override {
    return watch_([&] { return inner_->getAccessPaths(itemID); });
  }

 private:
  std::shared_ptr<automation::OPCBrowser> inner_;
  Watch watch_;
};

class WatchedServer : public automation::OPCServer {
 public:
  WatchedServer(std::shared_ptr<automation::OPCServer> inner, Watch watch)
      : inner_(std::move(inner)), watch_(std::move(watch)) {}

  void connect(const std::u16string& progID, const std::optional<std::u16string>& node) override {
    watch_([&] { inner_->connect(progID, node); });
  }
  int32_t serverState() override {
    return watch_([&] { return inner_->serverState(); });
  }
  // Creating the browser is itself one reported call; wrapping the result happens after that
  // report has ended. The wrapper is what makes the browser's later calls reported as well.
  std::shared_ptr<automation::OPCBrowser> createBrowser() override {
    std::shared_ptr<automation::OPCBrowser> browser =
        watch_([&] { return inner_->createBrowser(); });
    // A null browser is passed on as null, since a wrapper around it would look valid and fail at
    // its first call.
    if (!browser) return browser;
    return std::make_shared<WatchedBrowser>(std::move(browser), watch_);
  }
  void getItemProperties(const std::u16string& itemID, int32_t count,
                         const platform::SafeArray& propertyIDs, Variant& values,
                         Variant& errors) override {
    // The lambda captures by reference, so the inner server fills the caller's values and errors
    // directly.
    watch_([&] { inner_->getItemProperties(itemID, count, propertyIDs, values, errors); });
  }
  void disconnect() override {
    watch_([&] { inner_->disconnect(); });
  }
  // The one method that bypasses the watch: neither callback runs for it.
  std::optional<std::u16string> itemIDInOwnForm(const std::u16string& itemID) override {
    return inner_->itemIDInOwnForm(itemID);  // answered from what the connection knows
  }

 private:
  std::shared_ptr<automation::OPCServer> inner_;
  Watch watch_;
};

}  // namespace

automation::ServerFactory WatchedServers(automation::ServerFactory servers,
                                         std::function<void()> onCall,
                                         std::function<void()> onReturn) {
  // Running the inner factory is not reported, only the calls on the server it yields. Every
  // server gets a copy of the watch, so callbacks that keep state by value don't share it between
  // servers; state reached through references or pointers is shared.
  return [servers = std::move(servers),
          watch = Watch(std::move(onCall),
                        std::move(onReturn))]() -> std::shared_ptr<automation::OPCServer> {
    std::shared_ptr<automation::OPCServer> server = servers();
    if (!server) return server;
    return std::make_shared<WatchedServer>(std::move(server), watch);
  };
}

}  // namespace host
