// The children of one sorted parent in sibling order, for finding in logarithmic time where a
// child goes (internal to the widgets layer).
//
// The entries lie in runs of at most kRun, one after another in memory, with the last entry of
// each run in an array of its own: a search reads two short contiguous arrays instead of one
// far-away node per step, which is what adding a million children costs otherwise. Inserting
// moves at most one run's entries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace widgets {

struct SiblingEntry {
  uint64_t prefix = 0;  // the first bytes of the collation key of the child's text
  uint32_t slot = 0;
};

class SortedSiblings {
 public:
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  static constexpr size_t kRun = 128;

  // Enters e in the order `less` (a strict total order on entries); returns the slot of the entry
  // after it, kNoSlot when it is the last.
  template <class Less>
  uint32_t insert(const SiblingEntry& e, const Less& less) {
    if (runs_.empty() || less(lasts_.back(), e)) return append(e);  // in order: one comparison
    const size_t r = runAtOrAfter(e, less);
    std::vector<SiblingEntry>& run = runs_[r];
    auto pos = std::lower_bound(run.begin(), run.end(), e, less);
    const uint32_t after = pos->slot;  // e is less than the run's last, so pos is an entry
    run.insert(pos, e);
    if (run.size() > kRun) split(r);
    return after;
  }

  // Takes e out; e must compare as it did when it was entered.
  template <class Less>
  void erase(const SiblingEntry& e, const Less& less) {
    const size_t r = runAtOrAfter(e, less);
    if (r == runs_.size()) return;
    std::vector<SiblingEntry>& run = runs_[r];
    auto pos = std::lower_bound(run.begin(), run.end(), e, less);
    if (pos == run.end() || pos->slot != e.slot) return;
    run.erase(pos);
    if (run.empty()) {
      runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(r));
      lasts_.erase(lasts_.begin() + static_cast<std::ptrdiff_t>(r));
    } else {
      lasts_[r] = run.back();
    }
  }

  // Replaces the contents by these entries, sorted.
  template <class Less>
  void assign(std::vector<SiblingEntry> entries, const Less& less) {
    std::sort(entries.begin(), entries.end(), less);
    runs_.clear();
    lasts_.clear();
    for (const SiblingEntry& e : entries) append(e);
  }

  // Calls f(slot) for every entry in order.
  template <class F>
  void forEach(F f) const {
    for (const std::vector<SiblingEntry>& run : runs_) {
      for (const SiblingEntry& e : run) f(e.slot);
    }
  }

 private:
  uint32_t append(const SiblingEntry& e);
  // The first run whose last entry is not less than e; runs_.size() when there is none.
  template <class Less>
  size_t runAtOrAfter(const SiblingEntry& e, const Less& less) const {
    return static_cast<size_t>(std::lower_bound(lasts_.begin(), lasts_.end(), e, less) -
                               lasts_.begin());
  }
  void split(size_t r);  // halves a run that has grown over kRun

  std::vector<std::vector<SiblingEntry>> runs_;
  std::vector<SiblingEntry> lasts_;  // lasts_[r] is runs_[r].back()
};

}  // namespace widgets
