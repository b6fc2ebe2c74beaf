// This file implements the check of received sequence numbers.
#include "opcua/SequenceNumbers.h"

namespace opcua {

namespace {
constexpr uint32_t kWrapAfter = UINT32_MAX - 1024;
constexpr uint32_t kWrapBelow = 1024;
}  // namespace

bool SequenceCheck::Accept(uint32_t number) {
  const bool follows = !last_ || (*last_ != UINT32_MAX && number == *last_ + 1) ||
                       (*last_ > kWrapAfter && number < kWrapBelow);
  if (follows) last_ = number;
  return follows;
}

}  // namespace opcua
