// The current value, quality and timestamp of the highlighted item, read from the server through
// the item properties 2, 3 and 4.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/OPCServer.h"
#include "control/OPCItemBrowser.h"
#include "host/ItemDetails.h"
#include "resources/Language.h"

namespace host {

// The three texts; a property the server could not give has the text of its status, a read that
// failed as a whole the failure's text in each.
struct LiveValue {
  std::u16string value;
  std::u16string quality;
  std::u16string timestamp;
  // The server's connection went to the host the user gave, not the one the server names.
  std::optional<automation::OtherEndpointUrl> elsewhere;
};

// Reads through a server object of its own, connected to the control's server on the first read
// and again when the control's ProgID or computer changes.
class LiveValueReader {
 public:
  explicit LiveValueReader(automation::ServerFactory servers) : servers_(std::move(servers)) {}
  // The item's current value; none for a node that is no item the server lets be read.
  // REQUIRES: not while Browse runs (the host asks between its events).
  std::optional<LiveValue> read(const OPCItemBrowser& control, const widgets::Node& node,
                                resources::Language language);
  // Lets the connection go (when the host browses again, or ends); a connection that failed is
  // tried again only after this.
  void disconnect();

 private:
  automation::ServerFactory servers_;
  std::shared_ptr<automation::OPCServer> server_;
  std::u16string progID_, computer_;
  std::optional<std::u16string> refused_;  // the failure of the last connect
};

// The details' rows of the value: value, quality, timestamp; and "Connected to" with the URL
// and the one the server names, when the connection went elsewhere.
std::vector<DetailRow> LiveValueRows(const LiveValue& live, resources::Language language);

// An OPC quality as text and code: "good (192)", "uncertain (64)", "bad (0)".
std::u16string QualityText(int32_t quality, resources::Language language);

}  // namespace host
