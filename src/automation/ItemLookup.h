// The items of one namespace found by their IDs, the last one remembered.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "automation/Namespace.h"
#include "platform/SameText.h"

namespace automation {

// A server and its browsers share one: the control asks for an item's properties and then for
// its access paths by the same ID, and the namespace parses that ID once. Not for use by
// several threads at once, as a connection is not.
class ItemLookup {
 public:
  explicit ItemLookup(std::shared_ptr<const Namespace> ns) : ns_(std::move(ns)) {}

  std::optional<Namespace::Handle> find(const std::u16string& itemID) {
    if (!lastID_ || !platform::SameText(*lastID_, itemID)) {
      last_ = ns_->findItem(itemID);
      lastID_ = itemID;
    }
    return last_;
  }

 private:
  std::shared_ptr<const Namespace> ns_;
  std::optional<std::u16string> lastID_;
  std::optional<Namespace::Handle> last_;
};

}  // namespace automation
