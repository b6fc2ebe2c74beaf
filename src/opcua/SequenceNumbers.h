// The sequence numbers of the chunks a peer sends (OPC 10000-6 §6.7.2.4): each is one more than
// the one before; after 4294966271 (UInt32 maximum - 1024) they may wrap to a number below 1024.
#pragma once

#include <cstdint>
#include <optional>

namespace opcua {

class SequenceCheck {
 public:
  // True when number may follow the last one accepted (any number may come first).
  bool Accept(uint32_t number);

 private:
  std::optional<uint32_t> last_;
};

}  // namespace opcua
