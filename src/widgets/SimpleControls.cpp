// This file implements the range checks of the progress bar.
#include "widgets/SimpleControls.h"

#include <algorithm>

#include "platform/ComError.h"

namespace widgets {

// Checks each new number before storing it, so min stays below max with the value between them,
// and a refused number leaves all three as they were.
void ProgressBar::setValue(int32_t value) {
  if (value < min_ || value > max_) platform::Raise(platform::err::kInvalidPropertyValue);
  value_ = value;
}

void ProgressBar::setMax(int32_t value) {
  if (value <= min_) platform::Raise(platform::err::kInvalidPropertyValue);
  max_ = value;
  // Lowering max from 100 to 50 takes a value of 80 down to 50.
  value_ = std::min(value_, max_);
}

void ProgressBar::setMin(int32_t value) {
  if (value >= max_) platform::Raise(platform::err::kInvalidPropertyValue);
  min_ = value;
  value_ = std::max(value_, min_);
}

}  // namespace widgets
