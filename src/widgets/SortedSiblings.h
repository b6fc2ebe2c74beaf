// The children of one sorted parent in sibling order, for finding in logarithmic time where a
// child goes (internal to the widgets layer).
//
// The entries lie in runs of at most kRun, one after another in memory, with the last entry of
// each run in an array of its own: a search reads two short contiguous arrays instead of one
// far-away node per step, which is what adding a million children costs otherwise. Inserting
// moves at most one run's entries. Entries may also be taken in unplaced, at the cost of an
// append; the next call that needs the order places them.
//
// The order `less` may be one that is not transitive (ICU's comparison of some texts): then
// every entry still stands below the next, as inserting by binary search and merging keep it,
// and nothing reads outside its arrays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace widgets {

struct SiblingEntry {
  uint64_t prefix = 0;  // the first bytes of the sort key of the child's text
  uint32_t slot = 0;
};

class SortedSiblings {
 public:
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  static constexpr size_t kRun = 128;

  // Enters e in the order `less` (of any two entries exactly one is less); returns the slot of
  // the entry after it, kNoSlot when it is the last.
  template <class Less>
  uint32_t insert(const SiblingEntry& e, const Less& less) {
    place(less);
    return insertPlaced(e, less);
  }

  // Takes e in without finding its place yet.
  void addUnplaced(const SiblingEntry& e) { unplaced_.push_back(e); }

  // Takes e out; e must compare as it did when it was entered.
  template <class Less>
  void erase(const SiblingEntry& e, const Less& less) {
    place(less);
    const size_t r = runAtOrAfter(e, less);
    if (r < runs_.size()) {
      const std::vector<SiblingEntry>& run = runs_[r];
      auto pos = std::lower_bound(run.begin(), run.end(), e, less);
      if (pos != run.end() && pos->slot == e.slot) {
        eraseAt(r, static_cast<size_t>(pos - run.begin()));
        return;
      }
    }
    eraseSlot(e.slot);  // a search by an order that is not transitive may miss it
  }

  // Gives every entry the prefix prefixOf(slot); the entries must keep their order by it.
  template <class F>
  void rekey(const F& prefixOf) {
    for (std::vector<SiblingEntry>& run : runs_) {
      for (SiblingEntry& e : run) e.prefix = prefixOf(e.slot);
    }
    for (std::vector<SiblingEntry>* entries : {&lasts_, &unplaced_}) {
      for (SiblingEntry& e : *entries) e.prefix = prefixOf(e.slot);
    }
  }

  // Gives every entry the prefix prefixOf(slot) and takes them all out of order, for an order
  // that changes with the prefixes: the next call that needs the order places them.
  template <class F>
  void reorder(const F& prefixOf) {
    for (const std::vector<SiblingEntry>& run : runs_) {
      unplaced_.insert(unplaced_.end(), run.begin(), run.end());
    }
    runs_.clear();
    lasts_.clear();
    placed_ = 0;
    for (SiblingEntry& e : unplaced_) e.prefix = prefixOf(e.slot);
  }

  // Calls f(slot) for every entry in order.
  template <class Less, class F>
  void forEachInOrder(const Less& less, F f) {
    place(less);
    for (const std::vector<SiblingEntry>& run : runs_) {
      for (const SiblingEntry& e : run) f(e.slot);
    }
  }

 private:
  template <class Less>
  uint32_t insertPlaced(const SiblingEntry& e, const Less& less) {
    if (runs_.empty() || less(lasts_.back(), e)) return append(e);  // in order: one comparison
    const size_t r = runAtOrAfter(e, less);
    std::vector<SiblingEntry>& run = runs_[r];
    auto pos = std::lower_bound(run.begin(), run.end(), e, less);
    const uint32_t after = pos->slot;  // e is less than the run's last, so pos is an entry
    run.insert(pos, e);
    ++placed_;
    if (run.size() > kRun) split(r);
    return after;
  }

  // Places the unplaced entries: a few one by one, many by sorting them and merging them with
  // the others, so that placing never costs more than inserting each. A merge sort and a merge
  // stay inside their arrays, and keep each entry below the next, whatever the order.
  template <class Less>
  void place(const Less& less) {
    if (unplaced_.empty()) return;
    std::vector<SiblingEntry> unplaced;
    unplaced.swap(unplaced_);
    std::stable_sort(unplaced.begin(), unplaced.end(), less);
    if (unplaced.size() * kRun < placed_) {
      for (const SiblingEntry& e : unplaced) insertPlaced(e, less);
      return;
    }
    std::vector<SiblingEntry> placed;
    placed.reserve(placed_);
    for (const std::vector<SiblingEntry>& run : runs_) {
      placed.insert(placed.end(), run.begin(), run.end());
    }
    std::vector<SiblingEntry> all;
    all.reserve(placed.size() + unplaced.size());
    std::merge(placed.begin(), placed.end(), unplaced.begin(), unplaced.end(),
               std::back_inserter(all), less);
    runs_.clear();
    lasts_.clear();
    placed_ = 0;
    for (const SiblingEntry& e : all) append(e);
  }

  uint32_t append(const SiblingEntry& e);
  void eraseAt(size_t r, size_t i);  // entry i of run r
  void eraseSlot(uint32_t slot);     // the entry of slot, looked for one by one
  // The first run whose last entry is not less than e; runs_.size() when there is none.
  template <class Less>
  size_t runAtOrAfter(const SiblingEntry& e, const Less& less) const {
    return static_cast<size_t>(std::lower_bound(lasts_.begin(), lasts_.end(), e, less) -
                               lasts_.begin());
  }
  void split(size_t r);  // halves a run that has grown over kRun

  std::vector<std::vector<SiblingEntry>> runs_;
  std::vector<SiblingEntry> lasts_;  // lasts_[r] is runs_[r].back()
  std::vector<SiblingEntry> unplaced_;
  size_t placed_ = 0;  // the entries in runs
};

}  // namespace widgets
