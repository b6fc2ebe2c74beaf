// This file implements the factory of a missing automation component.
#include "automation/OPCServer.h"

namespace automation {

ServerFactory MissingComponentFactory() {
  return []() -> std::shared_ptr<OPCServer> {
    throw platform::ComError(platform::err::kCannotCreateObject);
  };
}

}  // namespace automation
