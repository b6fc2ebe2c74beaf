// This file implements the connection to the OPC server.
#include <cstdint>
#include <memory>
#include <optional>

#include "control/OPCItemBrowser.h"
#include "platform/Convert.h"

namespace {

// Creates the server object, connects it with or without a computer name, waits for a usable state
// and returns a new browser. An empty reference stands for each outcome without a browser, and a
// ComError ends here in message boxes instead of reaching the caller. The server stays in
// oOPCServer, where later property reads use it.
constexpr int kSleepMs = 500;
constexpr int16_t kSleepsPerQuestion = 10;

// The ProgID inside "<...>", without what follows the ">"; no ">" is failure 5.
std::u16string ReduceProgID(const std::u16string& sProgID) {
  // For "<A.B>x" the ">" is at 4, so the three characters from position 1 give "A.B". The caller
  // has already found the leading "<", so lClose is at least 1 and the count cannot wrap.
  size_t lClose = sProgID.find(u'>');
  if (lClose == std::u16string::npos) platform::Raise(platform::err::kInvalidCall);
  return sProgID.substr(1, lClose - 1);
}

bool IsBlank(const std::u16string& s) { return s.find_first_not_of(u' ') == std::u16string::npos; }

}  // namespace

platform::ObjectRef<automation::OPCBrowser> OPCItemBrowser::Connect() {
  // Tells the last message box how far the attempt came: a failing connect without a computer name
  // shows "Connect20".
  int32_t lStep = 0;
  try {
    std::shared_ptr<automation::OPCServer> oServer = createServer_ ? createServer_() : nullptr;
    if (!oServer) platform::Raise(platform::err::kCannotCreateObject);
    oOPCServer = std::move(oServer);
    if (OPCServerProgID.starts_with(u'<')) OPCServerProgID = ReduceProgID(OPCServerProgID);
    if (!IsBlank(ComputerName)) {
      if (ComputerName.starts_with(u"\\\\")) ComputerName = ComputerName.substr(2);
      lStep = 10;
      oOPCServer->connect(OPCServerProgID, ComputerName);
    } else {
      lStep = 20;
      oOPCServer->connect(OPCServerProgID, std::nullopt);
    }
    lStep = 30;
    // Ten sleeps of 500 ms make about five seconds before the user is asked; any answer but No
    // starts the count again.
    int16_t iSleeps = 0;
    for (;;) {
      int32_t lFirst = oOPCServer->serverState();
      int32_t lSecond = oOPCServer->serverState();
      if (lFirst != automation::OPCNoconfig && lSecond != automation::OPCSuspended) break;
      site_.sleep(kSleepMs);
      if (++iSleeps < kSleepsPerQuestion) continue;
      if (MsgBox(u"The OPC-Server does not answer. Do you realy want try again?)",
                 platform::MsgButtons::YesNo) == platform::MsgResult::No)
        return {};
      iSleeps = 0;
    }
    lStep = 40;
    if (oOPCServer->serverState() == automation::OPCRunning) {
      lStep = 50;
      std::shared_ptr<automation::OPCBrowser> oNewBrowser = oOPCServer->createBrowser();
      // A component that hands out no browser must not end the read without a word.
      if (!oNewBrowser) platform::Raise(platform::err::kObjectNotSet);
      return oNewBrowser;
    }
    if (oOPCServer->serverState() == automation::OPCFailed)
      MsgBox(u"The OPC-Server can not browse.");
    return {};
  } catch (const platform::ComError& e) {
    if (e.number() == platform::hr::kServerNotFound ||
        e.number() == platform::err::kCannotCreateObject) {
      MsgBox(u"OPC Server does not exists.", platform::MsgButtons::OK,
             u"MerovanXBrowser : Connect");
    } else {
      MsgBox(u"The connect of the OPC Server is impossible. " + e.text(2) + u"\r\n",
             platform::MsgButtons::OK, u"MerovanXBrowser : Connect");
    }
    MsgBox(u"Connect" + platform::NumberText(static_cast<int64_t>(lStep)));
    return {};
  }
}
