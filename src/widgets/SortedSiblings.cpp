// This file implements the parts of SortedSiblings that need no order.
#include "widgets/SortedSiblings.h"

#include <algorithm>
#include <iterator>

namespace widgets {

// The caller must have made sure that e belongs after every placed entry, because nothing is
// compared here. The result is always kNoSlot, as nothing follows a new last entry, and
// insertPlaced passes it on as its own.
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

void SortedSiblings::eraseAt(size_t r, size_t i) {
  std::vector<SiblingEntry>& run = runs_[r];
  run.erase(run.begin() + static_cast<std::ptrdiff_t>(i));
  --placed_;
  // An empty run has no last entry for lasts_ to mirror, so the run and its place in lasts_ go
  // together and both arrays keep the same length.
  if (run.empty()) {
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(r));
    lasts_.erase(lasts_.begin() + static_cast<std::ptrdiff_t>(r));
  } else {
    lasts_[r] = run.back();
  }
}

void SortedSiblings::eraseSlot(uint32_t slot) {
  for (size_t r = 0; r < runs_.size(); ++r) {
    const std::vector<SiblingEntry>& run = runs_[r];
    auto pos = std::find_if(run.begin(), run.end(),
                            [slot](const SiblingEntry& x) { return x.slot == slot; });
    if (pos != run.end()) {
      eraseAt(r, static_cast<size_t>(pos - run.begin()));
      return;
    }
  }
}

// A run of 129 entries keeps its first 64 and passes 65 to a new run at r + 1.
void SortedSiblings::split(size_t r) {
  std::vector<SiblingEntry>& run = runs_[r];
  const auto half = static_cast<std::ptrdiff_t>(run.size() / 2);
  std::vector<SiblingEntry> upper(std::make_move_iterator(run.begin() + half),
                                  std::make_move_iterator(run.end()));
  run.erase(run.begin() + half, run.end());
  lasts_[r] = run.back();
  const auto at = static_cast<std::ptrdiff_t>(r) + 1;
  // The last entry is read from upper before the next statement moves upper away.
  lasts_.insert(lasts_.begin() + at, upper.back());
  runs_.insert(runs_.begin() + at, std::move(upper));
}

}  // namespace widgets
