// This file implements LiveSlots: the live flags as bits and a Fenwick tree over their words.
#include "widgets/LiveSlots.h"

#include <bit>

namespace widgets {

namespace {

uint32_t LowBit(uint32_t i) { return i & (~i + 1); }

// The position of the k-th set bit (1-based) of a word that has at least k. The bits of each
// byte are counted all at once, and a multiplication sums them up to each byte, so that only the
// byte that holds the bit is looked at bit by bit; no popcount call (plain x86-64 has no such
// instruction, and the library's takes a call per count).
uint32_t SelectInWord(uint64_t word, int32_t k) {
  constexpr uint64_t kBytes = 0x0101010101010101ull;
  uint64_t counts = word - ((word >> 1) & (0x55 * kBytes));
  counts = (counts & (0x33 * kBytes)) + ((counts >> 2) & (0x33 * kBytes));
  counts = (counts + (counts >> 4)) & (0x0F * kBytes);
  const uint64_t upTo = counts * kBytes;  // byte i: the set bits of bytes 0..i
  uint32_t byte = 0;
  while (static_cast<int32_t>((upTo >> (8 * byte)) & 0xFF) < k) ++byte;
  if (byte > 0) k -= static_cast<int32_t>((upTo >> (8 * (byte - 1))) & 0xFF);
  uint32_t bit = 8 * byte;
  for (uint64_t bits = word >> bit;; bits >>= 1, ++bit) {
    if ((bits & 1) != 0 && --k == 0) return bit;
  }
}

}  // namespace

void LiveSlots::clear() {
  rankedSlot_ = kNoSlot;
  bits_.clear();
  bits_.shrink_to_fit();
  fenwick_.assign(1, 0);
  fenwick_.shrink_to_fit();
  size_ = 0;
}

void LiveSlots::push(bool live) {
  rankedSlot_ = kNoSlot;
  const uint32_t slot = size_++;
  const uint32_t word = slot >> 6;
  if ((slot & 63) == 0) {
    // A new last position covers the words before it down to p - LowBit(p), all known already.
    bits_.push_back(0);
    const auto p = static_cast<uint32_t>(fenwick_.size());
    int32_t sum = 0;
    for (uint32_t j = p - 1; j > p - LowBit(p); j -= LowBit(j)) sum += fenwick_[j];
    fenwick_.push_back(sum);
  }
  if (!live) return;
  bits_[word] |= uint64_t{1} << (slot & 63);
  addToWord(word, 1);
}

void LiveSlots::kill(uint32_t slot) {
  rankedSlot_ = kNoSlot;
  bits_[slot >> 6] &= ~(uint64_t{1} << (slot & 63));
  addToWord(slot >> 6, -1);
}

void LiveSlots::addToWord(uint32_t word, int32_t delta) {
  for (uint32_t p = word + 1; p < fenwick_.size(); p += LowBit(p)) fenwick_[p] += delta;
}

int32_t LiveSlots::rank(uint32_t slot) const {
  const uint32_t word = slot >> 6;
  int32_t sum = std::popcount(bits_[word] << (63 - (slot & 63)));
  for (uint32_t p = word; p > 0; p -= LowBit(p)) sum += fenwick_[p];
  if (isLive(slot)) {
    rankedSlot_ = slot;
    rankedIndex_ = sum;
  }
  return sum;
}

uint32_t LiveSlots::select(int32_t index) const {
  if (rankedSlot_ != kNoSlot && index == rankedIndex_) return rankedSlot_;
  const auto words = static_cast<uint32_t>(fenwick_.size() - 1);
  uint32_t p = 0;
  for (uint32_t step = std::bit_floor(words); step > 0; step >>= 1) {
    if (p + step <= words && fenwick_[p + step] < index) {
      p += step;
      index -= fenwick_[p];
    }
  }
  return p * 64 + SelectInWord(bits_[p], index);
}

}  // namespace widgets
