// This file implements LiveSlots: the live flags as bits and a Fenwick tree over their words.
#include "widgets/LiveSlots.h"

#include <bit>

namespace widgets {

namespace {

uint32_t LowBit(uint32_t i) { return i & (~i + 1); }

// The position of the k-th set bit (1-based) of a word that has at least k: halves of the word
// are counted and skipped until one bit is left.
uint32_t SelectInWord(uint64_t word, int32_t k) {
  uint32_t base = 0;
  for (uint32_t width = 32; width >= 1; width /= 2) {
    const int32_t low = std::popcount(word & ((uint64_t{1} << width) - 1));
    if (low < k) {
      k -= low;
      word >>= width;
      base += width;
    }
  }
  return base;
}

}  // namespace

void LiveSlots::clear() {
  bits_.clear();
  bits_.shrink_to_fit();
  fenwick_.assign(1, 0);
  fenwick_.shrink_to_fit();
  size_ = 0;
}

void LiveSlots::push(bool live) {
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
  return sum;
}

uint32_t LiveSlots::select(int32_t index) const {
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
