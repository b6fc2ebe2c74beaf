// Which slots of a tree hold a live node, with the rank of a slot among the live ones (a node's
// Index) and the slot of a rank (Item) in logarithmic time (internal to the widgets layer).
//
// The live flags are bits, 64 to a word, and a Fenwick tree counts the live slots of whole words:
// a million slots take 144 KiB, which stay in the cache however the Indexes are read.
#pragma once

#include <cstdint>
#include <vector>

namespace widgets {

class LiveSlots {
 public:
  uint32_t size() const { return size_; }  // slots, live or not
  void clear();
  void push(bool live);      // a new last slot
  void kill(uint32_t slot);  // REQUIRES: slot is live
  bool isLive(uint32_t slot) const {
    return slot < size_ && (bits_[slot >> 6] >> (slot & 63) & 1) != 0;
  }
  // The live slots up to and including slot: the 1-based rank of a live slot.
  int32_t rank(uint32_t slot) const;
  // The slot of the index-th live slot. REQUIRES: 1 <= index <= the number of live slots.
  // Right after the rank of a live slot, the slot of that rank costs nothing: a host removes a
  // node by the Index it has just read.
  uint32_t select(int32_t index) const;

 private:
  void addToWord(uint32_t word, int32_t delta);

  // The live slot whose rank was read last, while no slot has changed since; else kNoSlot.
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  mutable uint32_t rankedSlot_ = kNoSlot;
  mutable int32_t rankedIndex_ = 0;

  std::vector<uint64_t> bits_;
  // 1-based over words: position p holds the live slots of words p - LowBit(p) .. p - 1.
  std::vector<int32_t> fenwick_ = std::vector<int32_t>(1, 0);
  uint32_t size_ = 0;
};

}  // namespace widgets
