// This file implements the parts of SortedSiblings that need no order.
#include "widgets/SortedSiblings.h"

#include <iterator>

namespace widgets {

uint32_t SortedSiblings::append(const SiblingEntry& e) {
  // Children added in order fill each run up before the next begins.
  if (runs_.empty() || runs_.back().size() >= kRun) {
    runs_.emplace_back();
    lasts_.emplace_back();
  }
  runs_.back().push_back(e);
  lasts_.back() = e;
  ++placed_;
  return kNoSlot;
}

void SortedSiblings::split(size_t r) {
  std::vector<SiblingEntry>& run = runs_[r];
  const auto half = static_cast<std::ptrdiff_t>(run.size() / 2);
  std::vector<SiblingEntry> upper(std::make_move_iterator(run.begin() + half),
                                  std::make_move_iterator(run.end()));
  run.erase(run.begin() + half, run.end());
  lasts_[r] = run.back();
  const auto at = static_cast<std::ptrdiff_t>(r) + 1;
  lasts_.insert(lasts_.begin() + at, upper.back());
  runs_.insert(runs_.begin() + at, std::move(upper));
}

}  // namespace widgets
